#pragma once
// What the OpenAL audio library's handles name: a sample (its decoded buffers), a channel that
// plays a sample, or a stream (a file or module decoded block by block), and the OpenAL calls
// that act on one of them alone.
#include <AL/al.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "platform/AudioLibrary.h"
#include "platform/openal/AudioDecoder.h"

namespace OstrinEngine::platform {

using AlClock = std::chrono::steady_clock;
using AlPair = std::array<ALuint, 2>;

constexpr size_t kAlBlockFrames = 4096;  // a stream's block: about 93 ms at 44.1 kHz

// A decoded block in a stream's queue.
struct AlBlock {
    int64_t start = 0, frames = 0;
    int order = -1, row = -1;
};

struct AlAudioObject {
    enum class Kind { Sample, SampleChannel, Stream } kind;
    int rate = 0, fileChannels = 0;
    int64_t frames = 0;
    uint32_t flags = 0;
    // Sample: the file's samples once, as 16-bit mono buffers: its one side, or its left and its
    // right (then the second buffer is not 0).
    AlPair buffers{};
    uint32_t maxPlaybacks = 0;
    std::vector<AudioHandle> playbacks;
    // Channels (sample channels and streams).
    // One source plays each side, so that pan can turn one side down; they start, pause and
    // stop together, and the left one answers for both. A sample channel's sources are placed
    // hard left and hard right and play its mono buffers; a stream's play stereo blocks whose
    // other side is silent, straight to the speakers.
    AlPair sources{};
    ChannelState state = ChannelState::Stopped;
    int64_t stoppedAt = 0;  // frame to go on from while stopped; frames once ended
    float volume = 1.0f;
    float frequency = 0.0f;  // 0: the file's own rate
    float pan = 0.0f;
    float amplify = 50.0f;
    bool heldByPause = false;
    struct Slide {
        float from = 0.0f, to = 0.0f;
        AlClock::time_point start;
        double seconds = 0.0;
    };
    std::map<ChannelAttribute, Slide> slides;
    // Streams.
    std::unique_ptr<AudioDecoder> decoder;
    bool module = false;
    std::vector<AlPair> freeBuffers, allBuffers;
    std::deque<AlBlock> queued;
    int64_t decodeAt = 0;
    bool decodedAll = false;

    bool Looping() const { return (flags & kChannelLoop) != 0; }
    ChannelGroup Group() const {
        return kind == Kind::SampleChannel ? ChannelGroup::Samples : module ? ChannelGroup::Modules : ChannelGroup::Streams;
    }
    int64_t BlockAlign() const { return int64_t(fileChannels) * 2; }
    // A stream whose file does not say its length counts as endless until it has been read
    // through, so its byte counts saturate; no count is below 0.
    int64_t Bytes(int64_t frame) const {
        if (frame <= 0) return 0;
        return frame > std::numeric_limits<int64_t>::max() / BlockAlign() ? std::numeric_limits<int64_t>::max()
                                                                          : frame * BlockAlign();
    }

    ALint SourceState() const;
    void SetBoth(ALenum parameter, ALint value) const;
    void Play() const;
    // Gives back every OpenAL source and buffer it holds.
    void DeleteAlObjects();
};

// Interleaved stereo as two buffers of the same length: the left side alone, the right alone.
bool SplitInto(const AlPair& buffers, const int16_t* pcm, size_t frames, int rate);

// Interleaved stereo as a sample's mono buffers: one where both sides are the file's one side
// (`mono`), else the left side and the right side. The buffers are made here; false (and none
// kept) when OpenAL cannot hold them.
bool MakeSampleBuffers(AlPair& buffers, const int16_t* pcm, size_t frames, int rate, bool mono);

}  // namespace OstrinEngine::platform
