#pragma once
// A particle system read from a particle file, drawing with a declared Sprite. Made by the
// registered particle factory (see ResParticleFactory.h); none without one.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostBasicParticleSystem;

class RParticle : public ResDesc {
public:
    RParticle() : ResDesc(RES_PARTICLE) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { system_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(system_); }
    ResDesc* Clone() const override { return new RParticle(*this); }
    ostBasicParticleSystem* System() const { return system_.Get(); }

    std::string fileName;
    std::string spriteName;

private:
    RParticle(const RParticle&) = default;

    struct Release {
        void operator()(ostBasicParticleSystem* object) const;
    };
    ResOwned<ostBasicParticleSystem*, Release> system_;
};

}  // namespace OstrinEngine
