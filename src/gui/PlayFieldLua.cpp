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
#include "scene/EntityLuaGuard.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CGameObject> CreateObject(CPlayField* self, const std::string& name, const CAnimation* animation,
                                        float x, float y, float z, float angle, float scaleX, float scaleY) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->CreateObject(name, animation ? new CAnimation(*animation) : nullptr, x, y, z, angle, scaleX, scaleY);
}

// The methods that answer an entity answer a handle.
template <class R, R* (CPlayField::*Method)(const std::string&) const>
CEntityHandle<R> ByName(const CPlayField* self, const std::string& name) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return (self->*Method)(name);
}

CEntityHandle<CGameObject> GetObjectUnderMouse(const CPlayField* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetObjectUnderMouse();
}

CEntityHandle<CGameObject> FindObjectByPos(const CPlayField* self, const ostVector& point) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->FindObjectByPos(point.x, point.y);
}

CEntityHandle<CLevelScreen> GetLevelScreen(const CPlayField* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetLevelScreen();
}

Timer* GetTimer(CPlayField* self) {
    if (!self) {
        WarnDeadEntityCall();
        return nullptr;
    }
    return &self->GetTimer();
}

void ShowWrongObjectEffect(CPlayField*) {}

}  // namespace

void RegisterPlayFieldLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CPlayField, CEntity, CEntityHandle<CPlayField>>("CPlayField")
                  .def(constructor<CLevelScreen*>())
                  .def("GetName", &LuaEntityMethodOn<CPlayField, &CEntity::GetName>::Call)
                  .def("CreateObject", &CreateObject)
                  .def("HasObject", &LuaEntityMethod<&CPlayField::HasObject>::Call)
                  .def("GetObject", &ByName<CGameObject, &CPlayField::GetObject>)
                  .def("HasGUIControl", &LuaEntityMethod<&CPlayField::HasGUIControl>::Call)
                  .def("GetGUIControl", &ByName<CGUIControl, &CPlayField::GetGUIControl>)
                  .def("DeleteObject", &LuaEntityMethod<&CPlayField::DeleteObject>::Call)
                  .def("RegisterGUIControl", &LuaEntityMethod<&CPlayField::RegisterGUIControl>::Call)
                  .def("UnregisterGUIControl", &LuaEntityMethod<&CPlayField::UnregisterGUIControl>::Call)
                  .def("GetObjectUnderMouse", &GetObjectUnderMouse)
                  .def("FindObjectByPos", &FindObjectByPos)
                  .def("UpdateObjectUnderMouse", &LuaEntityMethod<&CPlayField::UpdateObjectUnderMouse>::Call)
                  .def("Go", &LuaEntityMethod<&CPlayField::Go>::Call)
                  .def("Stop", &LuaEntityMethod<&CPlayField::Stop>::Call)
                  .def("ShowWrongObjectEffect", &ShowWrongObjectEffect)
                  .def("GetLevelScreen", &GetLevelScreen)
                  .def("GetTimer", &GetTimer)
                  .def("GetMaxObjectZ", &LuaEntityMethod<&CPlayField::GetMaxObjectZ>::Call),
              def("SetTrackObjectUnderMouse", &CPlayField::SetTrackObjectUnderMouse),
              def("GetTrackObjectUnderMouse", &CPlayField::GetTrackObjectUnderMouse)];
}

}  // namespace OstrinEngine
