/*
 * Enqueues itself in the entity manager, scales each update's dt by its speed, and can attach to
 * an entity looked up by full name.
 */
#include "scene/EffectorAutoRegister.h"

#include "scene/EntityManager.h"
#include "util/Log.h"

namespace OstrinEngine {

CAutoRegisterAnimationEffector::CAutoRegisterAnimationEffector() : CAnimationEffectorEx(NoHandOver{}) {
    CEntityManager::Enqueue(this);
}

// Speed 2 with dt 0.016 passes 0.032, so the delay and the keys both run twice as fast.
void CAutoRegisterAnimationEffector::Update(float dt) { CAnimationEffectorEx::Update(dt * speed_); }

void CAutoRegisterAnimationEffector::AttachTo(const std::string& fullName) {
    CEntityManager* manager = CEntityManager::Current();
    // With no current manager this gives the same warning as an unknown name.
    CEntity* entity = manager ? manager->FindEntityByName(fullName) : nullptr;
    if (!entity) {
        CLog::Instance().Warning("Attaching to a NULL object, name" + fullName);
        return;
    }
    CEntity::AttachTo(entity);
}

}  // namespace OstrinEngine
