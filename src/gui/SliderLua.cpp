// The Lua class "Slider" and the global "CreateSlider". Ownership: see scene/EntityLua.cpp; the
// numbers picture a script gets stays the slider's, reached through a weak handle.
#include <luabind/luabind.hpp>

#include "gui/Slider.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CSlider> CreateSliderHandle() { return CreateSlider(); }

}  // namespace

void RegisterSliderLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CSlider, CGUIControl>("Slider")
                  .def("IsContinuous", &CSlider::IsContinuous)
                  .def("SetContinuous", &CSlider::SetContinuous)
                  .def("IsDragging", &CSlider::IsDragging)
                  .def("GetValue", &CSlider::GetValue)
                  .def("SetValue", &CSlider::SetValue)
                  .def("GetKnobSize", &CSlider::GetKnobSize)
                  .def("SetKnobSize", &CSlider::SetKnobSize)
                  .def("SetBackgroundTexture", &CSlider::SetBackgroundTexture)
                  .def("SetFillTexture", &CSlider::SetFillTexture)
                  .def("SetKnobTexture", &CSlider::SetKnobTexture)
                  .def("SetNumbersTexture", &CSlider::SetNumbersTexture)
                  .def("GetNumbersAnimation", &LuaMemberHandle<&CSlider::GetNumbersAnimation>::Call),
              def("CreateSlider", &CreateSliderHandle)];
}

}  // namespace OstrinEngine
