#pragma once
// Music: a stream of the audio library, decoded while it plays. Without a completion callback it
// loops; with one it plays once and calls it as it ends.
#include <functional>

#include "media/Track.h"

namespace OstrinEngine {

class CMusicTrack final : public CTrack {
public:
    using Callback = std::function<void()>;

    CMusicTrack(std::string name, CAudioManager* manager, platform::AudioHandle channel);
    ~CMusicTrack() override;

    void Play(const Callback& callback);
    void PlayWithoutCallback() { Play(Callback()); }
    void Resume() { Play(Callback(callback_)); }
    // Clears the callback, so a stopped music never calls it.
    void Stop();
    void Pause();
    void Update(float dt) override;
    // False when the callback removed this track: the caller must not touch it again.
    bool CheckCompletion();
    void ApplyVolume() override;

    bool HasCallback() const { return static_cast<bool>(callback_); }

private:
    // Cleared before the call, so it fires once even when it starts this music again.
    bool FireCallback();

    Callback callback_;
};

}  // namespace OstrinEngine
