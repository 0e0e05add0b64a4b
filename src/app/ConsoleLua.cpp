// The Lua class "Console" (ownership: see scene/EntityLua.cpp; the global is a handle).
#include <luabind/luabind.hpp>

#include "app/Console.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

void RegisterConsoleLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<CConsole>("Console")
            .def("Log", &CConsole::AddLine)
            .def("RegisterCommand", &CConsole::RegisterCommand)
            .def("ClearHistory", &CConsole::ClearHistory)
            .def("IsVisible", &LuaMethodOn<CConsole, &CEntity::IsVisible>::Call)
            .def("SetHeight", &CConsole::SetHeight)
    ];
}

}  // namespace OstrinEngine
