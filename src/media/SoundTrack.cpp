/*
 * Plays a sound sample's channel, with an optional fade-in on play and fade-out on stop that
 * Update steps. A cyclic track restarts its channel from Update once it ends. Tracks with auto
 * release count the entities that use them through AddRef and Release.
 */
#include "media/SoundTrack.h"

#include "media/AudioManager.h"
#include "platform/Platform.h"

namespace OstrinEngine {

CSoundTrack::CSoundTrack(std::string name, bool autoRelease, CAudioManager* manager, platform::AudioHandle channel)
    : CTrack(std::move(name), manager, channel), autoRelease_(autoRelease) {}

CSoundTrack::~CSoundTrack() {
    if (!sample_) return;
    platform::IAudioLibrary& audio = platform::Audio();
    if (channel_) audio.ChannelStop(channel_);
    audio.SampleFree(sample_);
}

void CSoundTrack::Play(bool cyclic) {
    const bool fadeIn = fading_ && fadeOnPlay_;
    if (!paused_) {
        fadingIn_ = fadeIn;
        fadingOut_ = false;
    }
    if (channel_) {
        // With stream reset on, every play rewinds the channel.
        if (streamResetOnPlay_) restart_ = true;
        if (fadeIn) {
            // An already playing track keeps its channel running and only fades back in.
            if (!IsPlaying()) {
                if (!paused_) {
                    // A paused track resumes at its current level instead of starting from
                    // silence.
                    SetFadeLevel(kFadeMin);
                    ApplyVolume();
                }
                PlayChannel();
            }
        } else {
            SetFadeLevel(kFadeMax);
            ApplyVolume();
            PlayChannel();
        }
    }
    cyclic_ = cyclic;
    paused_ = false;
}

void CSoundTrack::Stop() {
    if (fading_) {
        fadingIn_ = false;
        fadingOut_ = fadeOnStop_;
        return;
    }
    PauseChannel();
    RequestRestart();
    cyclic_ = false;
}

void CSoundTrack::Pause() {
    if (paused_) return;
    paused_ = true;
    PauseChannel();
}

void CSoundTrack::Update(float dt) {
    if (paused_) return;
    if (cyclic_) {
        // Cyclic tracks replay here and never step a fade.
        if (!IsPlaying()) Play(true);
        ApplyVolume();
        return;
    }
    if (fading_) {
        if (fadingIn_) StepFadeIn(dt);
        if (fadingOut_) StepFadeOut(dt);
    }
    ApplyVolume();
}

void CSoundTrack::ApplyVolume() { SendVolume(manager_->GetSoundVolume()); }

void CSoundTrack::AddRef() {
    if (autoRelease_) ++entityCount_;
}

// For example, with two entities, the first Release leaves 1 and returns false; the second leaves
// 0 and returns true.
bool CSoundTrack::Release() { return autoRelease_ && --entityCount_ == 0; }

}  // namespace OstrinEngine
