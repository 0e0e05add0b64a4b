#include "core/res/RParticle.h"

#include "core/res/ResParticleFactory.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {

RParticle::~RParticle() { Free(); }

uintptr_t RParticle::Get(ostResourceManager* manager) {
    ResParticleFactory* factory = ostResourceManager::GetParticleFactory();
    if (!handle && factory) {
        ostSprite* sprite = manager ? manager->GetSprite(spriteName) : nullptr;
        handle = reinterpret_cast<uintptr_t>(factory->Create(fileName, sprite));
    }
    return handle;
}

void RParticle::Free() {
    ResParticleFactory* factory = ostResourceManager::GetParticleFactory();
    if (handle && factory) factory->Destroy(reinterpret_cast<ostBasicParticleSystem*>(handle));
    handle = 0;
}

}  // namespace OstrinEngine
