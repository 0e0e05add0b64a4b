// The Lua class "Rect".
#include <luabind/luabind.hpp>

#include "core/gfx/Rect.h"

namespace OstrinEngine {

void RegisterRectLua(lua_State* L) {
    using namespace luabind;
    // Scripts see two constructors and the four corners; the clean flag, IncludePoint and
    // TestPoint are not exposed, so a script-built empty Rect stays clean.
    module(L)[class_<ostRect>("Rect")
                  .def(constructor<>())
                  .def(constructor<float, float, float, float>())
                  .def_readwrite("x1", &ostRect::x1)
                  .def_readwrite("y1", &ostRect::y1)
                  .def_readwrite("x2", &ostRect::x2)
                  .def_readwrite("y2", &ostRect::y2)];
}

}  // namespace OstrinEngine
