/*
 * Drives a sound track that the audio manager finds by name. The entity holds the loop flag, its
 * own volume and two stop states, and a cyclic sound is replayed from the entity's Update instead
 * of by the track. stopped_ comes from the script's StopSound and PauseSound; pausedByStop_ comes
 * from a screen's Stop. While either is set, Update neither replays nor sends volume. Otherwise
 * each Update sends volume_ times the sound volume, so a category change reaches the track on its
 * next Update.
 */
#include "media/SoundEntity.h"

#include <algorithm>

#include "media/AudioManager.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

// Sets only the name and visibility; the delegating constructor decides about the lookup.
CSoundEntity::CSoundEntity(const std::string& name, NoLookup) : name_(name) { SetVisible(false); }

CSoundEntity::CSoundEntity(const std::string& name) : CSoundEntity(name, NoLookup{}) {
    CAudioManager* manager = CAudioManager::Current();
    if (name_.empty() || !manager) return;
    track_ = manager->FindSound(name_);
    // Adds one to the count of entities on the track, which the destructor lowers again through
    // ReleaseSound.
    manager->AddSoundRef(name_);
}

CSoundEntity::~CSoundEntity() {
    // A track the manager removed meanwhile is not released: its name may now be another's.
    CSoundTrack* track = track_.Get();
    CAudioManager* manager = CAudioManager::Current();
    // With no current manager, nothing is stopped or released.
    if (!track || !manager) return;
    track->Stop();
    manager->ReleaseSound(name_);
}

float CSoundEntity::CategoryVolume() const {
    const CAudioManager* manager = CAudioManager::Current();
    // Without a manager this returns 0, so the track is sent silence.
    return manager ? manager->GetSoundVolume() : 0.0f;
}

void CSoundEntity::SendVolume() {
    // For example, entity volume 0.5 and sound volume 0.8 send 0.4, which becomes 0.4 × 0.8 = 0.32
    // at the channel at full fade.
    if (CSoundTrack* track = track_.Get()) track->SetVolume(volume_ * CategoryVolume());
}

void CSoundEntity::Update(float) {
    CSoundTrack* track = track_.Get();
    if (!track || pausedByStop_ || stopped_) return;
    // Replays a cyclic sound once its channel has ended; the track itself is always played
    // non-cyclic.
    if (!track->IsPlaying() && cyclic_) track->Play(false);
    SendVolume();
}

void CSoundEntity::Stop() {
    CSoundTrack* track = track_.Get();
    // A sound that is not playing is left alone, so a later Go does not start it.
    if (!track || !track->IsPlaying()) return;
    track->PauseChannel();
    pausedByStop_ = true;
}

void CSoundEntity::Go() {
    // Only undoes a pause made by this entity's Stop, and not after a script stop in the meantime.
    if (!pausedByStop_ || stopped_) return;
    if (CSoundTrack* track = track_.Get()) track->Play(false);
    pausedByStop_ = false;
}

void CSoundEntity::SetVolume(float volume) {
    // The check uses the raw argument: the initial 1.0 passed again stays 1.0, while a repeated
    // out-of-range value is clamped again.
    if (volume == volume_) return;
    // For example, 0 becomes 0.001 and 1.5 becomes 0.999.
    volume_ = std::clamp(volume, 0.001f, 0.999f);
    SendVolume();
}

void CSoundEntity::PlaySound(bool cyclic) {
    CSoundTrack* track = track_.Get();
    if (!track) return;
    // The entity does the replaying, never the track.
    track->Play(false);
    stopped_ = false;
    cyclic_ = cyclic;
}

void CSoundEntity::StopSound() {
    CSoundTrack* track = track_.Get();
    if (!track) return;
    // The track's Stop may only start a fade-out; stopped_ keeps Update from replaying a cyclic
    // sound meanwhile.
    track->Stop();
    stopped_ = true;
}

void CSoundEntity::PauseSound() {
    CSoundTrack* track = track_.Get();
    if (!track) return;
    track->Pause();
    // Marked stopped like StopSound, so a cyclic sound is not replayed until the next PlaySound.
    stopped_ = true;
}

void CSoundEntity::SetFadeOnPlay(bool fade) {
    if (CSoundTrack* track = track_.Get()) track->SetFadeOnPlay(fade);
}

void CSoundEntity::SetFadeOnStop(bool fade) {
    if (CSoundTrack* track = track_.Get()) track->SetFadeOnStop(fade);
}

void CSoundEntity::SetFading(bool fading) {
    if (CSoundTrack* track = track_.Get()) track->SetFading(fading);
}

void CSoundEntity::SetStreamResetOnPlay(bool reset) {
    if (CSoundTrack* track = track_.Get()) track->SetStreamResetOnPlay(reset);
}

void CSoundEntity::SetFadingRate(float rate) {
    if (CSoundTrack* track = track_.Get()) track->SetFadingRate(rate);
}

bool CSoundEntity::IsFading() const {
    const CSoundTrack* track = track_.Get();
    return track && track->IsFading();
}

bool CSoundEntity::IsFadeOnPlay() const {
    const CSoundTrack* track = track_.Get();
    // Without a track these return true, the same as a track's defaults.
    return !track || track->GetFadeOnPlay();
}

bool CSoundEntity::IsFadeOnStop() const {
    const CSoundTrack* track = track_.Get();
    return !track || track->GetFadeOnStop();
}

float CSoundEntity::GetFadingRate() const {
    const CSoundTrack* track = track_.Get();
    // Without a track this returns 1.0, a track's default rate.
    return track ? track->GetFadingRate() : 1.0f;
}

float CSoundEntity::GetDuration() const {
    const CSoundTrack* track = track_.Get();
    return track ? track->GetDuration() : 0.0f;
}

float CSoundEntity::GetPosition() const {
    const CSoundTrack* track = track_.Get();
    return track ? track->GetPosition() : 0.0f;
}

void CSoundEntity::SetPosition(float seconds) {
    if (CSoundTrack* track = track_.Get()) track->SetPosition(seconds);
}

bool CSoundEntity::IsPlaying() const {
    const CSoundTrack* track = track_.Get();
    return track && track->IsPlaying();
}

CSoundEntity* CreateSoundEntity(const std::string& name) {
    auto* entity = new CSoundEntity(name);
    CEntityManager::Enqueue(entity);
    entity->OnRegister();
    return entity;
}

}  // namespace OstrinEngine
