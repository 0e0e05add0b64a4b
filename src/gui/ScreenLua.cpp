// The Lua classes "ScreenEntity", "ButtonListener", "ListboxListener", "CScreenEx" and the
// global "CreateScreen". Ownership: see scene/EntityLua.cpp; the timer a screen hands out is the
// screen's own, reached through a weak handle.
#include <luabind/luabind.hpp>

#include "gui/ScreenEx.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// The name is returned by value, so a script keeps its own copy of the string.
std::string GetScreenName(const CScreenEntity& self) {
    return self.GetName();
}


// AttachElement's answer is dropped, so Lua gets no result. An entity that is registered already
// is still attached, and the log line is the only sign of it.
void AttachScreenElement(CScreenEx& self, CEntity* entity) {
    self.AttachElement(entity);
}

// The raw pointer becomes an entity handle. The entity manager keeps ownership, and the script
// holds only the handle.
CEntityHandle<CScreenEx> CreateScreenHandle() { return CreateScreen(); }

}  // namespace

void RegisterScreenEntityLua(lua_State* L) {
    using namespace luabind;
    // CGUIControl is named as the base, so a ScreenEntity takes the control's Lua methods. "Hide"
    // is CEntity's own hide, which hides at once with no fade and stops no children.
    module(L)[class_<CScreenEntity, CGUIControl>("ScreenEntity")
                  .def("ScreenDestroy", &CScreenEntity::ScreenDestroy)
                  .def("ScreenHide", &CScreenEntity::ScreenHide)
                  .def("ScreenShow", &CScreenEntity::ScreenShow)
                  .def("Hide", &CEntity::Hide)
                  .def("GetName", &GetScreenName)
                  .def("ButtonPress", &CScreenEntity::ButtonPress)
                  .def("GetFadeSpeedMultiplier", &CScreenEntity::GetFadeSpeedMultiplier)
                  .def("SetFadeSpeedMultiplier", &CScreenEntity::SetFadeSpeedMultiplier)
                  .def("IsDestroy", &CScreenEntity::IsDestroy)];
}

void RegisterScreenLua(lua_State* L) {
    using namespace luabind;
    // CScreenEx lists all three bases, so its Lua object also passes where a ButtonListener or
    // ListboxListener is expected. GetTimer goes through LuaMemberHandle rather than a plain
    // reference.
    module(L)[class_<CButtonListener>("ButtonListener"),
              class_<CListboxListener>("ListboxListener"),
              class_<CScreenEx, bases<CScreenEntity, CButtonListener, CListboxListener>>("CScreenEx")
                  .def("GetTimer", &LuaMemberHandle<&CScreenEx::GetTimer>::Call)
                  .def("Finish", &CScreenEx::Finish)
                  .def("AttachElement", &AttachScreenElement),
              def("CreateScreen", &CreateScreenHandle)];
}

}  // namespace OstrinEngine
