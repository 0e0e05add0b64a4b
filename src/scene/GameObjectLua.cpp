// The Lua class "CGameObject" and the global "IsIntersect" (ownership: see EntityLua.cpp).
//
// A script's constructor makes an object with a copy of the script's animation; the entity
// manager owns the object, the script holds a handle. The animation that "GetAnimation" answers
// is the object's own, reached through a weak handle: "SetAnimation" replaces it.
#include <luabind/luabind.hpp>

#include <string>
#include <vector>

#include "scene/GameObject.h"
#include "scene/ParticleSystemEntity.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CParticleSystemEntity> AddParticleSystem(CGameObject& self, const std::string& fileName,
                                                       const std::string& animationName, bool spread) {
    return self.AddParticleSystem(fileName, animationName, spread);
}

CEntityHandle<CParticleSystemEntity> GetParticleSystem(CGameObject& self, int index) {
    return self.GetParticleSystem(index);
}

bool IsIntersectLua(const CGameObject* a, const CGameObject* b, int threshold) { return IsIntersect(a, b, threshold); }

}  // namespace

void RegisterGameObjectLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CGameObject, CRenderedEntity, CEntityHandle<CGameObject>>("CGameObject")
                  .def(constructor<const std::string&, const CAnimation&, float, float, float, float, float, float>())
                  .def("GetAnimation", &LuaMemberHandle<&CGameObject::GetAnimation>::Call)
                  .def("SetAnimation", &CGameObject::SetAnimation)
                  .def("AddParticleSystem", &AddParticleSystem)
                  .def("HasParticleSystem", &CGameObject::HasParticleSystem)
                  .def("GetParticleSystem", &GetParticleSystem)
                  .def("DeleteParticleSystem", &CGameObject::DeleteParticleSystem)
                  .def("ResetParticleSystem", &CGameObject::ResetParticleSystem)
                  .def("GetChildren", &CGameObject::GetChildren),
              def("IsIntersect", &IsIntersectLua)];
}

}  // namespace OstrinEngine
