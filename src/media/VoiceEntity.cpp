#include "media/VoiceEntity.h"

#include "media/AudioManager.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

CVoiceEntity::CVoiceEntity(const std::string& name) : CSoundEntity(name, NoLookup{}) {
    CAudioManager* manager = CAudioManager::Current();
    if (name.empty() || !manager) return;
    CVoiceTrack* track = manager->FindVoice(name);
    track_ = track;
    manager->AddVoiceRef(name);
    // The entity's volume alone; the voice volume enters when the track applies it.
    if (track) track->SetVolume(1.0f);
}

CVoiceEntity::~CVoiceEntity() {
    CSoundTrack* track = track_.Get();
    CAudioManager* manager = CAudioManager::Current();
    if (track && manager) {
        track->Stop();
        manager->ReleaseVoice(GetTrackName());
    }
    // The sound entity's part then finds no track and releases nothing.
    track_.Reset();
}

float CVoiceEntity::CategoryVolume() const {
    const CAudioManager* manager = CAudioManager::Current();
    return manager ? manager->GetVoiceVolume() : 0.0f;
}

CVoiceEntity* CreateVoiceEntity(const std::string& name) {
    auto* entity = new CVoiceEntity(name);
    CEntityManager::Enqueue(entity);
    entity->OnRegister();
    return entity;
}

}  // namespace OstrinEngine
