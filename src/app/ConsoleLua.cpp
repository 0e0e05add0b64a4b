// The Lua class "Console" (ownership: see scene/EntityLua.cpp; the global is a handle).
#include <luabind/luabind.hpp>

#include "app/Console.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

void RegisterConsoleLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<CConsole>("Console")
            .def("Log", &LuaEntityMethod<&CConsole::AddLine>::Call)
            .def("RegisterCommand", &LuaEntityMethod<&CConsole::RegisterCommand>::Call)
            .def("ClearHistory", &LuaEntityMethod<&CConsole::ClearHistory>::Call)
            .def("IsVisible", &LuaEntityMethodOn<CConsole, &CEntity::IsVisible>::Call)
            .def("SetHeight", &LuaEntityMethod<&CConsole::SetHeight>::Call)
    ];
}

}  // namespace OstrinEngine
