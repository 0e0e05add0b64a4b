// The Lua class "CGameScreen": its game objects and controls. Ownership: see scene/EntityLua.cpp.
//
// A script's "CreateObject" gives the new object a copy of the script's animation, which stays
// the script's, as the "CGameObject" constructor does.
#include <luabind/luabind.hpp>

#include "gui/GameScreen.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CGUIControl> GetControl(const CGameScreen* self, const std::string& name) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetGUIControl(name);
}

CEntityHandle<CGameObject> CreateObject(CGameScreen* self, const std::string& name, const CAnimation* animation,
                                        float x, float y, float z, float angle, float scaleX, float scaleY) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->CreateObject(name, animation ? new CAnimation(*animation) : nullptr, x, y, z, angle, scaleX, scaleY);
}

CEntityHandle<CGameObject> GetObject(const CGameScreen* self, const std::string& name) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetObject(name);
}

}  // namespace

void RegisterGameScreenLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CGameScreen, CScreenEx>("CGameScreen")
                  .def("CreateObject", &CreateObject)
                  .def("GetObject", &GetObject)
                  .def("HasObject", &LuaEntityMethod<&CGameScreen::HasObject>::Call)
                  .def("DeleteObject", &LuaEntityMethod<&CGameScreen::DeleteObject>::Call)
                  .def("RemoveObject", &LuaEntityMethod<&CGameScreen::RemoveObject>::Call)
                  .def("UnregisterGameObject", &LuaEntityMethod<&CGameScreen::UnregisterGameObject>::Call)
                  .def("RegisterGameObject", &LuaEntityMethod<&CGameScreen::RegisterGameObject>::Call)
                  .def("GetGUIControl", &GetControl)
                  .def("HasGUIControl", &LuaEntityMethod<&CGameScreen::HasGUIControl>::Call)
                  .def("RegisterGUIControl", &LuaEntityMethod<&CGameScreen::RegisterGUIControl>::Call)
                  .def("UnregisterGUIControl", &LuaEntityMethod<&CGameScreen::UnregisterGUIControl>::Call)];
}

}  // namespace OstrinEngine
