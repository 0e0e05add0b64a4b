#include "scene/particles/ParticleSystemInfo.h"

#include "core/gfx/Animation.h"

namespace OstrinEngine {

qimParticleSystemInfo::qimParticleSystemInfo(const qimParticleSystemInfo& other)
    : qimParticleParameters(other), CWeakTarget(other) {
    SetParticle(other.gParticle);
}

qimParticleSystemInfo& qimParticleSystemInfo::operator=(const qimParticleSystemInfo& other) {
    if (this == &other) return *this;
    static_cast<qimParticleParameters&>(*this) = other;
    SetParticle(other.gParticle);
    return *this;
}

qimParticleSystemInfo::~qimParticleSystemInfo() { delete gParticle; }

void qimParticleSystemInfo::SetParticle(const ostAnimation* animation) {
    ostAnimation* copy = animation ? new ostAnimation(*animation) : nullptr;
    delete gParticle;
    gParticle = copy;
}

}  // namespace OstrinEngine
