// The Lua class "Text" (the text field) and the global "CreateTextField". Ownership: see
// scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/TextField.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Wraps the raw pointer from CreateTextField in a CEntityHandle, converted implicitly by the
// return, so Lua gets a handle to a field that the entity manager keeps owning.
CEntityHandle<CTextField> CreateTextFieldHandle() { return CreateTextField(); }

}  // namespace

// Registers the class "Text" with CGUIControl as its base, so scripts reach the base class's bound
// methods on a text field as well.
void RegisterTextFieldLua(lua_State* L) {
    using namespace luabind;
    // Only these members reach Lua: Update, Render, AcceptedCharacter and IsCaretVisible stay
    // C++-only, and tracking can be set but not read.
    module(L)[class_<CTextField, CGUIControl>("Text")
                  .def("SetText", &CTextField::SetText)
                  .def("GetText", &CTextField::GetText)
                  .def("SetFontName", &CTextField::SetFontName)
                  .def("IsEditable", &CTextField::IsEditable)
                  .def("SetEditable", &CTextField::SetEditable)
                  .def("GetAcceptsSeparatorCharacters",
                       &CTextField::GetAcceptsSeparatorCharacters)
                  .def("SetAcceptsSeparatorCharacters",
                       &CTextField::SetAcceptsSeparatorCharacters)
                  .def("GetAcceptsEuropeanCharacters", &CTextField::GetAcceptsEuropeanCharacters)
                  .def("SetAcceptsEuropeanCharacters", &CTextField::SetAcceptsEuropeanCharacters)
                  .def("GetAcceptsCyrillicCharacters", &CTextField::GetAcceptsCyrillicCharacters)
                  .def("SetAcceptsCyrillicCharacters", &CTextField::SetAcceptsCyrillicCharacters)
                  .def("GetMaxLength", &CTextField::GetMaxLength)
                  .def("SetMaxLength", &CTextField::SetMaxLength)
                  .def("SetTracking", &CTextField::SetTracking),
              def("CreateTextField", &CreateTextFieldHandle)];
}

}  // namespace OstrinEngine
