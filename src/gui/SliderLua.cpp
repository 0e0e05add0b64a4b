// The Lua class "Slider" and the global "CreateSlider". Ownership: see scene/EntityLua.cpp; the
// numbers picture a script gets stays the slider's and must not be kept beyond the slider's life.
#include <luabind/luabind.hpp>

#include "gui/Slider.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CSlider> CreateSliderHandle() { return CreateSlider(); }

}  // namespace

void RegisterSliderLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CSlider, CGUIControl>("Slider")
                  .def("IsContinuous", &LuaEntityMethod<&CSlider::IsContinuous>::Call)
                  .def("SetContinuous", &LuaEntityMethod<&CSlider::SetContinuous>::Call)
                  .def("IsDragging", &LuaEntityMethod<&CSlider::IsDragging>::Call)
                  .def("GetValue", &LuaEntityMethod<&CSlider::GetValue>::Call)
                  .def("SetValue", &LuaEntityMethod<&CSlider::SetValue>::Call)
                  .def("GetKnobSize", &LuaEntityMethod<&CSlider::GetKnobSize>::Call)
                  .def("SetKnobSize", &LuaEntityMethod<&CSlider::SetKnobSize>::Call)
                  .def("SetBackgroundTexture", &LuaEntityMethod<&CSlider::SetBackgroundTexture>::Call)
                  .def("SetFillTexture", &LuaEntityMethod<&CSlider::SetFillTexture>::Call)
                  .def("SetKnobTexture", &LuaEntityMethod<&CSlider::SetKnobTexture>::Call)
                  .def("SetNumbersTexture", &LuaEntityMethod<&CSlider::SetNumbersTexture>::Call)
                  .def("GetNumbersAnimation", &LuaEntityMethod<&CSlider::GetNumbersAnimation>::Call),
              def("CreateSlider", &CreateSliderHandle)];
}

}  // namespace OstrinEngine
