// The Lua class "CLevelScreen" and the global "load_level". Ownership: see scene/EntityLua.cpp;
// a level screen made by the Lua constructor is the entity manager's, the script holds a handle.
#include <luabind/luabind.hpp>

#include "gui/LevelScreen.h"
#include "gui/ScriptedGameScreen.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

template <CScriptedGameScreen* (CLevelScreen::*Overlay)() const>
CEntityHandle<CScriptedGameScreen> GetOverlay(const CLevelScreen& self) {
    return (self.*Overlay)();
}

void LoadLevelLua(const std::string& className, const std::string& scriptFile) { LoadLevel(className, scriptFile); }

}  // namespace

void RegisterLevelScreenLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CLevelScreen, CGameScreen, CEntityHandle<CLevelScreen>>("CLevelScreen")
                  .def(constructor<const std::string&, const std::string&>())
                  .def("GetPanel", &GetOverlay<&CLevelScreen::GetPanel>)
                  .def("GetInventory", &GetOverlay<&CLevelScreen::GetInventory>)
                  .def("GetCutscene", &GetOverlay<&CLevelScreen::GetCutscene>)
                  .def("DestroySelf", &CLevelScreen::DestroySelf),
              def("load_level", &LoadLevelLua)];
}

}  // namespace OstrinEngine
