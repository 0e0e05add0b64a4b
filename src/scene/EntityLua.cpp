// The Lua class "CEntity".
//
// Ownership between Lua and the engine: the entity manager owns every entity, whoever made it;
// Lua never does. Scripts hold entities through handles (CEntityHandle), so nothing that Lua
// collects deletes an entity, and an entity the manager deleted leaves the script a dead handle:
// methods called on it log a warning and do nothing, and it converts to nil where an entity is
// passed. Bindings therefore return CEntityHandle<T> and bind methods through LuaEntityMethod.
#include <luabind/luabind.hpp>

#include "scene/Entity.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

void WarnDeadEntityCall() { CLog::Instance()->Warning("A script called a method of an entity that no longer exists."); }

namespace {
CEntityHandle<CEntity> GetParentHandle(const CEntity* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetParent();
}
}  // namespace

void RegisterEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CEntity>("CEntity")
                  .def("SetX", &LuaEntityMethod<&CEntity::SetX>::Call)
                  .def("SetY", &LuaEntityMethod<&CEntity::SetY>::Call)
                  .def("SetXY", &LuaEntityMethod<&CEntity::SetXY>::Call)
                  .def("SetScrXY", &LuaEntityMethod<&CEntity::SetScrXY>::Call)
                  .def("SetScrX", &LuaEntityMethod<&CEntity::SetScrX>::Call)
                  .def("SetScrY", &LuaEntityMethod<&CEntity::SetScrY>::Call)
                  .def("SetScale", &LuaEntityMethod<&CEntity::SetScale>::Call)
                  .def("GetScale", &LuaEntityMethod<&CEntity::GetScale>::Call)
                  .def("GetScaleX", &LuaEntityMethod<&CEntity::GetScaleX>::Call)
                  .def("GetScaleY", &LuaEntityMethod<&CEntity::GetScaleY>::Call)
                  .def("SetScaleX", &LuaEntityMethod<&CEntity::SetScaleX>::Call)
                  .def("SetScaleY", &LuaEntityMethod<&CEntity::SetScaleY>::Call)
                  .def("GetScrScaleX", &LuaEntityMethod<&CEntity::GetScrScaleX>::Call)
                  .def("GetScrScaleY", &LuaEntityMethod<&CEntity::GetScrScaleY>::Call)
                  .def("SetScrScaleX", &LuaEntityMethod<&CEntity::SetScrScaleX>::Call)
                  .def("SetScrScaleY", &LuaEntityMethod<&CEntity::SetScrScaleY>::Call)
                  .def("GetX", &LuaEntityMethod<&CEntity::GetX>::Call)
                  .def("GetY", &LuaEntityMethod<&CEntity::GetY>::Call)
                  .def("GetScrX", &LuaEntityMethod<&CEntity::GetScrX>::Call)
                  .def("GetScrY", &LuaEntityMethod<&CEntity::GetScrY>::Call)
                  .def("SetAngle", &LuaEntityMethod<&CEntity::SetAngle>::Call)
                  .def("SetScrAngle", &LuaEntityMethod<&CEntity::SetScrAngle>::Call)
                  .def("GetAngle", &LuaEntityMethod<&CEntity::GetAngle>::Call)
                  .def("GetScrAngle", &LuaEntityMethod<&CEntity::GetScrAngle>::Call)
                  .def("IsVisible", &LuaEntityMethod<&CEntity::IsVisible>::Call)
                  .def("SetVisible", &LuaEntityMethod<&CEntity::SetVisible>::Call)
                  .def("SetActive", &LuaEntityMethod<&CEntity::SetActive>::Call)
                  .def("Show", &LuaEntityMethod<&CEntity::Show>::Call)
                  .def("Hide", &LuaEntityMethod<&CEntity::Hide>::Call)
                  .def("IsHidden", &LuaEntityMethod<&CEntity::IsHidden>::Call)
                  .def("SetOpacity", &LuaEntityMethod<&CEntity::SetOpacity>::Call)
                  .def("GetOpacity", &LuaEntityMethod<&CEntity::GetOpacity>::Call)
                  .def("GetScrOpacity", &LuaEntityMethod<&CEntity::GetScrOpacity>::Call)
                  .def("GetZ", &LuaEntityMethod<&CEntity::GetZ>::Call)
                  .def("SetZ", &LuaEntityMethod<&CEntity::SetZ>::Call)
                  .def("GetScrZ", &LuaEntityMethod<&CEntity::GetScrZ>::Call)
                  .def("SetScrZ", &LuaEntityMethod<&CEntity::SetScrZ>::Call)
                  .def("AttachTo", &LuaEntityMethod<&CEntity::AttachTo>::Call)
                  .def("Detach", &LuaEntityMethod<&CEntity::Detach>::Call)
                  .def("HasChilds", &LuaEntityMethod<&CEntity::HasChilds>::Call)
                  .def("Go", &LuaEntityMethod<&CEntity::Go>::Call)
                  .def("Stop", &LuaEntityMethod<&CEntity::Stop>::Call)
                  .def("IsPaused", &LuaEntityMethod<&CEntity::IsPaused>::Call)
                  .def("IsActive", &LuaEntityMethod<&CEntity::IsActive>::Call)
                  .def("SetLayer", &LuaEntityMethod<&CEntity::SetLayer>::Call)
                  .def("GetLayer", &LuaEntityMethod<&CEntity::GetLayer>::Call)
                  .def("SetName", &LuaEntityMethod<&CEntity::SetName>::Call)
                  .def("GetName", &LuaEntityMethod<&CEntity::GetName>::Call)
                  .def("Destroy", &LuaEntityMethod<&CEntity::Destroy>::Call)
                  .def("DestroyChildren", &LuaEntityMethod<&CEntity::DestroyChildren>::Call)
                  .def("DestroyEffectors", &LuaEntityMethod<&CEntity::DestroyEffectors>::Call)
                  .def("GetParent", &GetParentHandle)
                  .def("SetRespondable", &LuaEntityMethod<&CEntity::SetRespondable>::Call)
                  .def("IsRespondable", &LuaEntityMethod<&CEntity::IsRespondable>::Call)
                  .def("IsOwnRespondable", &LuaEntityMethod<&CEntity::IsOwnRespondable>::Call)
                  .def("SetRespondableParent", &LuaEntityMethod<&CEntity::SetRespondableParent>::Call)
                  .def("GetRespondableParent", &LuaEntityMethod<&CEntity::GetRespondableParent>::Call)
                  .def("SetConsiderParentOpacity", &LuaEntityMethod<&CEntity::SetConsiderParentOpacity>::Call)];
}

}  // namespace OstrinEngine
