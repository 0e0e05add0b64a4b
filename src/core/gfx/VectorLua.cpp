// The Lua class "Vector".
#include <luabind/dependency_policy.hpp>
#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>

#include "core/gfx/Vector.h"

namespace OstrinEngine {
namespace {

// v:Angle() without an argument: the vector's own direction.
float AngleOfDirection(const ostVector& v) { return v.Angle(nullptr); }

}  // namespace

void RegisterVectorLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<ostVector>("Vector")
                  .def(constructor<>())
                  .def(constructor<float, float>())
                  .def_readwrite("x", &ostVector::x)
                  .def_readwrite("y", &ostVector::y)
                  .def("Length", &ostVector::Length)
                  // The answer is the rotated vector itself: it keeps that vector alive, so a
                  // script may rotate a temporary and hold the answer.
                  .def("Rotate", &ostVector::Rotate, return_internal_reference(_1))
                  .def("Angle", &AngleOfDirection)
                  .def("Angle", &ostVector::Angle)
                  .def(-self)
                  .def(self + self)
                  .def(self - self)
                  .def(self * float())
                  .def(self / float())
                  .def(self == self)];
}

}  // namespace OstrinEngine
