/*
 * Plays a music stream with fades. Play chooses looping or a single pass by whether a callback is
 * given. Stop either starts a fade-out or pauses at once. Update steps the fades and, for a single
 * pass, watches for the end through CheckCompletion. The end callback may delete this track, which
 * FireCallback detects with a weak handle.
 */
#include "media/MusicTrack.h"

#include "media/AudioManager.h"
#include "platform/Platform.h"

namespace OstrinEngine {

CMusicTrack::CMusicTrack(std::string name, CAudioManager* manager, platform::AudioHandle channel)
    : CTrack(std::move(name), manager, channel) {
    // Full fade level with fading on means the first Play drops the level to silence and fades in.
    fadeLevel_ = kFadeMax;
    fading_ = true;
    ApplyVolume();
}

CMusicTrack::~CMusicTrack() {
    if (!channel_) return;
    platform::IAudioLibrary& audio = platform::Audio();
    audio.ChannelStop(channel_);
    audio.StreamFree(channel_);
}

void CMusicTrack::Play(const Callback& callback) {
    callback_ = callback;
    if (!paused_) {
        fadingIn_ = true;
        fadingOut_ = false;
    }
    if (channel_) {
        bool start = true;
        if (fading_) {
            // If the track is already playing, the channel keeps running and only the fade
            // direction turns back to in, for example in the middle of a fade-out.
            if (IsPlaying()) {
                start = false;
            } else if (!paused_) {
                SetFadeLevel(kFadeMin);
                ApplyVolume();
                SetLoop(!callback_);
            }
        } else {
            SetFadeLevel(kFadeMax);
            ApplyVolume();
            SetLoop(!callback_);
        }
        if (start) PlayChannel();
    }
    paused_ = false;
}

void CMusicTrack::Stop() {
    callback_ = nullptr;
    if (fading_) {
        fadingIn_ = false;
        fadingOut_ = true;
        return;
    }
    // Without fading the channel pauses now, and the next start rewinds.
    PauseChannel();
    RequestRestart();
}

void CMusicTrack::Pause() {
    if (paused_) return;
    paused_ = true;
    PauseChannel();
}

void CMusicTrack::Update(float dt) {
    if (callback_) {
        if (!CheckCompletion()) return;
    } else if (!IsPlaying() || paused_) {
        return;
    }
    if (!fading_) return;
    if (fadingIn_) {
        StepFadeIn(dt);
        ApplyVolume();
    }
    if (fadingOut_) {
        StepFadeOut(dt);
        ApplyVolume();
    }
}

bool CMusicTrack::CheckCompletion() {
    const bool playing = IsPlaying();
    if (fading_ && playing) {
        const float remaining = duration_ - GetPosition();
        // The callback fires early once less time remains than the combined rates. For example,
        // rates 1 and 2 with 1.5 s left fire at once, since 2 > 1.5.
        if (fadingRate_ * manager_->GetFadingRate() > remaining) return FireCallback();
        return true;
    }
    // A channel that is paused or still playing has not ended yet.
    if (playing || paused_) return true;
    RequestRestart();
    return FireCallback();
}

bool CMusicTrack::FireCallback() {
    const Callback callback = std::move(callback_);
    callback_ = nullptr;
    const CWeakHandle<CMusicTrack> self(this);
    if (callback) callback();
    // Returns false when the callback deleted this track.
    return static_cast<bool>(self);
}

void CMusicTrack::ApplyVolume() { SendVolume(manager_->GetMusicVolume()); }

}  // namespace OstrinEngine
