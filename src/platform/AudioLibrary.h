#pragma once
// The audio library: what the engine uses of the closed audio library it was made for, in our own
// names. Real: OpenAL Soft, decoding with libsndfile and libopenmpt. Fake: records every call.
//
// - Handles are 32-bit and never 0; 0 means failure and ErrorCode() tells why. A freed handle is
//   refused (AudioError::Handle), never taken for a later object.
// - A stream and a module are their own channel. A sample has its channels; with one playback
//   allowed, its one channel stays valid for the sample's whole life.
// - Byte lengths and positions count the file's own 16-bit frames (channels x 2 bytes each).
// - Main thread only; streams decode on the library's own thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace OstrinEngine::platform {

class IWindow;

using AudioHandle = uint32_t;

// Numbered as the library the engine was made for, so logged codes read the same.
enum class AudioError : int {
    Ok = 0,
    Memory = 1,
    FileOpen = 2,
    Driver = 3,
    Handle = 5,
    Format = 6,
    Init = 8,
    Already = 14,
    NoChannel = 18,
    IllegalType = 19,
    IllegalParam = 20,
    Device = 23,
    NoPlay = 24,
    FileForm = 41,
    NotAvailable = 37,
    Unknown = -1,
};

// A stream short of decoded data still reports Playing.
enum class ChannelState : int { Stopped = 0, Playing = 1, Paused = 3 };

enum class ChannelAttribute : int {
    Frequency = 1,  // Hz, clamped to 100..100000; the file's own rate plays it as written
    Volume = 2,     // 0..1
    Pan = 3,        // -1 (left only) .. 1 (right only); the far side is turned down, the near kept
    // Modules only. Amplification 0..100, where 50 is the module's own level; channel and
    // instrument volumes 0..1 (index in the module's own numbering from 0).
    ModuleAmplify = 0x100,
    ModuleChannelVolume = 0x200,
    ModuleInstrumentVolume = 0x300,
};

// The kinds of channel that each have a global volume.
enum class ChannelGroup : int { Samples = 0, Streams = 1, Modules = 2 };

constexpr uint32_t kAudioLibraryVersion = 0x02040000;  // the interface version the engine checks
constexpr int kDefaultAudioDevice = -1;
// An output into nothing: everything loads and plays, and nothing is heard.
constexpr int kNoSoundDevice = 0;
constexpr uint32_t kChannelLoop = 4;
constexpr uint32_t kSampleOverrideQuietest = 0x10000;  // a new playback takes over the quietest

struct ChannelInfo {
    uint32_t frequency = 0;
    uint32_t channels = 0;  // of the file: 1 or 2
    uint32_t flags = 0;
};

// A file by name, or a file's bytes in memory; the library keeps its own copy of the bytes.
struct AudioSource {
    std::string fileName;
    const void* data = nullptr;
    size_t size = 0;
    std::string name;  // what a message calls it (its resource's file name), where not fileName

    static AudioSource File(std::string name) { return {std::move(name), nullptr, 0, {}}; }
    static AudioSource Memory(const void* bytes, size_t length, std::string name = {}) {
        return {std::string(), bytes, length, std::move(name)};
    }
};

class IAudioLibrary {
public:
    virtual ~IAudioLibrary() = default;

    virtual uint32_t Version() = 0;
    virtual AudioError ErrorCode() = 0;  // of the last call

    // Opens the output: kDefaultAudioDevice or kNoSoundDevice. The window is not needed here.
    virtual bool Init(int device, uint32_t frequency, uint32_t flags, IWindow* window) = 0;
    virtual bool Stop() = 0;  // pauses every playing channel
    // Pause holds every playing channel; Start resumes the ones Pause held.
    virtual bool Pause() = 0;
    virtual bool Start() = 0;
    virtual bool Free() = 0;  // frees every sample and stream and closes the output

    // WAV, AIFF, Ogg Vorbis, FLAC and MP3, decoded whole.
    virtual AudioHandle SampleLoad(const AudioSource& source, uint32_t maxPlaybacks, uint32_t flags) = 0;
    // A channel that is not playing; when all are, the quietest (with kSampleOverrideQuietest and
    // not onlyNew) starts over.
    virtual AudioHandle SampleGetChannel(AudioHandle sample, bool onlyNew) = 0;
    virtual bool SampleFree(AudioHandle sample) = 0;  // its channels go with it

    // Decoded while it plays. StreamFree frees modules too.
    virtual AudioHandle StreamCreate(const AudioSource& source, uint32_t flags) = 0;
    virtual bool StreamFree(AudioHandle stream) = 0;

    // Tracker modules (MOD, S3M, XM, IT, ...), played as streams.
    virtual AudioHandle ModuleLoad(const AudioSource& source, uint32_t flags) = 0;
    virtual int ModuleOrderCount(AudioHandle module) = 0;  // -1 on failure
    // The order and row playing now, to within a decoding block.
    virtual bool ModuleGetPosition(AudioHandle module, int* order, int* row) = 0;
    virtual bool ModuleSetPosition(AudioHandle module, int order, int row) = 0;

    virtual bool ChannelGetInfo(AudioHandle channel, ChannelInfo* info) = 0;
    // Only kChannelLoop can change; other bits keep their value.
    virtual bool ChannelSetFlags(AudioHandle channel, uint32_t flags, uint32_t mask) = 0;
    // Without restart a paused or stopped channel resumes where it was; an ended one starts at 0.
    virtual bool ChannelPlay(AudioHandle channel, bool restart) = 0;
    virtual bool ChannelPause(AudioHandle channel) = 0;
    virtual bool ChannelStop(AudioHandle channel) = 0;
    virtual ChannelState ChannelIsActive(AudioHandle channel) = 0;
    // The module attributes take an index (a module channel or instrument); the others ignore it.
    virtual bool ChannelSetAttribute(AudioHandle channel, ChannelAttribute attribute, float value, int index = 0) = 0;
    virtual bool ChannelGetAttribute(AudioHandle channel, ChannelAttribute attribute, float* value,
                                     int index = 0) = 0;
    // Moves Frequency, Volume or Pan to `value` over `milliseconds`, straight in time; a new slide
    // of the attribute replaces the old one, and setting the attribute ends its slide.
    virtual bool ChannelSlideAttribute(AudioHandle channel, ChannelAttribute attribute, float value,
                                       uint32_t milliseconds) = 0;
    virtual bool ChannelIsSliding(AudioHandle channel) = 0;  // any attribute
    virtual int64_t ChannelGetLength(AudioHandle channel) = 0;    // bytes; -1 on failure
    virtual int64_t ChannelGetPosition(AudioHandle channel) = 0;  // bytes; -1 on failure
    virtual bool ChannelSetPosition(AudioHandle channel, int64_t bytes) = 0;  // clamped to 0..length
    virtual double ChannelBytesToSeconds(AudioHandle channel, int64_t bytes) = 0;  // -1 on failure
    virtual int64_t ChannelSecondsToBytes(AudioHandle channel, double seconds) = 0;  // -1 on failure

    // Scales every channel of the group, 0..1 (1 at start).
    virtual bool SetGroupVolume(ChannelGroup group, float volume) = 0;
    virtual float GetGroupVolume(ChannelGroup group) = 0;
    // What the output is called; empty without one.
    virtual std::string DeviceDescription() = 0;
};

}  // namespace OstrinEngine::platform
