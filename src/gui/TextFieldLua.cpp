// The Lua class "Text" (the text field) and the global "CreateTextField". Ownership: see
// scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/TextField.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CTextField> CreateTextFieldHandle() { return CreateTextField(); }

}  // namespace

void RegisterTextFieldLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CTextField, CGUIControl>("Text")
                  .def("SetText", &LuaEntityMethod<&CTextField::SetText>::Call)
                  .def("GetText", &LuaEntityMethod<&CTextField::GetText>::Call)
                  .def("SetFontName", &LuaEntityMethod<&CTextField::SetFontName>::Call)
                  .def("IsEditable", &LuaEntityMethod<&CTextField::IsEditable>::Call)
                  .def("SetEditable", &LuaEntityMethod<&CTextField::SetEditable>::Call)
                  .def("GetAcceptsSeparatorCharacters",
                       &LuaEntityMethod<&CTextField::GetAcceptsSeparatorCharacters>::Call)
                  .def("SetAcceptsSeparatorCharacters",
                       &LuaEntityMethod<&CTextField::SetAcceptsSeparatorCharacters>::Call)
                  .def("GetAcceptsEuropeanCharacters", &LuaEntityMethod<&CTextField::GetAcceptsEuropeanCharacters>::Call)
                  .def("SetAcceptsEuropeanCharacters", &LuaEntityMethod<&CTextField::SetAcceptsEuropeanCharacters>::Call)
                  .def("GetAcceptsCyrillicCharacters", &LuaEntityMethod<&CTextField::GetAcceptsCyrillicCharacters>::Call)
                  .def("SetAcceptsCyrillicCharacters", &LuaEntityMethod<&CTextField::SetAcceptsCyrillicCharacters>::Call)
                  .def("GetMaxLength", &LuaEntityMethod<&CTextField::GetMaxLength>::Call)
                  .def("SetMaxLength", &LuaEntityMethod<&CTextField::SetMaxLength>::Call)
                  .def("SetTracking", &LuaEntityMethod<&CTextField::SetTracking>::Call),
              def("CreateTextField", &CreateTextFieldHandle)];
}

}  // namespace OstrinEngine
