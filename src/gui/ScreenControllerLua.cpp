// The Lua class "ScreentController" (spelled so): the game manager's base. Screens pass as
// entity handles; a dead one arrives as nil and clears the current screen, as nil does.
#include <luabind/luabind.hpp>

#include "gui/ScreenEx.h"
#include "scene/EntityHandle.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

void SetCurrentScreen(CScreenController& controller, CScreenEx* screen) { controller.SetCurrentScreen(screen); }

CEntityHandle<CScreenEx> GetCurrentScreen(const CScreenController& controller) {
    IControlledScreen* screen = controller.GetCurrentScreen();
    return screen ? screen->AsScreen() : nullptr;
}

}  // namespace

void RegisterScreenControllerLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CScreenController>("ScreentController")
                  .def("SetCurrentScreen", &SetCurrentScreen)
                  .def("GetCurrentScreen", &GetCurrentScreen)];
}

}  // namespace OstrinEngine
