/*
 * Binds Profiler into Lua as a default-constructible class whose three methods keep their C++
 * names; scripts need RegisterProfilerLua run on their state first.
 */
#include <luabind/luabind.hpp>

#include "util/Profiler.h"

namespace OstrinEngine {

void RegisterProfilerLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Profiler>("Profiler")
                  .def(constructor<>())
                  .def("ProfileBegin", &Profiler::ProfileBegin)
                  .def("ProfileEnd", &Profiler::ProfileEnd)
                  .def("LogResults", &Profiler::LogResults)];
}

}  // namespace OstrinEngine
