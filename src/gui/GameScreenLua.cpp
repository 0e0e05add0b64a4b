// The Lua class "CGameScreen": its game objects and controls. Ownership: see scene/EntityLua.cpp.
//
// A script's "CreateObject" gives the new object a copy of the script's animation, which stays
// the script's, as the "CGameObject" constructor does.
#include <luabind/luabind.hpp>

#include "gui/GameScreen.h"
#include "scene/GameObject.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CGUIControl> GetControl(const CGameScreen& self, const std::string& name) {
    return self.GetGUIControl(name);
}

CEntityHandle<CGameObject> CreateObject(CGameScreen& self, const std::string& name, const CAnimation* animation,
                                        float x, float y, float z, float angle, float scaleX, float scaleY) {
    return self.CreateObject(name, animation ? new CAnimation(*animation) : nullptr, x, y, z, angle, scaleX, scaleY);
}

CEntityHandle<CGameObject> GetObject(const CGameScreen& self, const std::string& name) {
    return self.GetObject(name);
}

}  // namespace

void RegisterGameScreenLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CGameScreen, CScreenEx>("CGameScreen")
                  .def("CreateObject", &CreateObject)
                  .def("GetObject", &GetObject)
                  .def("HasObject", &CGameScreen::HasObject)
                  .def("DeleteObject", &CGameScreen::DeleteObject)
                  .def("RemoveObject", &CGameScreen::RemoveObject)
                  .def("UnregisterGameObject", &CGameScreen::UnregisterGameObject)
                  .def("RegisterGameObject", &CGameScreen::RegisterGameObject)
                  .def("GetGUIControl", &GetControl)
                  .def("HasGUIControl", &CGameScreen::HasGUIControl)
                  .def("RegisterGUIControl", &CGameScreen::RegisterGUIControl)
                  .def("UnregisterGUIControl", &CGameScreen::UnregisterGUIControl)];
}

}  // namespace OstrinEngine
