#pragma once
// An audio library for tests: plays nothing, keeps each channel's state as the real one does, and
// records every call with its handle and value, so fades and volumes can be checked exactly.
// Only files added with AddFile load; time moves only through Advance.
#include <map>
#include <string>
#include <vector>

#include "platform/AudioLibrary.h"

namespace OstrinEngine::platform {

class FakeAudioLibrary final : public IAudioLibrary {
public:
    struct Call {
        std::string operation;  // the interface's name, e.g. "ChannelSetAttribute"
        AudioHandle handle = 0;
        double value = 0.0;     // volume, flags, bytes, seconds or restart, where the call has one
        int attribute = 0;      // the attribute, group, order or device, where the call has one
    };

    struct Slide {
        float from = 0.0f, to = 0.0f;
        double seconds = 0.0, elapsed = 0.0;
    };

    struct Object {
        enum class Kind { Sample, SampleChannel, Stream } kind = Kind::Stream;
        std::string fileName;
        int rate = 44100, channels = 2;
        int64_t frames = 0;
        uint32_t flags = 0, maxPlaybacks = 0;
        std::vector<AudioHandle> playbacks;  // of a sample
        ChannelState state = ChannelState::Stopped;
        int64_t position = 0;  // frames
        float volume = 1.0f;
        std::vector<float> volumes;  // every volume set, in order
        float frequency = 0.0f;      // the file's rate until set
        float pan = 0.0f;
        float amplify = 50.0f;
        std::map<int, float> moduleChannelVolumes, instrumentVolumes;  // 1 where never set
        std::map<ChannelAttribute, Slide> slides;  // running slides; Advance moves them
        bool heldByPause = false;
        bool module = false;
    };

    // Set by tests.
    bool initFails = false;  // of the default device only
    std::vector<Call> calls;

    // A file that loads (as sample, stream or module) with this length, by name or, with `bytes`,
    // from memory holding exactly those bytes.
    void AddFile(const std::string& name, double seconds, int rate = 44100, int channels = 2);
    void AddMemoryFile(const std::string& bytes, double seconds, int rate = 44100, int channels = 2);
    // Moves every playing channel on (one that is not looping stops at its end) and every slide.
    void Advance(double seconds);
    // The object a handle names, or null once freed.
    const Object* Find(AudioHandle handle) const;
    bool IsOpen() const { return open_; }
    int CallCount(const std::string& operation) const;

    uint32_t Version() override;
    AudioError ErrorCode() override { return error_; }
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
    std::string DeviceDescription() override { return open_ && !noSound_ ? "Fake audio output" : ""; }

private:
    struct File {
        double seconds;
        int rate, channels;
    };

    void Record(const char* operation, AudioHandle handle = 0, double value = 0.0, int attribute = 0);
    // The attribute's value as the real library keeps it; false for one the channel lacks.
    bool Apply(Object& channel, ChannelAttribute attribute, float value, int index);
    bool Fail(AudioError code);
    bool Done();
    Object* FindKind(AudioHandle handle, Object::Kind kind);
    Object* FindChannel(AudioHandle handle);
    AudioHandle Load(const AudioSource& source, Object::Kind kind, uint32_t flags);

    bool open_ = false, noSound_ = false;
    AudioError error_ = AudioError::Ok;
    AudioHandle next_ = 1;  // handles are never reused
    std::map<std::string, File> files_, memoryFiles_;
    std::map<ChannelGroup, float> groupVolumes_;
    std::map<AudioHandle, Object> objects_;
};

}  // namespace OstrinEngine::platform
