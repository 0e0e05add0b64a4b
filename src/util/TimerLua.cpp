/*
 * Gives Lua scripts only the timer's Clear method, under the class name Timer.
 */
#include <luabind/luabind.hpp>

#include "util/LuaBinding.h"
#include "util/Timer.h"

namespace OstrinEngine {

void RegisterTimerLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Timer>("Timer").def("Clear", &Timer::Clear)];
}

}  // namespace OstrinEngine
