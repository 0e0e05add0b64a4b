#pragma once
// One loaded audio file with its one channel of the audio library, found by the name the scripts
// gave it. The audio manager makes and deletes every track; whoever else keeps one holds a
// CWeakHandle, which answers null once the manager has removed the track (by name, by the last
// release of an auto-release track, or all at once).
#include <string>

#include "platform/AudioLibrary.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

class CAudioManager;

class CTrack : public CWeakTarget {
public:
    static constexpr float kFadeMin = 0.001f;
    static constexpr float kFadeMax = 0.999f;

    CTrack(std::string name, CAudioManager* manager, platform::AudioHandle channel);
    virtual ~CTrack();
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    virtual void Update(float dt) = 0;
    virtual void ApplyVolume() = 0;

    const std::string& GetName() const { return name_; }
    platform::AudioHandle GetChannel() const { return channel_; }

    void SetVolume(float volume);
    float GetVolume() const { return volume_; }
    void SetFadeLevel(float level);
    float GetFadeLevel() const { return fadeLevel_; }
    void SetFading(bool fading) { fading_ = fading; }
    bool IsFading() const { return fading_; }
    void SetFadingRate(float multiplier);
    float GetFadingRate() const { return fadingRate_; }
    void SetFadeOnPlay(bool fade) { fadeOnPlay_ = fade; }
    bool GetFadeOnPlay() const { return fadeOnPlay_; }
    void SetFadeOnStop(bool fade) { fadeOnStop_ = fade; }
    bool GetFadeOnStop() const { return fadeOnStop_; }
    bool IsFadingIn() const { return fadingIn_; }
    bool IsFadingOut() const { return fadingOut_; }
    bool IsPaused() const { return paused_; }
    float GetDuration() const { return duration_; }

    bool IsPlaying() const;
    float GetPosition() const;
    void SetPosition(float seconds);  // ignored beyond the duration

    void PlayChannel();
    void PauseChannel();
    void RequestRestart();
    void SetLoop(bool loop);
    void SetChannelVolume(float volume);  // sent as it is, without the category or the fade

protected:
    // floor(fade x volume x category x 100) / 100 in single precision, so the channel always gets
    // a whole hundredth and a product below 0.01 is silence.
    void SendVolume(float category);
    // One step of the fade; the end of a fade-out pauses the channel and rewinds its next start.
    void StepFadeIn(float dt);
    void StepFadeOut(float dt);
    float FadeStep(float dt) const;

    std::string name_;
    float fadeLevel_ = kFadeMax;
    float volume_ = 1.0f;
    bool fading_ = false;
    float fadingRate_ = 1.0f;
    CAudioManager* manager_;
    platform::AudioHandle channel_;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    bool fadeOnPlay_ = true;
    bool fadeOnStop_ = true;
    bool paused_ = false;
    bool restart_ = false;
    float duration_ = 0.0f;
};

}  // namespace OstrinEngine
