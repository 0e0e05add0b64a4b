#pragma once
// What a binding file needs. The Lua bindings of a class sit beside it in a file of their own
// (TimerLua.cpp beside Timer.cpp) that defines one registration function, named after the class
// and of the form below; the one ordered list in app/ScriptBindings.cpp runs them all. Only
// binding files include this header, so luabind stays out of the headers most files include.
#include <luabind/luabind.hpp>

namespace OstrinEngine {

// Registers everything of one class into the global table of L.
using LuaRegistration = void (*)(lua_State* L);

}  // namespace OstrinEngine
