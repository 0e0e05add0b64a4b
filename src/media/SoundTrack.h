#pragma once
// A short sound loaded whole as a sample of the audio library, with the sample's one channel.
#include "media/Track.h"

namespace OstrinEngine {

class CSoundTrack : public CTrack {
public:
    CSoundTrack(std::string name, bool autoRelease, CAudioManager* manager, platform::AudioHandle channel);
    ~CSoundTrack() override;

    // A paused track resumes where it was, at its fade level.
    void Play(bool cyclic);
    // With fading on this only starts the fade-out (none when fade-on-stop is off).
    void Stop();
    void Pause();
    void Update(float dt) override;
    void ApplyVolume() override;

    bool IsCyclic() const { return cyclic_; }
    void SetStreamResetOnPlay(bool reset) { streamResetOnPlay_ = reset; }
    bool GetStreamResetOnPlay() const { return streamResetOnPlay_; }
    void SetSample(platform::AudioHandle sample) { sample_ = sample; }
    platform::AudioHandle GetSample() const { return sample_; }
    bool IsAutoRelease() const { return autoRelease_; }
    int GetEntityCount() const { return entityCount_; }
    // Counted only with auto release; true when the count came down to exactly 0.
    void AddRef();
    bool Release();

private:
    bool cyclic_ = false;
    bool streamResetOnPlay_ = false;
    platform::AudioHandle sample_ = 0;
    int entityCount_ = 0;
    bool autoRelease_;
};

}  // namespace OstrinEngine
