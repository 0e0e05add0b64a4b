// The Lua class "GUIControl" (no constructor: controls come from their own classes). Ownership:
// see scene/EntityLua.cpp.
#include <luabind/luabind.hpp>

#include "gui/GUIControl.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

void SetActionName(CGUIControl* self, const std::string& name) {
    if (!self) return WarnDeadEntityCall();
    self->SetAction(name);
}

void SetActionHandler(CGUIControl* self, const std::string& name, const luabind::object& handler) {
    if (!self) return WarnDeadEntityCall();
    self->SetAction(name, handler);
}

void SetActionArgument(CGUIControl* self, const std::string& name, const luabind::object& handler,
                       const luabind::object& argument) {
    if (!self) return WarnDeadEntityCall();
    self->SetAction(name, handler, argument);
}

}  // namespace

void RegisterGUIControlLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CGUIControl, CRenderedEntity>("GUIControl")
                  .def("SetRect", &LuaEntityMethod<&CGUIControl::SetRect>::Call)
                  .def("GetTag", &LuaEntityMethod<&CGUIControl::GetTag>::Call)
                  .def("SetTag", &LuaEntityMethod<&CGUIControl::SetTag>::Call)
                  .def("SetAction", &SetActionName)
                  .def("SetAction", &SetActionHandler)
                  .def("SetAction", &SetActionArgument)
                  .def("IsEnabled", &LuaEntityMethod<&CGUIControl::IsEnabled>::Call)
                  .def("SetEnabled", &LuaEntityMethod<&CGUIControl::SetEnabled>::Call)
                  .def("SetActionSound", &LuaEntityMethod<&CGUIControl::SetActionSound>::Call)
                  .def("GetKeyEquivalent", &LuaEntityMethod<&CGUIControl::GetKeyEquivalent>::Call)
                  .def("SetKeyEquivalent", &LuaEntityMethod<&CGUIControl::SetKeyEquivalent>::Call)
                  .def("TestPoint", &LuaEntityMethod<&CGUIControl::TestPoint>::Call)];
}

}  // namespace OstrinEngine
