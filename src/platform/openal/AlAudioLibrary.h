#pragma once
// The audio library over OpenAL Soft. Samples are decoded whole into one buffer each; streams and
// modules are decoded block by block on the library's own thread, which keeps their queues full
// while the main thread is busy or asleep, and which Free joins.
//
// With Output::Loopback nothing reaches a sound card: the mix is rendered into memory on request.
// kNoSoundDevice opens such a device that nobody renders.
#include <memory>

#include "platform/AudioLibrary.h"

namespace OstrinEngine::platform {

class AlAudioLibrary final : public IAudioLibrary {
public:
    enum class Output { Device, Loopback };

    explicit AlAudioLibrary(Output output = Output::Device);
    ~AlAudioLibrary() override;  // frees whatever is still open

    uint32_t Version() override { return kAudioLibraryVersion; }
    AudioError ErrorCode() override;

    bool Init(int device, uint32_t frequency, uint32_t flags, IWindow* window) override;
    bool Stop() override;
    bool Pause() override;
    bool Start() override;
    bool Free() override;

    AudioHandle SampleLoad(const AudioSource& source, uint32_t maxPlaybacks, uint32_t flags) override;
    AudioHandle SampleGetChannel(AudioHandle sample, bool onlyNew) override;
    bool SampleFree(AudioHandle sample) override;

    AudioHandle StreamCreate(const AudioSource& source, uint32_t flags) override;
    bool StreamFree(AudioHandle stream) override;

    AudioHandle ModuleLoad(const AudioSource& source, uint32_t flags) override;
    int ModuleOrderCount(AudioHandle module) override;
    bool ModuleGetPosition(AudioHandle module, int* order, int* row) override;
    bool ModuleSetPosition(AudioHandle module, int order, int row) override;

    bool ChannelGetInfo(AudioHandle channel, ChannelInfo* info) override;
    bool ChannelSetFlags(AudioHandle channel, uint32_t flags, uint32_t mask) override;
    bool ChannelPlay(AudioHandle channel, bool restart) override;
    bool ChannelPause(AudioHandle channel) override;
    bool ChannelStop(AudioHandle channel) override;
    ChannelState ChannelIsActive(AudioHandle channel) override;
    bool ChannelSetAttribute(AudioHandle channel, ChannelAttribute attribute, float value, int index = 0) override;
    bool ChannelGetAttribute(AudioHandle channel, ChannelAttribute attribute, float* value, int index = 0) override;
    bool ChannelSlideAttribute(AudioHandle channel, ChannelAttribute attribute, float value,
                               uint32_t milliseconds) override;
    bool ChannelIsSliding(AudioHandle channel) override;
    int64_t ChannelGetLength(AudioHandle channel) override;
    int64_t ChannelGetPosition(AudioHandle channel) override;
    bool ChannelSetPosition(AudioHandle channel, int64_t bytes) override;
    double ChannelBytesToSeconds(AudioHandle channel, int64_t bytes) override;
    int64_t ChannelSecondsToBytes(AudioHandle channel, double seconds) override;
    bool SetGroupVolume(ChannelGroup group, float volume) override;
    float GetGroupVolume(ChannelGroup group) override;
    std::string DeviceDescription() override;

    // Loopback only: mixes the next `frames` frames as interleaved stereo floats. Any thread.
    bool RenderLoopback(float* out, int frames);
    // Loopback only: true when every playing stream has its whole queue still to play, or has
    // decoded to its end. A mixer that stands in for a sound card waits for this before each
    // period, so that a stream thread slowed by a busy machine is never heard as a gap.
    bool StreamsFedAhead();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace OstrinEngine::platform
