/*
 * Copy and assignment duplicate the parameters and give this block its own clone of the other's
 * animation through SetParticle, or none when the other has none.
 */
#include "scene/particles/ParticleSystemInfo.h"

#include "core/gfx/Animation.h"

namespace OstrinEngine {

qimParticleSystemInfo::qimParticleSystemInfo(const qimParticleSystemInfo& other)
    : qimParticleParameters(other), CWeakTarget(other) {
    SetParticle(other.gParticle.get());
}

qimParticleSystemInfo& qimParticleSystemInfo::operator=(const qimParticleSystemInfo& other) {
    if (this == &other) return *this;
    // Only the parameter base is assigned; this object's CWeakTarget base is left as it was.
    static_cast<qimParticleParameters&>(*this) = other;
    SetParticle(other.gParticle.get());
    return *this;
}

qimParticleSystemInfo::qimParticleSystemInfo() = default;

// Here, where the animation is a complete type.
qimParticleSystemInfo::~qimParticleSystemInfo() = default;

void qimParticleSystemInfo::SetParticle(const ostAnimation* animation) {
    gParticle = animation ? std::make_unique<ostAnimation>(*animation) : nullptr;
}

}  // namespace OstrinEngine
