/*
 * Wraps a music track that the audio manager finds by name at construction; each call goes to the
 * track through a weak handle. Once the manager removes the track, the calls do nothing and the
 * queries return their defaults. Each play or stop first sets the track's fading flag, so the fade
 * choice holds until the next play or stop.
 */
#include "media/MusicEntity.h"

#include "media/AudioManager.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

CMusicEntity::CMusicEntity(const std::string& name) : name_(name) {
    SetVisible(false);
    CAudioManager* manager = CAudioManager::Current();
    // With an empty name or no current manager the handle stays null.
    if (!name_.empty() && manager) track_ = manager->FindMusic(name_);
}

CMusicEntity::~CMusicEntity() {
    CMusicTrack* track = track_.Get();
    if (!track) return;
    // With fading off, the track's Stop pauses at once instead of only starting a fade-out that
    // later updates would have to finish.
    track->SetFading(false);
    track->Stop();
}

void CMusicEntity::PlayMusic(bool fade) {
    CMusicTrack* track = track_.Get();
    if (!track) return;
    track->SetFading(fade);
    track->PlayWithoutCallback();
}

void CMusicEntity::PlayMusic(bool fade, const CMusicTrack::Callback& callback) {
    CMusicTrack* track = track_.Get();
    if (!track) return;
    track->SetFading(fade);
    track->Play(callback);
}

void CMusicEntity::StopMusic(bool fade) {
    CMusicTrack* track = track_.Get();
    if (!track) return;
    track->SetFading(fade);
    track->Stop();
}

void CMusicEntity::PauseMusic() {
    if (CMusicTrack* track = track_.Get()) track->Pause();
}

void CMusicEntity::SetVolume(float volume) {
    if (CMusicTrack* track = track_.Get()) track->SetVolume(volume);
}

void CMusicEntity::SetFadingRate(float rate) {
    if (CMusicTrack* track = track_.Get()) track->SetFadingRate(rate);
}

float CMusicEntity::GetFadingRate() const {
    const CMusicTrack* track = track_.Get();
    // 1.0 is a track's own default rate.
    return track ? track->GetFadingRate() : 1.0f;
}

bool CMusicEntity::IsFading() const {
    const CMusicTrack* track = track_.Get();
    return track && track->IsFading();
}

bool CMusicEntity::IsPlaying() const {
    const CMusicTrack* track = track_.Get();
    return track && track->IsPlaying();
}

// The entity is enqueued with the entity manager before OnRegister runs on it.
CMusicEntity* CreateMusicEntity(const std::string& name) {
    auto* entity = new CMusicEntity(name);
    CEntityManager::Enqueue(entity);
    entity->OnRegister();
    return entity;
}

}  // namespace OstrinEngine
