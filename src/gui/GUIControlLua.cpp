// The Lua class "GUIControl" (no constructor: controls come from their own classes). Ownership:
// see scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/GUIControl.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Each SetAction overload gets its own wrapper, so luabind can bind three "SetAction" definitions
// told apart by their argument count; this name-only form keeps a handler and argument set before.
void SetActionName(CGUIControl& self, const std::string& name) {
    self.SetAction(name);
}

// Name and handler; no argument.
void SetActionHandler(CGUIControl& self, const std::string& name, const luabind::object& handler) {
    self.SetAction(name, handler);
}

// Name, handler and argument together.
void SetActionArgument(CGUIControl& self, const std::string& name, const luabind::object& handler,
                       const luabind::object& argument) {
    self.SetAction(name, handler, argument);
}

}  // namespace

void RegisterGUIControlLua(lua_State* L) {
    using namespace luabind;
    // TestPoint is bound through the virtual, so a script calling it on a subclass gets that
    // subclass's own hit test.
    module(L)[class_<CGUIControl, CRenderedEntity>("GUIControl")
                  .def("SetRect", &CGUIControl::SetRect)
                  .def("GetTag", &CGUIControl::GetTag)
                  .def("SetTag", &CGUIControl::SetTag)
                  .def("SetAction", &SetActionName)
                  .def("SetAction", &SetActionHandler)
                  .def("SetAction", &SetActionArgument)
                  .def("IsEnabled", &CGUIControl::IsEnabled)
                  .def("SetEnabled", &CGUIControl::SetEnabled)
                  .def("SetActionSound", &CGUIControl::SetActionSound)
                  .def("GetKeyEquivalent", &CGUIControl::GetKeyEquivalent)
                  .def("SetKeyEquivalent", &CGUIControl::SetKeyEquivalent)
                  .def("TestPoint", &CGUIControl::TestPoint)];
}

}  // namespace OstrinEngine
