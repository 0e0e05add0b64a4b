// The Lua class "CPlayField" and the globals "SetTrackObjectUnderMouse" and
// "GetTrackObjectUnderMouse". Ownership: see scene/EntityLua.cpp; a play field made by the Lua
// constructor is the entity manager's like the level's own, and the script holds a handle.
//
// A script's "CreateObject" gives the new object a copy of the script's animation, which stays
// the script's.
#include <luabind/luabind.hpp>

#include "core/gfx/Vector.h"
#include "gui/GUIControl.h"
#include "gui/LevelScreen.h"
#include "gui/PlayField.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CGameObject> CreateObject(CPlayField& self, const std::string& name, const CAnimation* animation,
                                        float x, float y, float z, float angle, float scaleX, float scaleY) {
    return self.CreateObject(name, animation ? new CAnimation(*animation) : nullptr, x, y, z, angle, scaleX, scaleY);
}

// The methods that answer an entity answer a handle.
template <class R, R* (CPlayField::*Method)(const std::string&) const>
CEntityHandle<R> ByName(const CPlayField& self, const std::string& name) {
    return (self.*Method)(name);
}

CEntityHandle<CGameObject> FindObjectByPos(const CPlayField& self, const ostVector& point) {
    return self.FindObjectByPos(point.x, point.y);
}

CEntityHandle<CLevelScreen> GetLevelScreen(const CPlayField& self) {
    return self.GetLevelScreen();
}


void ShowWrongObjectEffect(CPlayField*) {}

}  // namespace

void RegisterPlayFieldLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CPlayField, CEntity, CEntityHandle<CPlayField>>("CPlayField")
                  .def(constructor<CLevelScreen*>())
                  .def("GetName", &LuaMethodOn<CPlayField, &CEntity::GetName>::Call)
                  .def("CreateObject", &CreateObject)
                  .def("HasObject", &CPlayField::HasObject)
                  .def("GetObject", &ByName<CGameObject, &CPlayField::GetObject>)
                  .def("HasGUIControl", &CPlayField::HasGUIControl)
                  .def("GetGUIControl", &ByName<CGUIControl, &CPlayField::GetGUIControl>)
                  .def("DeleteObject", &CPlayField::DeleteObject)
                  .def("RegisterGUIControl", &CPlayField::RegisterGUIControl)
                  .def("UnregisterGUIControl", &CPlayField::UnregisterGUIControl)
                  .def("GetObjectUnderMouse", &LuaMemberHandle<&CPlayField::GetObjectUnderMouse>::Call)
                  .def("FindObjectByPos", &FindObjectByPos)
                  .def("UpdateObjectUnderMouse", &CPlayField::UpdateObjectUnderMouse)
                  .def("Go", &CPlayField::Go)
                  .def("Stop", &CPlayField::Stop)
                  .def("ShowWrongObjectEffect", &ShowWrongObjectEffect)
                  .def("GetLevelScreen", &GetLevelScreen)
                  .def("GetTimer", &LuaMemberHandle<&CPlayField::GetTimer>::Call)
                  .def("GetMaxObjectZ", &CPlayField::GetMaxObjectZ),
              def("SetTrackObjectUnderMouse", &CPlayField::SetTrackObjectUnderMouse),
              def("GetTrackObjectUnderMouse", &CPlayField::GetTrackObjectUnderMouse)];
}

}  // namespace OstrinEngine
