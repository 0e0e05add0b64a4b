// The Lua class "CheckBox" and the global "CreateCheckBox". Ownership: see scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/CheckBox.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CCheckBox> CreateCheckBoxHandle() { return CreateCheckBox(); }

}  // namespace

void RegisterCheckBoxLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CCheckBox, CGUIControl>("CheckBox")
                  .def("SetOnTexture", &LuaEntityMethod<&CCheckBox::SetOnTexture>::Call)
                  .def("SetOffTexture", &LuaEntityMethod<&CCheckBox::SetOffTexture>::Call)
                  .def("GetState", &LuaEntityMethod<&CCheckBox::GetState>::Call)
                  .def("SetState", &LuaEntityMethod<&CCheckBox::SetState>::Call),
              def("CreateCheckBox", &CreateCheckBoxHandle)];
}

}  // namespace OstrinEngine
