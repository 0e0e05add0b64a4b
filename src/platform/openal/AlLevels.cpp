/*
 * Turns a channel's volume, pan and frequency into the gain and pitch of its two OpenAL sources.
 * Apply clamps a value, stores it on the channel and pushes it to the sources through ApplyGain or
 * ApplyPitch. StepSlides feeds Apply with values part of the way along each slide, and the group
 * volumes held here scale every gain.
 */
#include "platform/openal/AlLevels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace OstrinEngine::platform {

float Clamped(ChannelAttribute attribute, float value) {
    // std::clamp would hand NaN back unchanged, so it becomes 0 first and is then clamped: a NaN
    // frequency ends up as 100.
    if (std::isnan(value)) value = 0.0f;
    switch (attribute) {
    case ChannelAttribute::Frequency: return std::clamp(value, 100.0f, 100000.0f);
    case ChannelAttribute::Pan: return std::clamp(value, -1.0f, 1.0f);
    case ChannelAttribute::ModuleAmplify: return std::clamp(value, 0.0f, 100.0f);
    default: return std::clamp(value, 0.0f, 1.0f);
    }
}

void AlLevels::ApplyGain(AlAudioObject& channel) const {
    const float gain = channel.volume * GroupVolume(channel.Group());
    // The near side keeps the whole gain and the far side is scaled by 1 - |pan|: pan 0.5 gives
    // the left source half the gain and the right source all of it, and pan -1 silences the right
    // source.
    alSourcef(channel.sources[0], AL_GAIN, gain * std::min(1.0f, 1.0f - channel.pan));
    alSourcef(channel.sources[1], AL_GAIN, gain * std::min(1.0f, 1.0f + channel.pan));
}

void AlLevels::ApplyPitch(AlAudioObject& channel) {
    // Pitch is the wanted frequency over the file's rate, so 22050 on a 44100 file plays at 0.5,
    // and frequency 0 plays at 1.
    const float frequency = channel.frequency > 0.0f ? channel.frequency : static_cast<float>(channel.rate);
    for (ALuint source : channel.sources) alSourcef(source, AL_PITCH, frequency / static_cast<float>(channel.rate));
}

bool AlLevels::Apply(AlAudioObject& channel, ChannelAttribute attribute, float value) const {
    value = Clamped(attribute, value);
    switch (attribute) {
    case ChannelAttribute::Frequency: channel.frequency = value; ApplyPitch(channel); return true;
    case ChannelAttribute::Volume: channel.volume = value; ApplyGain(channel); return true;
    case ChannelAttribute::Pan: channel.pan = value; ApplyGain(channel); return true;
    // The value is clamped but not kept for ModuleAmplify or any other attribute, and the channel
    // is left as it was.
    default: return false;
    }
}

float AlLevels::Current(const AlAudioObject& channel, ChannelAttribute attribute) {
    switch (attribute) {
    // A frequency of 0 is reported as the file's rate, the same rate ApplyPitch plays it at.
    case ChannelAttribute::Frequency: return channel.frequency > 0.0f ? channel.frequency : float(channel.rate);
    case ChannelAttribute::Pan: return channel.pan;
    default: return channel.volume;
    }
}

bool AlLevels::StepSlides(AlAudioObject& channel, AlClock::time_point now) const {
    for (auto slide = channel.slides.begin(); slide != channel.slides.end();) {
        const AlAudioObject::Slide& s = slide->second;
        // A slide from 0 to 1 over 2 s, read 0.5 s after its start, gives done 0.25 and the value
        // 0.25. A slide with no length goes straight to its target.
        const double done =
            s.seconds > 0.0 ? std::min(1.0, std::chrono::duration<double>(now - s.start).count() / s.seconds) : 1.0;
        Apply(channel, slide->first, static_cast<float>(s.from + (s.to - s.from) * done));
        // A finished slide has just been applied at exactly its target. Erasing it hands back the
        // next entry, so the loop carries on.
        slide = done >= 1.0 ? channel.slides.erase(slide) : std::next(slide);
    }
    return !channel.slides.empty();
}

}  // namespace OstrinEngine::platform
