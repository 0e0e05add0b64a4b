/*
 * Holds what music and sound tracks share: a volume, a fade level kept between kFadeMin and
 * kFadeMax that the fades step, and thin calls on the library's channel. Every channel call is
 * skipped when the channel handle is 0, so such a track keeps its state but makes no sound. The
 * channel volume combines volume, fade level and the category volume that the subclass passes to
 * SendVolume.
 */
#include "media/Track.h"

#include <algorithm>
#include <cmath>

#include "media/AudioManager.h"
#include "platform/Platform.h"

namespace OstrinEngine {

CTrack::CTrack(std::string name, CAudioManager* manager, platform::AudioHandle channel)
    : name_(std::move(name)), manager_(manager), channel_(channel) {
    if (channel_) {
        platform::IAudioLibrary& audio = platform::Audio();
        // The length is read once, in bytes, and turned into seconds; it stays 0 without a
        // channel.
        duration_ = static_cast<float>(audio.ChannelBytesToSeconds(channel_, audio.ChannelGetLength(channel_)));
    }
}

CTrack::~CTrack() = default;

void CTrack::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

void CTrack::SetFadeLevel(float level) {
    fadeLevel_ = std::clamp(level, kFadeMin, kFadeMax);
    // Each level change reaches the channel at once through the subclass's ApplyVolume.
    ApplyVolume();
}

// The floor of 0.01 keeps FadeStep above 0, so a fade always ends.
void CTrack::SetFadingRate(float multiplier) { fadingRate_ = std::max(multiplier, 0.01f); }

bool CTrack::IsPlaying() const {
    return channel_ && platform::Audio().ChannelIsActive(channel_) == platform::ChannelState::Playing;
}

float CTrack::GetPosition() const {
    if (!channel_) return 0.0f;
    platform::IAudioLibrary& audio = platform::Audio();
    return static_cast<float>(audio.ChannelBytesToSeconds(channel_, audio.ChannelGetPosition(channel_)));
}

void CTrack::SetPosition(float seconds) {
    if (!channel_ || seconds > duration_) return;
    platform::IAudioLibrary& audio = platform::Audio();
    audio.ChannelSetPosition(channel_, audio.ChannelSecondsToBytes(channel_, seconds));
}

void CTrack::PlayChannel() {
    // A pending restart is handed to the library once and then cleared.
    if (channel_) platform::Audio().ChannelPlay(channel_, restart_);
    restart_ = false;
}

void CTrack::PauseChannel() {
    if (channel_) platform::Audio().ChannelPause(channel_);
}

void CTrack::RequestRestart() {
    // Without a channel no restart is kept.
    if (channel_) restart_ = true;
}

void CTrack::SetLoop(bool loop) {
    if (!channel_) return;
    platform::IAudioLibrary& audio = platform::Audio();
    platform::ChannelInfo info;
    if (!audio.ChannelGetInfo(channel_, &info)) return;
    const uint32_t flags = loop ? info.flags | platform::kChannelLoop : info.flags & ~platform::kChannelLoop;
    // All flag bits are given as the mask, so the whole flag word is replaced by the edited copy
    // of the current one.
    audio.ChannelSetFlags(channel_, flags, 0xFFFFFFFFu);
}

void CTrack::SetChannelVolume(float volume) {
    if (channel_) platform::Audio().ChannelSetAttribute(channel_, platform::ChannelAttribute::Volume, volume);
}

void CTrack::SendVolume(float category) {
    if (!channel_) return;
    const float product = fadeLevel_ * volume_ * category;
    // For example, fade 0.999 × volume 0.5 × category 0.8 = 0.3996, which is sent as 0.39.
    SetChannelVolume(std::floor(product * 100.0f) / 100.0f);
}

// With both multipliers at 1, a fade from 0.001 to 0.999 takes about one second of summed dt.
float CTrack::FadeStep(float dt) const { return manager_->GetFadingRate() * fadingRate_ * dt; }

void CTrack::StepFadeIn(float dt) {
    if (fadeLevel_ < kFadeMax) SetFadeLevel(std::min(fadeLevel_ + FadeStep(dt), kFadeMax));
    if (fadeLevel_ >= kFadeMax) fadingIn_ = false;
}

void CTrack::StepFadeOut(float dt) {
    if (fadeLevel_ > kFadeMin) SetFadeLevel(std::max(fadeLevel_ - FadeStep(dt), kFadeMin));
    if (fadeLevel_ <= kFadeMin) {
        PauseChannel();
        RequestRestart();
        fadingOut_ = false;
    }
}

}  // namespace OstrinEngine
