// The Lua class "ListboxEntity" and the global "CreateListBoxEntity". Ownership: see
// scene/EntityLua.cpp; the list box keeps its own copy of a selection sprite, and the listener
// stays whoever's it was.
#include <luabind/luabind.hpp>

#include "core/gfx/Sprite.h"
#include "gui/ListboxEntity.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CListboxEntity> CreateListboxHandle(const std::string& name, CListboxListener* listener) {
    return CreateListBoxEntity(name, listener);
}

}  // namespace

void RegisterListboxEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CListboxEntity, CEntity>("ListboxEntity")
                  .def("SetFont", &LuaEntityMethod<&CListboxEntity::SetFont>::Call)
                  .def("SetSelectFont", &LuaEntityMethod<&CListboxEntity::SetSelectFont>::Call)
                  .def("SetSelectSpriteColor", &LuaEntityMethod<&CListboxEntity::SetSelectSpriteColor>::Call)
                  .def("SetSelectSprite", &LuaEntityMethod<&CListboxEntity::SetSelectSprite>::Call)
                  .def("SetRectSize", &LuaEntityMethod<&CListboxEntity::SetRectSize>::Call)
                  .def("RemoveAllItems", &LuaEntityMethod<&CListboxEntity::RemoveAllItems>::Call)
                  .def("AddItem", &LuaEntityMethod<&CListboxEntity::AddItem>::Call)
                  .def("SetSelectedPos", &LuaEntityMethod<&CListboxEntity::SetSelectedPos>::Call)
                  .def("GetSelectedName", &LuaEntityMethod<&CListboxEntity::GetSelectedName>::Call)
                  .def("SetLineHeight", &LuaEntityMethod<&CListboxEntity::SetLineHeight>::Call)
                  .def("GetLineHeight", &LuaEntityMethod<&CListboxEntity::GetLineHeight>::Call)
                  .def("SetDisplaySelectionUnderText",
                       &LuaEntityMethod<&CListboxEntity::SetDisplaySelectionUnderText>::Call)
                  .def("SetColor", &LuaEntityMethod<&CListboxEntity::SetColor>::Call)
                  .def("SetTextOffsetY", &LuaEntityMethod<&CListboxEntity::SetTextOffsetY>::Call),
              def("CreateListBoxEntity", &CreateListboxHandle)];
}

}  // namespace OstrinEngine
