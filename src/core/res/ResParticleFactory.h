#pragma once
// How declared particle systems get made. The core's particle system comes with the scene; until
// it registers a factory (ostResourceManager::SetParticleFactory), Particle resources keep their
// parameters and Get answers 0.
#include <string>

namespace OstrinEngine {

class ostBasicParticleSystem;
class ostSprite;

class ResParticleFactory {
public:
    virtual ~ResParticleFactory() = default;

    // A system read from the particle file, drawing with the sprite (null when the declaration
    // names no declared Sprite); null when the file cannot be read.
    virtual ostBasicParticleSystem* Create(const std::string& fileName, ostSprite* sprite) = 0;
    virtual void Destroy(ostBasicParticleSystem* system) = 0;
};

}  // namespace OstrinEngine
