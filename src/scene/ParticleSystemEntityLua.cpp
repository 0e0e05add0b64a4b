// The Lua class "ParticleSystemEntity" and the global "CreateParticleSystemEntity" (ownership:
// see EntityLua.cpp). An entity a script constructs holds no system; the entity manager owns it
// all the same and deletes it when destroyed or at teardown.
#include <luabind/luabind.hpp>

#include <string>

#include "scene/ParticleSystemEntity.h"
#include "scene/particles/ParticleSystem.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Nil, with a log line, when the animation resource does not exist.
CEntityHandle<CParticleSystemEntity> CreateParticleSystemEntity(const std::string& fileName,
                                                                const std::string& animationName) {
    return CParticleSystemEntity::Create(fileName, animationName);
}

}  // namespace

void RegisterParticleSystemEntityLua(lua_State* L) {
    using namespace luabind;
    using Entity = CParticleSystemEntity;
    module(L)[class_<Entity, CEntity, CEntityHandle<Entity>>("ParticleSystemEntity")
                  .def(constructor<>())
                  .def("GetParticleSystem", &LuaMemberHandle<&Entity::GetParticleSystem>::Call)
                  .def("SetGeneration", &Entity::SetGeneration)
                  .def("AffectedByParentAngle", &Entity::AffectedByParentAngle)
                  .def("AffectedByParentScale", &Entity::AffectedByParentScale)
                  .def("AffectedByParentOpacity", &Entity::AffectedByParentOpacity),
              def("CreateParticleSystemEntity", &CreateParticleSystemEntity)];
}

}  // namespace OstrinEngine
