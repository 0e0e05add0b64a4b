// The Lua class "CButtonEntity" and the global "CreateButton". Ownership: see
// scene/EntityLua.cpp; a button registers itself with the entity manager as it is made, whether
// by "CreateButton" or by the class's constructor, and scripts hold handles. The sprites that
// "GetSpriteUp" and its siblings answer are the button's own, reached through weak handles.
#include <luabind/luabind.hpp>

#include <string>

#include "core/gfx/Sprite.h"
#include "gui/ButtonEntity.h"
#include "gui/ScreenListeners.h"
#include "gui/TextEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using Button = CButtonEntity;

// The raw pointer becomes a handle right away. The constructor has already registered the button
// with the entity manager, so the script gets a handle to a managed entity.
CEntityHandle<Button> CreateByNames(const std::string& up, const std::string& over, const std::string& down,
                                    const std::string& name, CButtonListener* listener) {
    return new Button(up, over, down, name, listener);
}

// The sprite overload of "CreateButton". The button stores its own copies of the three sprites, so
// the script's sprite objects are not tied to it.
CEntityHandle<Button> CreateBySprites(const ostSprite& up, const ostSprite& over, const ostSprite& down,
                                      const std::string& name, CButtonListener* listener) {
    return new Button(up, over, down, name, listener);
}

// The caption is made and attached on the first call. Later calls give a handle to that same text
// entity.
CEntityHandle<CTextEntity> GetCaption(Button& self) {
    return self.GetCaption();
}

// Returns the name by value, so Lua gets its own string.
std::string GetButtonName(const Button& self) {
    return self.GetName();
}

// The member is a template argument so that one free forwarder serves the up, over and down
// setters. At registration, a static_cast chooses the string overload of each one. Luabind binds a
// free function whose first parameter is the button as a method on it.
template <void (Button::*Set)(const std::string&)>
void SetSpriteByName(Button& self, const std::string& name) {
    (self.*Set)(name);
}

// Same as above, but with the sprite overloads, which copy the given sprite into the button.
template <void (Button::*Set)(const ostSprite&)>
void SetSpriteByCopy(Button& self, const ostSprite& sprite) {
    (self.*Set)(sprite);
}

// Name only: a handler object set earlier stays in place.
template <void (Button::*Set)(const std::string&)>
void SetHandlerName(Button& self, const std::string& name) {
    (self.*Set)(name);
}

// Name plus handler object: both replace what was set before.
template <void (Button::*Set)(const std::string&, const luabind::object&)>
void SetHandler(Button& self, const std::string& name, const luabind::object& handler) {
    (self.*Set)(name, handler);
}

}  // namespace

// The holder type CEntityHandle<Button> makes Lua objects hold handles, not owning pointers.
// Several names are defined twice. For those, luabind picks the overload by argument types: a
// string or a sprite for SetSprite*, one or two arguments for SetEventHandler*, and names or
// sprites for "CreateButton".
void RegisterButtonEntityLua(lua_State* L) {
    using namespace luabind;
    using NameSetter = void (Button::*)(const std::string&);
    using CopySetter = void (Button::*)(const ostSprite&);
    using ObjectSetter = void (Button::*)(const std::string&, const luabind::object&);
    module(L)[class_<Button, CGUIControl, CEntityHandle<Button>>("CButtonEntity")
                  .def(constructor<const std::string&, const std::string&, const std::string&, const std::string&,
                                   CButtonListener*>())
                  .def(constructor<const ostSprite&, const ostSprite&, const ostSprite&, const std::string&,
                                   CButtonListener*>())
                  .def("SetTitle", &Button::SetTitle)
                  .def("GetTitle", &Button::GetTitle)
                  .def("SetSpriteUp", &SetSpriteByName<static_cast<NameSetter>(&Button::SetSpriteUp)>)
                  .def("SetSpriteOver", &SetSpriteByName<static_cast<NameSetter>(&Button::SetSpriteOver)>)
                  .def("SetSpriteDown", &SetSpriteByName<static_cast<NameSetter>(&Button::SetSpriteDown)>)
                  .def("SetSpriteUp", &SetSpriteByCopy<static_cast<CopySetter>(&Button::SetSpriteUp)>)
                  .def("SetSpriteOver", &SetSpriteByCopy<static_cast<CopySetter>(&Button::SetSpriteOver)>)
                  .def("SetSpriteDown", &SetSpriteByCopy<static_cast<CopySetter>(&Button::SetSpriteDown)>)
                  .def("SetPressed", &Button::SetPressed)
                  .def("SetOver", &Button::SetOver)
                  .def("GetSpriteUp", &LuaMemberHandle<&Button::GetSpriteUp>::Call)
                  .def("GetSpriteOver", &LuaMemberHandle<&Button::GetSpriteOver>::Call)
                  .def("GetSpriteDown", &LuaMemberHandle<&Button::GetSpriteDown>::Call)
                  .def("UseRectAndTextureTestpoint", &Button::UseRectAndTextureTestpoint)
                  .def("UseRectTestpointOnly", &Button::UseRectTestpointOnly)
                  .def("DisableIfHidden", &Button::DisableIfHidden)
                  .def("SetEventHandlerOnEnter",
                       &SetHandlerName<static_cast<NameSetter>(&Button::SetEventHandlerOnEnter)>)
                  .def("SetEventHandlerOnEnter", &SetHandler<static_cast<ObjectSetter>(&Button::SetEventHandlerOnEnter)>)
                  .def("SetEventHandlerOnLeave",
                       &SetHandlerName<static_cast<NameSetter>(&Button::SetEventHandlerOnLeave)>)
                  .def("SetEventHandlerOnLeave", &SetHandler<static_cast<ObjectSetter>(&Button::SetEventHandlerOnLeave)>)
                  .def("GetCaption", &GetCaption)
                  .def("GetName", &GetButtonName)
                  .def("SetMouseOverScale", &Button::SetMouseOverScale)
                  .def("IsMouseOver", &Button::IsMouseOver),
              def("CreateButton", &CreateByNames), def("CreateButton", &CreateBySprites)];
}

}  // namespace OstrinEngine
