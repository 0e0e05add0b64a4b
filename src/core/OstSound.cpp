// The core's own sound facility: effects, tracker music, streams and their channels over the
// audio library. It runs only while OST_USESOUND is on; the application turns it off, so a game's
// sound goes through the audio manager instead. Handles are the library's own checked handles.
// Without a sound card it opens the output into nothing: music still loads and plays there, while
// effects and streams answer 1 without loading.
#include <algorithm>
#include <cmath>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using platform::AudioSource;
using platform::ChannelAttribute;
using platform::ChannelGroup;

namespace {

// Passed to SampleLoad as the number of simultaneous playbacks per loaded effect.
constexpr uint32_t kEffectPlaybacks = 4;
// Refused by the library; what a load answers while there is no output, so callers that test
// for 0 carry on.
constexpr uint32_t kSilentHandle = 1;
// Sentinels for Channel_SlideTo meaning keep the current value. -101 lies outside the pan range
// -100..100; volume uses -1 directly.
constexpr int kKeepPan = -101;
constexpr float kKeepPitch = -1.0f;

platform::IAudioLibrary& Audio() { return platform::Audio(); }

// Clamps before scaling: 150 gives 1.0 and -5 gives 0. Pan maps -100..100 to -1..1. Percent
// reverses the scaling with rounding, so 0.333 gives 33.
float Volume(int volume) { return static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f; }
float Pan(int pan) { return static_cast<float>(std::clamp(pan, -100, 100)) / 100.0f; }
int Percent(float value) { return static_cast<int>(std::lround(value * 100.0f)); }
// -1 for a length or position the library could not give.
float Seconds(ostChannel channel, int64_t bytes) {
    return bytes < 0 ? -1.0f : static_cast<float>(Audio().ChannelBytesToSeconds(channel, bytes));
}

}  // namespace

void OST_Impl::SoundStart() {
    // soundLoaded_ is set even when both Init calls fail, so loads answer 0 or 1 instead of
    // starting the output again. Only SoundStop re-arms it.
    if (!useSound_ || soundLoaded_) return;
    soundLoaded_ = true;
    const auto rate = static_cast<uint32_t>(sampleRate_);
    soundOpen_ = Audio().Init(platform::kDefaultAudioDevice, rate, 0, window_);
    if (soundOpen_) {
        System_Log("Sound Device: %s", Audio().DeviceDescription().c_str());
        System_Log("Sample rate: %ld\n", static_cast<long>(sampleRate_));
    } else {
        System_Log("BASS Init failed, using no sound");
        soundSilent_ = true;
        // Fails too while the audio manager holds the one output: the core then has none.
        soundOpen_ = Audio().Init(platform::kNoSoundDevice, rate, 0, window_);
    }
    // Pushes the stored group volumes through ApplySoundVolume, which sends nothing unless
    // SoundPlays() holds.
    ApplySoundVolume(ChannelGroup::Samples, fxVolume_);
    ApplySoundVolume(ChannelGroup::Modules, musicVolume_);
    ApplySoundVolume(ChannelGroup::Streams, streamVolume_);
}

void OST_Impl::SoundStop() {
    // Only an output of the core's own: never the one the audio manager holds.
    if (soundOpen_) {
        Audio().Stop();
        Audio().Free();
    }
    // Clears all three flags so that the next SoundStart initialises from scratch.
    soundLoaded_ = soundSilent_ = soundOpen_ = false;
}

void OST_Impl::ApplySoundVolume(ChannelGroup group, int volume) {
    if (SoundPlays()) Audio().SetGroupVolume(group, Volume(volume));
}

template <class Open>
uint32_t OST_Impl::LoadSound(const char* fileNameOrData, uint32_t size, Open open) {
    // A nonzero size means fileNameOrData is a memory block of that many bytes. Zero means it is a
    // resource name, read with Resource_Load from disk or from packs. If that read fails, the
    // result is 0 and Resource_Load has already posted the error.
    if (size) return open(AudioSource::Memory(fileNameOrData, size));
    uint32_t fileSize = 0;
    void* data = Resource_Load(fileNameOrData, &fileSize);
    if (!data) return 0;
    // The library keeps its own copy of the bytes.
    const uint32_t handle = open(AudioSource::Memory(data, fileSize, fileNameOrData));
    Resource_Free(data);
    return handle;
}

// --- Effects -------------------------------------------------------------------------------

ostEffect OST_Impl::Effect_Load(const char* fileNameOrData, uint32_t size) {
    // Returns 0 before SoundStart, and kSilentHandle without reading anything while silent.
    if (!soundLoaded_) return 0;
    if (soundSilent_) return kSilentHandle;
    return LoadSound(fileNameOrData, size, [this](const AudioSource& source) -> uint32_t {
        const uint32_t sample = Audio().SampleLoad(source, kEffectPlaybacks, platform::kSampleOverrideQuietest);
        // Only running out of memory posts an error; other load failures return 0 quietly.
        if (!sample && Audio().ErrorCode() == platform::AudioError::Memory) {
            PostError("Can't create sound effect: Not enough memory");
        }
        return sample;
    });
}

void OST_Impl::Effect_Free(ostEffect effect) {
    if (SoundPlays()) Audio().SampleFree(effect);
}

ostChannel OST_Impl::Effect_Play(ostEffect effect) {
    if (!SoundPlays()) return 0;
    // ChannelPlay with true starts from the beginning. Without a free channel the result is 0 and
    // nothing plays.
    const ostChannel channel = Audio().SampleGetChannel(effect, false);
    if (channel) Audio().ChannelPlay(channel, true);
    return channel;
}

// Pitch multiplies the frequency that ChannelGetInfo reports, so 2.0 doubles it. The loop flag is
// set or cleared through its mask, so a reused channel does not keep earlier looping.
ostChannel OST_Impl::Effect_PlayEx(ostEffect effect, int volume, int pan, float pitch, bool loop) {
    if (!SoundPlays()) return 0;
    const ostChannel channel = Audio().SampleGetChannel(effect, false);
    if (!channel) return 0;
    SetPitch(channel, pitch);
    Audio().ChannelSetAttribute(channel, ChannelAttribute::Volume, Volume(volume));
    Audio().ChannelSetAttribute(channel, ChannelAttribute::Pan, Pan(pan));
    Audio().ChannelSetFlags(channel, loop ? platform::kChannelLoop : 0, platform::kChannelLoop);
    Audio().ChannelPlay(channel, true);
    return channel;
}

// --- Music ---------------------------------------------------------------------------------

ostMusic OST_Impl::Music_Load(const char* fileNameOrData, uint32_t size) {
    if (!soundLoaded_) return 0;
    // Music has no silent shortcut: it still loads onto the no-sound output. Every failure posts
    // an error.
    return LoadSound(fileNameOrData, size, [this](const AudioSource& source) -> uint32_t {
        const uint32_t music = SoundPlays() ? Audio().ModuleLoad(source, 0) : 0;
        if (!music) PostError("Can't load music");
        return music;
    });
}

void OST_Impl::Music_Free(ostMusic music) {
    if (SoundPlays()) Audio().StreamFree(music);
}

ostChannel OST_Impl::Music_Play(ostMusic music, bool loop, int volume, int order, int row) {
    if (!SoundPlays()) return 0;
    // -1 for order or row keeps the current value. For example, order 3 with row -1 at position
    // 1/16 plays from 3/16. If the current position cannot be read, nothing plays.
    if (order == -1 || row == -1) {
        int currentOrder = 0, currentRow = 0;
        if (!Audio().ModuleGetPosition(music, &currentOrder, &currentRow)) return 0;
        if (order == -1) order = currentOrder;
        if (row == -1) row = currentRow;
    }
    Audio().ModuleSetPosition(music, order, row);
    // Passes restart false, so play begins at the position just set.
    return PlayOwnChannel(music, loop, volume, false);
}

void OST_Impl::Music_SetAmplification(ostMusic music, int amplification) {
    // The amplification is passed unclamped.
    if (SoundPlays()) Audio().ChannelSetAttribute(music, ChannelAttribute::ModuleAmplify, static_cast<float>(amplification));
}

int OST_Impl::Music_GetAmplification(ostMusic music) {
    float value = 0.0f;
    if (!SoundPlays() || !Audio().ChannelGetAttribute(music, ChannelAttribute::ModuleAmplify, &value)) return -1;
    return static_cast<int>(std::lround(value));
}

int OST_Impl::Music_GetLength(ostMusic music) { return SoundPlays() ? Audio().ModuleOrderCount(music) : -1; }

void OST_Impl::Music_SetPos(ostMusic music, int order, int row) {
    if (SoundPlays()) Audio().ModuleSetPosition(music, order, row);
}

// Either out pointer may be null. On false, neither is written.
bool OST_Impl::Music_GetPos(ostMusic music, int* order, int* row) {
    int currentOrder = 0, currentRow = 0;
    if (!SoundPlays() || !Audio().ModuleGetPosition(music, &currentOrder, &currentRow)) return false;
    if (order) *order = currentOrder;
    if (row) *row = currentRow;
    return true;
}

void OST_Impl::Music_SetInstrVolume(ostMusic music, int instrument, int volume) {
    if (SoundPlays()) Audio().ChannelSetAttribute(music, ChannelAttribute::ModuleInstrumentVolume, Volume(volume), instrument);
}

int OST_Impl::Music_GetInstrVolume(ostMusic music, int instrument) {
    return ModuleVolume(music, ChannelAttribute::ModuleInstrumentVolume, instrument);
}

void OST_Impl::Music_SetChannelVolume(ostMusic music, int channel, int volume) {
    if (SoundPlays()) Audio().ChannelSetAttribute(music, ChannelAttribute::ModuleChannelVolume, Volume(volume), channel);
}

int OST_Impl::Music_GetChannelVolume(ostMusic music, int channel) {
    return ModuleVolume(music, ChannelAttribute::ModuleChannelVolume, channel);
}

// Shared reader for the two per-module volumes. It gives the volume as a percent, or -1 when there
// is no sound or the read fails.
int OST_Impl::ModuleVolume(ostMusic music, ChannelAttribute attribute, int index) {
    float value = 0.0f;
    if (!SoundPlays() || !Audio().ChannelGetAttribute(music, attribute, &value, index)) return -1;
    return Percent(value);
}

// --- Streams -------------------------------------------------------------------------------

ostStream OST_Impl::Stream_Load(const char* fileNameOrData, uint32_t size) {
    if (!soundLoaded_) return 0;
    if (soundSilent_) return kSilentHandle;
    // Any stream failure posts an error, unlike effects.
    return LoadSound(fileNameOrData, size, [this](const AudioSource& source) -> uint32_t {
        const uint32_t stream = Audio().StreamCreate(source, 0);
        if (!stream) PostError("Can't load stream");
        return stream;
    });
}

void OST_Impl::Stream_Free(ostStream stream) {
    if (SoundPlays()) Audio().StreamFree(stream);
}

ostChannel OST_Impl::Stream_Play(ostStream stream, bool loop, int volume) {
    return SoundPlays() ? PlayOwnChannel(stream, loop, volume, true) : 0;
}

// A stream or module is its own channel: its own rate, the volume, centred.
ostChannel OST_Impl::PlayOwnChannel(uint32_t channel, bool loop, int volume, bool restart) {
    platform::ChannelInfo info;
    // Without channel info nothing changes and the result is 0. Setting the reported frequency
    // here clears any pitch set earlier through Channel_SetPitch.
    if (!Audio().ChannelGetInfo(channel, &info)) return 0;
    Audio().ChannelSetAttribute(channel, ChannelAttribute::Frequency, static_cast<float>(info.frequency));
    Audio().ChannelSetAttribute(channel, ChannelAttribute::Volume, Volume(volume));
    Audio().ChannelSetAttribute(channel, ChannelAttribute::Pan, 0.0f);
    Audio().ChannelSetFlags(channel, loop ? platform::kChannelLoop : 0, platform::kChannelLoop);
    return Audio().ChannelPlay(channel, restart) ? channel : 0;
}

// --- Channels ------------------------------------------------------------------------------

void OST_Impl::SetPitch(ostChannel channel, float pitch) {
    // No change happens when channel info cannot be read. The pitch is not clamped.
    platform::ChannelInfo info;
    if (Audio().ChannelGetInfo(channel, &info)) {
        Audio().ChannelSetAttribute(channel, ChannelAttribute::Frequency, static_cast<float>(info.frequency) * pitch);
    }
}

void OST_Impl::Channel_SetPanning(ostChannel channel, int pan) {
    if (SoundPlays()) Audio().ChannelSetAttribute(channel, ChannelAttribute::Pan, Pan(pan));
}

void OST_Impl::Channel_SetVolume(ostChannel channel, int volume) {
    if (SoundPlays()) Audio().ChannelSetAttribute(channel, ChannelAttribute::Volume, Volume(volume));
}

void OST_Impl::Channel_SetPitch(ostChannel channel, float pitch) {
    if (SoundPlays()) SetPitch(channel, pitch);
}

void OST_Impl::Channel_Pause(ostChannel channel) {
    if (SoundPlays()) Audio().ChannelPause(channel);
}

void OST_Impl::Channel_Resume(ostChannel channel) {
    // Plays without restart, so playback continues where Channel_Pause left it.
    if (SoundPlays()) Audio().ChannelPlay(channel, false);
}

void OST_Impl::Channel_Stop(ostChannel channel) {
    if (SoundPlays()) Audio().ChannelStop(channel);
}

void OST_Impl::Channel_PauseAll() {
    if (SoundPlays()) Audio().Pause();
}

void OST_Impl::Channel_ResumeAll() {
    if (SoundPlays()) Audio().Start();
}

void OST_Impl::Channel_StopAll() {
    if (!SoundPlays()) return;
    // Starting again right after stopping leaves the output running, so later plays still work.
    Audio().Stop();
    Audio().Start();
}

bool OST_Impl::Channel_IsPlaying(ostChannel channel) {
    // Only the Playing state counts, so a paused channel answers false.
    return SoundPlays() && Audio().ChannelIsActive(channel) == platform::ChannelState::Playing;
}

float OST_Impl::Channel_GetLength(ostChannel channel) {
    return SoundPlays() ? Seconds(channel, Audio().ChannelGetLength(channel)) : -1.0f;
}

float OST_Impl::Channel_GetPos(ostChannel channel) {
    return SoundPlays() ? Seconds(channel, Audio().ChannelGetPosition(channel)) : -1.0f;
}

void OST_Impl::Channel_SetPos(ostChannel channel, float seconds) {
    if (!SoundPlays()) return;
    // A negative byte count from the conversion leaves the position unchanged.
    const int64_t bytes = Audio().ChannelSecondsToBytes(channel, seconds);
    if (bytes >= 0) Audio().ChannelSetPosition(channel, bytes);
}

void OST_Impl::Channel_SlideTo(ostChannel channel, float seconds, int volume, int pan, float pitch) {
    if (!SoundPlays()) return;
    // Durations of zero or below slide in 0 ms, and long ones are capped at 4e9 ms to fit
    // uint32_t. For example, 2.5 s gives 2500.
    const auto milliseconds = seconds > 0.0f ? static_cast<uint32_t>(std::min(seconds * 1000.0f, 4.0e9f)) : 0u;
    if (volume != -1) Audio().ChannelSlideAttribute(channel, ChannelAttribute::Volume, Volume(volume), milliseconds);
    if (pan != kKeepPan) Audio().ChannelSlideAttribute(channel, ChannelAttribute::Pan, Pan(pan), milliseconds);
    platform::ChannelInfo info;
    // The target frequency is pitch times the frequency ChannelGetInfo reports. kKeepPitch is
    // compared exactly, so only -1.0 keeps it.
    if (pitch != kKeepPitch && Audio().ChannelGetInfo(channel, &info)) {
        Audio().ChannelSlideAttribute(channel, ChannelAttribute::Frequency, static_cast<float>(info.frequency) * pitch,
                                      milliseconds);
    }
}

bool OST_Impl::Channel_IsSliding(ostChannel channel) { return SoundPlays() && Audio().ChannelIsSliding(channel); }

}  // namespace OstrinEngine
