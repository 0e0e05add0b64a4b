// The Lua class "ParticleSystemEntity" and the global "CreateParticleSystemEntity" (ownership:
// see EntityLua.cpp). An entity a script constructs holds no system; the entity manager owns it
// all the same and deletes it when destroyed or at teardown.
#include <luabind/luabind.hpp>

#include <string>

#include "scene/EntityLuaGuard.h"
#include "scene/ParticleSystemEntity.h"
#include "scene/particles/ParticleSystem.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Nil, with a log line, when the animation resource does not exist or the file is damaged.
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
                  .def("GetParticleSystem", &LuaEntityMethod<&Entity::GetParticleSystem>::Call)
                  .def("SetGeneration", &LuaEntityMethod<&Entity::SetGeneration>::Call)
                  .def("AffectedByParentAngle", &LuaEntityMethod<&Entity::AffectedByParentAngle>::Call)
                  .def("AffectedByParentScale", &LuaEntityMethod<&Entity::AffectedByParentScale>::Call)
                  .def("AffectedByParentOpacity", &LuaEntityMethod<&Entity::AffectedByParentOpacity>::Call),
              def("CreateParticleSystemEntity", &CreateParticleSystemEntity)];
}

}  // namespace OstrinEngine
