#include "core/res/RParticle.h"

#include "core/res/ResParticleFactory.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

bool RParticle::Get(ostResourceManager* manager) {
    ResParticleFactory* factory = ostResourceManager::GetParticleFactory();
    if (!system_ && factory) {
        ostSprite* sprite = manager ? manager->GetSprite(spriteName) : nullptr;
        system_.Reset(factory->Create(fileName, sprite));
    }
    return IsCreated();
}

void RParticle::Release::operator()(ostBasicParticleSystem* system) const {
    // Without a factory the scene that made the system is gone, and the system with it.
    if (ResParticleFactory* factory = ostResourceManager::GetParticleFactory()) factory->Destroy(system);
}

}  // namespace OstrinEngine
