// The Lua classes "sysPar", "qimParticleSystemInfo" and "qimParticleSystem". Graphs can be
// copied whole from one block to another but not read point by point; systems come from the
// engine, never from a script's constructor.
#include "util/LuaBinding.h"

#include "core/gfx/Animation.h"
#include "core/gfx/Rect.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {

namespace {

using Info = qimParticleSystemInfo;

// What reaches Lua of a system and of its parameters are weak handles: an entity owns the system
// and may delete it (a game object deletes a finished one by itself). Graphs and pictures are
// copied in and out, never lent.
CWeakHandle<Info> GetInfo(qimParticleSystem& system) { return &system.info; }
void SetInfo(qimParticleSystem& system, const Info& info) { system.info = info; }

CWeakHandle<ostAnimation> GetParticle(Info& info) { return info.gParticle.get(); }
// A script hands a picture over by copy: the block never owns what someone else owns.
void SetParticle(Info& info, ostAnimation* animation) { info.SetParticle(animation); }

template <sysPar qimParticleParameters::*Field>
struct Graph {
    static sysPar Get(const Info& info) { return info.*Field; }
    static void Set(Info& info, const sysPar& graph) { info.*Field = graph; }
};

// The rectangle passed is filled in and answered as a copy (nil for nil): it may be a temporary
// of the script's, which Lua collects while the answer lives on.
luabind::object GetBoundingBox(const qimParticleSystem& system, ostRect* rect, lua_State* L) {
    if (!system.GetBoundingBox(rect)) return luabind::object();
    return luabind::object(L, *rect);
}

}  // namespace

void RegisterParticleSystemLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<sysPar>("sysPar"),
              class_<Info>("qimParticleSystemInfo")
                  .property("gParticle", &GetParticle, &SetParticle)
                  .def_readwrite("gFrame", &Info::gFrame)
                  .def_readwrite("gBlendmode", &Info::gBlendmode)
                  .property("pLifeMin", &Graph<&Info::pLifeMin>::Get, &Graph<&Info::pLifeMin>::Set)
                  .property("pLifeMax", &Graph<&Info::pLifeMax>::Get, &Graph<&Info::pLifeMax>::Set)
                  .def_readwrite("pUnlimited", &Info::pUnlimited)
                  .property("pAddSpeed", &Graph<&Info::pAddSpeed>::Get, &Graph<&Info::pAddSpeed>::Set)
                  .property("pGravityMin", &Graph<&Info::pGravityMin>::Get, &Graph<&Info::pGravityMin>::Set)
                  .property("pGravityMax", &Graph<&Info::pGravityMax>::Get, &Graph<&Info::pGravityMax>::Set)
                  .property("pAddGravity", &Graph<&Info::pAddGravity>::Get, &Graph<&Info::pAddGravity>::Set)
                  .property("pRadialAccelMin", &Graph<&Info::pRadialAccelMin>::Get, &Graph<&Info::pRadialAccelMin>::Set)
                  .property("pRadialAccelMax", &Graph<&Info::pRadialAccelMax>::Get, &Graph<&Info::pRadialAccelMax>::Set)
                  .property("pAddRadialAccel", &Graph<&Info::pAddRadialAccel>::Get, &Graph<&Info::pAddRadialAccel>::Set)
                  .property("pTangentialAccelMin", &Graph<&Info::pTangentialAccelMin>::Get, &Graph<&Info::pTangentialAccelMin>::Set)
                  .property("pTangentialAccelMax", &Graph<&Info::pTangentialAccelMax>::Get, &Graph<&Info::pTangentialAccelMax>::Set)
                  .property("pAddTangentialAccel", &Graph<&Info::pAddTangentialAccel>::Get, &Graph<&Info::pAddTangentialAccel>::Set)
                  .property("pSize", &Graph<&Info::pSize>::Get, &Graph<&Info::pSize>::Set)
                  .property("pSizeVar", &Graph<&Info::pSizeVar>::Get, &Graph<&Info::pSizeVar>::Set)
                  .property("pSizeProportion", &Graph<&Info::pSizeProportion>::Get, &Graph<&Info::pSizeProportion>::Set)
                  .property("pSpin", &Graph<&Info::pSpin>::Get, &Graph<&Info::pSpin>::Set)
                  .property("pSpinVar", &Graph<&Info::pSpinVar>::Get, &Graph<&Info::pSpinVar>::Set)
                  .def_readwrite("pColor", &Info::pColor)
                  .property("pAlpha", &Graph<&Info::pAlpha>::Get, &Graph<&Info::pAlpha>::Set)
                  .property("pFPS", &Graph<&Info::pFPS>::Get, &Graph<&Info::pFPS>::Set)
                  .property("eEmission", &Graph<&Info::eEmission>::Get, &Graph<&Info::eEmission>::Set)
                  .def_readwrite("eLifetime", &Info::eLifetime)
                  .def_readwrite("eContinuous", &Info::eContinuous)
                  .def_readwrite("ePartLimit", &Info::ePartLimit)
                  .def_readwrite("eDirDiscretization", &Info::eDirDiscretization)
                  .property("eDirection", &Graph<&Info::eDirection>::Get, &Graph<&Info::eDirection>::Set)
                  .property("eSpread", &Graph<&Info::eSpread>::Get, &Graph<&Info::eSpread>::Set)
                  .property("eSpeedMin", &Graph<&Info::eSpeedMin>::Get, &Graph<&Info::eSpeedMin>::Set)
                  .property("eSpeedMax", &Graph<&Info::eSpeedMax>::Get, &Graph<&Info::eSpeedMax>::Set)
                  .def_readwrite("eEmitterType", &Info::eEmitterType)
                  .property("eEmitterW", &Graph<&Info::eEmitterW>::Get, &Graph<&Info::eEmitterW>::Set)
                  .property("eEmitterH", &Graph<&Info::eEmitterH>::Get, &Graph<&Info::eEmitterH>::Set)
                  .property("eEmitterAng", &Graph<&Info::eEmitterAng>::Get, &Graph<&Info::eEmitterAng>::Set)
                  .def_readwrite("eMoveType", &Info::eMoveType)
                  .property("eMoveSize1", &Graph<&Info::eMoveSize1>::Get, &Graph<&Info::eMoveSize1>::Set)
                  .property("eMoveSize2", &Graph<&Info::eMoveSize2>::Get, &Graph<&Info::eMoveSize2>::Set)
                  .property("eMoveAngle", &Graph<&Info::eMoveAngle>::Get, &Graph<&Info::eMoveAngle>::Set)
                  .property("eMoveSpeed", &Graph<&Info::eMoveSpeed>::Get, &Graph<&Info::eMoveSpeed>::Set),
              class_<qimParticleSystem>("qimParticleSystem")
                  .property("info", &GetInfo, &SetInfo)
                  .def("Fire", &qimParticleSystem::Fire)
                  .def("FireAt", &qimParticleSystem::FireAt)
                  .def("Stop", &qimParticleSystem::Stop)
                  .def("MoveTo", &qimParticleSystem::MoveTo)
                  .def("SetScale", &qimParticleSystem::SetScale)
                  .def("Transpose", &qimParticleSystem::Transpose)
                  .def("TrackBoundingBox", &qimParticleSystem::TrackBoundingBox)
                  .def("GetParticlesAlive", &qimParticleSystem::GetParticlesAlive)
                  .def("GetAge", &qimParticleSystem::GetAge)
                  .def("GetGraphTime", &qimParticleSystem::GetGraphTime)
                  .def("GetPosition", &qimParticleSystem::GetPosition)
                  .def("GetTransposition", &qimParticleSystem::GetTransposition)
                  .def("GetBoundingBox", &GetBoundingBox)
                  .def("GetScale", &qimParticleSystem::GetScale)];
}

}  // namespace OstrinEngine
