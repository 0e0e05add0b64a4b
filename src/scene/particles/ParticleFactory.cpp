/*
 * Builds particle systems from a file and sprite through one shared factory object; a system that
 * fails to load is deleted, and the caller gets null.
 */
#include "scene/particles/ParticleFactory.h"

#include "scene/particles/BasicParticleSystem.h"

namespace OstrinEngine {

CParticleFactory& CParticleFactory::Instance() {
    static CParticleFactory factory;
    return factory;
}

ostBasicParticleSystem* CParticleFactory::Create(const std::string& fileName, ostSprite* sprite) {
    auto* system = new ostBasicParticleSystem(fileName, sprite);
    if (system->IsLoaded()) return system;
    delete system;
    return nullptr;
}

void CParticleFactory::Destroy(ostBasicParticleSystem* system) { delete system; }

}  // namespace OstrinEngine
