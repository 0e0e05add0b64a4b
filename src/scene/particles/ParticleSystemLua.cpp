// The Lua classes "sysPar", "qimParticleSystemInfo" and "qimParticleSystem". Graphs can be
// copied whole from one block to another but not read point by point; systems come from the
// engine, never from a script's constructor.
#include "util/LuaBinding.h"

#include "core/gfx/Animation.h"
#include "core/gfx/Rect.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {

namespace {

ostAnimation* GetParticle(const qimParticleSystemInfo& info) { return info.gParticle; }
// A script hands a picture over by copy: the block never owns what someone else owns.
void SetParticle(qimParticleSystemInfo& info, ostAnimation* animation) { info.SetParticle(animation); }

}  // namespace

void RegisterParticleSystemLua(lua_State* L) {
    using namespace luabind;
    using Info = qimParticleSystemInfo;
    module(L)[class_<sysPar>("sysPar"),
              class_<Info>("qimParticleSystemInfo")
                  .property("gParticle", &GetParticle, &SetParticle)
                  .def_readwrite("gFrame", &Info::gFrame)
                  .def_readwrite("gBlendmode", &Info::gBlendmode)
                  .def_readwrite("pLifeMin", &Info::pLifeMin)
                  .def_readwrite("pLifeMax", &Info::pLifeMax)
                  .def_readwrite("pUnlimited", &Info::pUnlimited)
                  .def_readwrite("pAddSpeed", &Info::pAddSpeed)
                  .def_readwrite("pGravityMin", &Info::pGravityMin)
                  .def_readwrite("pGravityMax", &Info::pGravityMax)
                  .def_readwrite("pAddGravity", &Info::pAddGravity)
                  .def_readwrite("pRadialAccelMin", &Info::pRadialAccelMin)
                  .def_readwrite("pRadialAccelMax", &Info::pRadialAccelMax)
                  .def_readwrite("pAddRadialAccel", &Info::pAddRadialAccel)
                  .def_readwrite("pTangentialAccelMin", &Info::pTangentialAccelMin)
                  .def_readwrite("pTangentialAccelMax", &Info::pTangentialAccelMax)
                  .def_readwrite("pAddTangentialAccel", &Info::pAddTangentialAccel)
                  .def_readwrite("pSize", &Info::pSize)
                  .def_readwrite("pSizeVar", &Info::pSizeVar)
                  .def_readwrite("pSizeProportion", &Info::pSizeProportion)
                  .def_readwrite("pSpin", &Info::pSpin)
                  .def_readwrite("pSpinVar", &Info::pSpinVar)
                  .def_readwrite("pColor", &Info::pColor)
                  .def_readwrite("pAlpha", &Info::pAlpha)
                  .def_readwrite("pFPS", &Info::pFPS)
                  .def_readwrite("eEmission", &Info::eEmission)
                  .def_readwrite("eLifetime", &Info::eLifetime)
                  .def_readwrite("eContinuous", &Info::eContinuous)
                  .def_readwrite("ePartLimit", &Info::ePartLimit)
                  .def_readwrite("eDirDiscretization", &Info::eDirDiscretization)
                  .def_readwrite("eDirection", &Info::eDirection)
                  .def_readwrite("eSpread", &Info::eSpread)
                  .def_readwrite("eSpeedMin", &Info::eSpeedMin)
                  .def_readwrite("eSpeedMax", &Info::eSpeedMax)
                  .def_readwrite("eEmitterType", &Info::eEmitterType)
                  .def_readwrite("eEmitterW", &Info::eEmitterW)
                  .def_readwrite("eEmitterH", &Info::eEmitterH)
                  .def_readwrite("eEmitterAng", &Info::eEmitterAng)
                  .def_readwrite("eMoveType", &Info::eMoveType)
                  .def_readwrite("eMoveSize1", &Info::eMoveSize1)
                  .def_readwrite("eMoveSize2", &Info::eMoveSize2)
                  .def_readwrite("eMoveAngle", &Info::eMoveAngle)
                  .def_readwrite("eMoveSpeed", &Info::eMoveSpeed),
              class_<qimParticleSystem>("qimParticleSystem")
                  .def_readwrite("info", &qimParticleSystem::info)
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
                  .def("GetBoundingBox", &qimParticleSystem::GetBoundingBox)
                  .def("GetScale", &qimParticleSystem::GetScale)];
}

}  // namespace OstrinEngine
