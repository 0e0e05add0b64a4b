// The Lua class "CScriptedGameScreen" and the global "CreateScriptedScreen". Ownership: see
// scene/EntityLua.cpp; the screen is the entity manager's, scripts hold handles.
#include <luabind/luabind.hpp>

#include "gui/ScriptedGameScreen.h"
#include "scene/GameObject.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Returns the screen's stored script object. It is empty when the script's function failed or
// returned nothing.
luabind::object GetAssociatedLuaObject(const CScriptedGameScreen& self) {
    return self.GetAssociatedLuaObject();
}

// The constructor runs the script file and calls the class function within this call, so script
// errors from creation are reported before the handle returns.
CEntityHandle<CScriptedGameScreen> CreateScriptedScreenHandle(const std::string& scriptFile,
                                                              const std::string& className) {
    return CreateScriptedScreen(scriptFile, className);
}

}  // namespace

void RegisterScriptedGameScreenLua(lua_State* L) {
    using namespace luabind;
    // CGameScreen is named as the base. Both under-mouse getters go through LuaMemberHandle, so a
    // script never keeps a raw pointer to an entity that may die. SetObjectUnderMouse takes the
    // entity directly. GetControlUnderMouse is not bound.
    module(L)[class_<CScriptedGameScreen, CGameScreen>("CScriptedGameScreen")
                  .def("GetObjectUnderMouse", &LuaMemberHandle<&CScriptedGameScreen::GetObjectUnderMouse>::Call)
                  .def("GetAnyObjectUnderMouse", &LuaMemberHandle<&CScriptedGameScreen::GetAnyObjectUnderMouse>::Call)
                  .def("SetObjectUnderMouse", &CScriptedGameScreen::SetObjectUnderMouse)
                  .def("GetScriptFileName", &CScriptedGameScreen::GetScriptFileName)
                  .def("GetScreenClassName", &CScriptedGameScreen::GetScreenClassName)
                  .def("GetAssociatedLuaObject", &GetAssociatedLuaObject),
              def("CreateScriptedScreen", &CreateScriptedScreenHandle)];
}

}  // namespace OstrinEngine
