// The Lua classes "ScreenEntity", "ButtonListener", "ListboxListener", "CScreenEx" and the
// global "CreateScreen". Ownership: see scene/EntityLua.cpp; the timer a screen hands out is the
// screen's own and lives as long as the screen.
#include <luabind/luabind.hpp>

#include "gui/ScreenEx.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

std::string GetScreenName(const CScreenEntity* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetName();
}

Timer* GetScreenTimer(CScreenEx* self) {
    if (!self) {
        WarnDeadEntityCall();
        return nullptr;
    }
    return &self->GetTimer();
}

void AttachScreenElement(CScreenEx* self, CEntity* entity) {
    if (!self) return WarnDeadEntityCall();
    self->AttachElement(entity);
}

CEntityHandle<CScreenEx> CreateScreenHandle() { return CreateScreen(); }

}  // namespace

void RegisterScreenLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CScreenEntity, CGUIControl>("ScreenEntity")
                  .def("ScreenDestroy", &LuaEntityMethod<&CScreenEntity::ScreenDestroy>::Call)
                  .def("ScreenHide", &LuaEntityMethod<&CScreenEntity::ScreenHide>::Call)
                  .def("ScreenShow", &LuaEntityMethod<&CScreenEntity::ScreenShow>::Call)
                  .def("Hide", &LuaEntityMethod<&CEntity::Hide>::Call)
                  .def("GetName", &GetScreenName)
                  .def("ButtonPress", &LuaEntityMethod<&CScreenEntity::ButtonPress>::Call)
                  .def("GetFadeSpeedMultiplier", &LuaEntityMethod<&CScreenEntity::GetFadeSpeedMultiplier>::Call)
                  .def("SetFadeSpeedMultiplier", &LuaEntityMethod<&CScreenEntity::SetFadeSpeedMultiplier>::Call)
                  .def("IsDestroy", &LuaEntityMethod<&CScreenEntity::IsDestroy>::Call),
              class_<CButtonListener>("ButtonListener"),
              class_<CListboxListener>("ListboxListener"),
              class_<CScreenEx, bases<CScreenEntity, CButtonListener, CListboxListener>>("CScreenEx")
                  .def("GetTimer", &GetScreenTimer)
                  .def("Finish", &LuaEntityMethod<&CScreenEx::Finish>::Call)
                  .def("AttachElement", &AttachScreenElement),
              def("CreateScreen", &CreateScreenHandle)];
}

}  // namespace OstrinEngine
