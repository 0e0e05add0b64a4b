#pragma once
// A particle system read from a particle file, drawing with a declared Sprite. Made by the
// registered particle factory (see ResParticleFactory.h); none without one.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RParticle : public ResDesc {
public:
    RParticle() : ResDesc(RES_PARTICLE) {}
    ~RParticle() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RParticle(*this); }

    std::string fileName;
    std::string spriteName;

private:
    RParticle(const RParticle&) = default;
};

}  // namespace OstrinEngine
