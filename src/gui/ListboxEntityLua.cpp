// The Lua class "ListboxEntity" and the global "CreateListBoxEntity". Ownership: see
// scene/EntityLua.cpp; the list box keeps its own copy of a selection sprite, and the listener
// stays whoever's it was.
#include <luabind/luabind.hpp>

#include "core/gfx/Sprite.h"
#include "gui/ListboxEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Wraps the raw pointer that CreateListBoxEntity returns in a CEntityHandle, so Lua receives a
// handle that answers null once the entity manager deletes the list box, instead of a bare
// pointer.
CEntityHandle<CListboxEntity> CreateListboxHandle(const std::string& name, CListboxListener* listener) {
    return CreateListBoxEntity(name, listener);
}

}  // namespace

// Must run on the state before any script calls CreateListBoxEntity or a ListboxEntity method.
void RegisterListboxEntityLua(lua_State* L) {
    using namespace luabind;
    // Declaring CEntity as the base lets Lua call the methods bound for CEntity on a list box as
    // well. OnClick, TestPoint, SetTextOffsetY's siblings like SetLineHeight are bound one by one,
    // and anything not listed here stays C++-only.
    module(L)[class_<CListboxEntity, CEntity>("ListboxEntity")
                  .def("SetFont", &CListboxEntity::SetFont)
                  .def("SetSelectFont", &CListboxEntity::SetSelectFont)
                  .def("SetSelectSpriteColor", &CListboxEntity::SetSelectSpriteColor)
                  .def("SetSelectSprite", &CListboxEntity::SetSelectSprite)
                  .def("SetRectSize", &CListboxEntity::SetRectSize)
                  .def("RemoveAllItems", &CListboxEntity::RemoveAllItems)
                  .def("AddItem", &CListboxEntity::AddItem)
                  .def("SetSelectedPos", &CListboxEntity::SetSelectedPos)
                  .def("GetSelectedName", &CListboxEntity::GetSelectedName)
                  .def("SetLineHeight", &CListboxEntity::SetLineHeight)
                  .def("GetLineHeight", &CListboxEntity::GetLineHeight)
                  .def("SetDisplaySelectionUnderText",
                       &CListboxEntity::SetDisplaySelectionUnderText)
                  .def("SetColor", &CListboxEntity::SetColor)
                  .def("SetTextOffsetY", &CListboxEntity::SetTextOffsetY),
              def("CreateListBoxEntity", &CreateListboxHandle)];
}

}  // namespace OstrinEngine
