#pragma once
// Makes the core's particle systems for "Particle" resources of resource scripts.
#include "core/res/ResParticleFactory.h"

namespace OstrinEngine {

class CParticleFactory : public ResParticleFactory {
public:
    // The process's one factory. It holds nothing, so it can stay registered until the
    // resource manager that calls it is gone.
    static CParticleFactory& Instance();

    // Null when the file is missing or damaged.
    ostBasicParticleSystem* Create(const std::string& fileName, ostSprite* sprite) override;
    void Destroy(ostBasicParticleSystem* system) override;
};

}  // namespace OstrinEngine
