// The Lua class "CGameScreen": its controls. Ownership: see scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/GameScreen.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CGUIControl> GetControl(const CGameScreen* self, const std::string& name) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetGUIControl(name);
}

}  // namespace

void RegisterGameScreenLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CGameScreen, CScreenEx>("CGameScreen")
                  .def("GetGUIControl", &GetControl)
                  .def("HasGUIControl", &LuaEntityMethod<&CGameScreen::HasGUIControl>::Call)
                  .def("RegisterGUIControl", &LuaEntityMethod<&CGameScreen::RegisterGUIControl>::Call)
                  .def("UnregisterGUIControl", &LuaEntityMethod<&CGameScreen::UnregisterGUIControl>::Call)];
}

}  // namespace OstrinEngine
