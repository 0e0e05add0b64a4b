// The Lua class "CheckBox" and the global "CreateCheckBox". Ownership: see scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/CheckBox.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CCheckBox> CreateCheckBoxHandle() { return CreateCheckBox(); }

}  // namespace

void RegisterCheckBoxLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CCheckBox, CGUIControl>("CheckBox")
                  .def("SetOnTexture", &CCheckBox::SetOnTexture)
                  .def("SetOffTexture", &CCheckBox::SetOffTexture)
                  .def("GetState", &CCheckBox::GetState)
                  .def("SetState", &CCheckBox::SetState),
              def("CreateCheckBox", &CreateCheckBoxHandle)];
}

}  // namespace OstrinEngine
