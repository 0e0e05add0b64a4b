// The Lua class "CEntity".
//
// Ownership between Lua and the engine: the entity manager owns every entity, whoever made it,
// except where Lua is the owner (text entities and effectors a script constructs). Scripts hold
// entities through handles (CEntityHandle), so an entity the manager deleted leaves the script a
// dead handle, which the binding library refuses (util/LuaBinding.h): bindings return
// CEntityHandle<T>, never T*.
#include <luabind/luabind.hpp>

#include "scene/Entity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {
// Lua receives the parent as a CEntityHandle instead of the raw pointer that GetParent returns.
// Once the manager deletes the parent, a script that kept it is left with a dead handle, which the
// binding library refuses, and not a dangling pointer.
CEntityHandle<CEntity> GetParentHandle(const CEntity& self) { return self.GetParent(); }
}  // namespace

// Registers the Lua class CEntity on L in two steps. First comes the luabind class with its
// methods. Then come direct calls for the setters that scripts use every frame, each installed
// under the same name as its def entry.
void RegisterEntityLua(lua_State* L) {
    using namespace luabind;
    // Each entry binds a Lua method to the CEntity member of the same name, except GetParent.
    // GetParent maps to the free wrapper above, which takes the entity as self and returns a
    // handle.
    module(L)[class_<CEntity>("CEntity")
                  .def("SetX", &CEntity::SetX)
                  .def("SetY", &CEntity::SetY)
                  .def("SetXY", &CEntity::SetXY)
                  .def("SetScrXY", &CEntity::SetScrXY)
                  .def("SetScrX", &CEntity::SetScrX)
                  .def("SetScrY", &CEntity::SetScrY)
                  .def("SetScale", &CEntity::SetScale)
                  .def("GetScale", &CEntity::GetScale)
                  .def("GetScaleX", &CEntity::GetScaleX)
                  .def("GetScaleY", &CEntity::GetScaleY)
                  .def("SetScaleX", &CEntity::SetScaleX)
                  .def("SetScaleY", &CEntity::SetScaleY)
                  .def("GetScrScaleX", &CEntity::GetScrScaleX)
                  .def("GetScrScaleY", &CEntity::GetScrScaleY)
                  .def("SetScrScaleX", &CEntity::SetScrScaleX)
                  .def("SetScrScaleY", &CEntity::SetScrScaleY)
                  .def("GetX", &CEntity::GetX)
                  .def("GetY", &CEntity::GetY)
                  .def("GetScrX", &CEntity::GetScrX)
                  .def("GetScrY", &CEntity::GetScrY)
                  .def("SetAngle", &CEntity::SetAngle)
                  .def("SetScrAngle", &CEntity::SetScrAngle)
                  .def("GetAngle", &CEntity::GetAngle)
                  .def("GetScrAngle", &CEntity::GetScrAngle)
                  .def("IsVisible", &CEntity::IsVisible)
                  .def("SetVisible", &CEntity::SetVisible)
                  .def("SetActive", &CEntity::SetActive)
                  .def("Show", &CEntity::Show)
                  .def("Hide", &CEntity::Hide)
                  .def("IsHidden", &CEntity::IsHidden)
                  .def("SetOpacity", &CEntity::SetOpacity)
                  .def("GetOpacity", &CEntity::GetOpacity)
                  .def("GetScrOpacity", &CEntity::GetScrOpacity)
                  .def("GetZ", &CEntity::GetZ)
                  .def("SetZ", &CEntity::SetZ)
                  .def("GetScrZ", &CEntity::GetScrZ)
                  .def("SetScrZ", &CEntity::SetScrZ)
                  .def("AttachTo", &CEntity::AttachTo)
                  .def("Detach", &CEntity::Detach)
                  .def("HasChilds", &CEntity::HasChilds)
                  .def("Go", &CEntity::Go)
                  .def("Stop", &CEntity::Stop)
                  .def("IsPaused", &CEntity::IsPaused)
                  .def("IsActive", &CEntity::IsActive)
                  .def("SetLayer", &CEntity::SetLayer)
                  .def("GetLayer", &CEntity::GetLayer)
                  .def("SetName", &CEntity::SetName)
                  .def("GetName", &CEntity::GetName)
                  .def("Destroy", &CEntity::Destroy)
                  .def("DestroyChildren", &CEntity::DestroyChildren)
                  .def("DestroyEffectors", &CEntity::DestroyEffectors)
                  .def("GetParent", &GetParentHandle)
                  .def("SetRespondable", &CEntity::SetRespondable)
                  .def("IsRespondable", &CEntity::IsRespondable)
                  .def("IsOwnRespondable", &CEntity::IsOwnRespondable)
                  .def("SetRespondableParent", &CEntity::SetRespondableParent)
                  .def("GetRespondableParent", &CEntity::GetRespondableParent)
                  .def("SetConsiderParentOpacity", &CEntity::SetConsiderParentOpacity)];
    // What scripts call on every object every frame, before the derived classes copy it.
    LuaDirectCall<CEntity, &CEntity::SetX>::Install(L, "SetX");
    LuaDirectCall<CEntity, &CEntity::SetY>::Install(L, "SetY");
    // SetXY sets both coordinates in one call, so a script that moves an entity along both axes
    // makes one call instead of two.
    LuaDirectCall<CEntity, &CEntity::SetXY>::Install(L, "SetXY");
    // SetScrX reads the current screen Y from the kept screen values and passes both to SetScrXY,
    // which stores the local position that puts the entity there. For example, SetScrX(10) on an
    // entity at screen (4, 7) asks for SetScrXY(10, 7); SetScrY does the same with X.
    LuaDirectCall<CEntity, &CEntity::SetScrX>::Install(L, "SetScrX");
    LuaDirectCall<CEntity, &CEntity::SetScrY>::Install(L, "SetScrY");
    LuaDirectCall<CEntity, &CEntity::SetScrXY>::Install(L, "SetScrXY");
    LuaDirectCall<CEntity, &CEntity::SetAngle>::Install(L, "SetAngle");
    LuaDirectCall<CEntity, &CEntity::SetScrAngle>::Install(L, "SetScrAngle");
    // GetScale, bound above, answers the larger of the two scales, X on a tie, so after
    // SetScaleX(2) and SetScaleY(3) it gives 3.
    LuaDirectCall<CEntity, &CEntity::SetScale>::Install(L, "SetScale");
    LuaDirectCall<CEntity, &CEntity::SetScaleX>::Install(L, "SetScaleX");
    LuaDirectCall<CEntity, &CEntity::SetScaleY>::Install(L, "SetScaleY");
    // SetOpacity keeps the value within [0, 1], so a script that passes 1.5 stores 1 and one that
    // passes -0.2 stores 0.
    LuaDirectCall<CEntity, &CEntity::SetOpacity>::Install(L, "SetOpacity");
}

}  // namespace OstrinEngine
