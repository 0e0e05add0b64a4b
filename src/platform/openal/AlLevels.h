#pragma once
// The levels a channel plays at: volume under its group's volume, pan, frequency, and the slides
// (fades) that move them over time.
#include <array>

#include "platform/AudioLibrary.h"
#include "platform/openal/AlAudioObject.h"

namespace OstrinEngine::platform {

// A value within the range of its attribute (NaN as 0).
float Clamped(ChannelAttribute attribute, float value);

class AlLevels {
public:
    float GroupVolume(ChannelGroup group) const { return groupVolumes_[static_cast<size_t>(group)]; }
    void SetGroupVolume(ChannelGroup group, float volume) {
        groupVolumes_[static_cast<size_t>(group)] = Clamped(ChannelAttribute::Volume, volume);
    }

    // Pan keeps the near side whole and turns the far one down.
    void ApplyGain(AlAudioObject& channel) const;
    static void ApplyPitch(AlAudioObject& channel);
    // Frequency, Volume and Pan; false for an attribute the channel cannot take.
    bool Apply(AlAudioObject& channel, ChannelAttribute attribute, float value) const;
    static float Current(const AlAudioObject& channel, ChannelAttribute attribute);
    // Brings a channel's slides to the present; true while any remains.
    bool StepSlides(AlAudioObject& channel, AlClock::time_point now) const;

private:
    std::array<float, 3> groupVolumes_{1.0f, 1.0f, 1.0f};
};

}  // namespace OstrinEngine::platform
