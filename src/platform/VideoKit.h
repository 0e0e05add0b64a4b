#pragma once
// The video-playback kit: one manager for the process, decoding pictures on worker threads into
// each clip's queue of precached frames. Real: Theora in Ogg. Fake: frames that tests describe.
// A video's sound comes from separate files through the audio manager, so clips carry pictures
// only. Every call comes from one thread (the main thread); the workers never call back.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OstrinEngine::platform {

enum class VideoOutputMode {
    // Blue, green, red, alpha. The decoded picture holds the colour picture on its left half and
    // the alpha, as luma, on its right half; the clip is one half wide.
    BgraAlpha,
    // Blue, green, red and a fourth byte that carries no alpha (always 255).
    Bgrx,
};

// A video file read whole into memory.
struct VideoMemorySource {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A checked clip handle: once its clip is destroyed it names nothing, even when the slot is
// reused. The default handle is no clip.
struct VideoClip {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VideoClip& other) const { return slot == other.slot && generation == other.generation; }
    bool operator!=(const VideoClip& other) const { return !(*this == other); }
};

// A decoded picture: rows of width pixels of 4 bytes in the clip's output mode, never padded.
struct VideoFrame {
    int width = 0, height = 0;
    int number = 0;   // from 0 in the clip
    double time = 0;  // seconds from the start of the clip at which it is due
    std::vector<uint8_t> pixels;
};

class IVideoKit {
public:
    static constexpr int kDefaultWorkerThreads = 4;
    static constexpr int kDefaultPrecachedFrames = 8;
    static constexpr int kMaxWorkerThreads = 64;
    static constexpr int kMaxPrecachedFrames = 256;
    // How long a call that needs a frame the workers have not decoded yet waits for it, unless
    // the kit was made with a limit of its own.
    static constexpr std::chrono::milliseconds kFrameWaitLimit{1000};

    virtual ~IVideoKit() = default;

    // The longest wait for a frame the workers have not decoded yet.
    virtual std::chrono::milliseconds FrameWaitLimit() const { return kFrameWaitLimit; }

    // Creates the manager with its workers; nothing when it runs already. Counts are kept within
    // 1..kMaxWorkerThreads.
    virtual void Start(int workerThreads) = 0;
    virtual bool IsStarted() const = 0;
    // Changes the number of workers for all clips (starting the manager when it is not running).
    virtual void SetWorkerThreadCount(int count) = 0;
    virtual int WorkerThreadCount() const = 0;
    // Joins the workers and destroys every clip; their handles go stale. Safe to repeat.
    virtual void Shutdown() = 0;

    // Reads the whole file; null when it is not a readable file (or beyond 2 GiB). The path is a
    // real one.
    virtual std::unique_ptr<VideoMemorySource> OpenMemorySource(const std::string& path) = 0;
    // No clip when the source holds nothing the kit can decode. Starts the manager with the
    // default worker count when it is not running. The precache count is kept within
    // 1..kMaxPrecachedFrames. A new clip is paused at time 0.
    virtual VideoClip CreateClip(std::unique_ptr<VideoMemorySource> source, VideoOutputMode mode,
                                 int precachedFrames) = 0;
    // False for a stale handle.
    virtual bool DestroyClip(VideoClip clip) = 0;
    virtual bool IsValid(VideoClip clip) const = 0;

    // Queries. A stale handle answers 0, and true for IsDone and IsPaused.
    virtual int Width(VideoClip clip) const = 0;  // of one half in the alpha mode
    virtual int Height(VideoClip clip) const = 0;
    virtual double Duration(VideoClip clip) const = 0;  // seconds
    virtual int FrameCount(VideoClip clip) const = 0;
    virtual double FramesPerSecond(VideoClip clip) const = 0;
    virtual double TimePosition(VideoClip clip) const = 0;
    // The last frame has been decoded and taken from the queue.
    virtual bool IsDone(VideoClip clip) const = 0;
    virtual bool IsPaused(VideoClip clip) const = 0;
    virtual int PrecachedFrames(VideoClip clip) const = 0;

    // Control; false for a stale handle. Time moves only while playing, at the playback speed,
    // and stays within 0..duration.
    virtual bool Update(VideoClip clip, double seconds) = 0;
    virtual bool Play(VideoClip clip) = 0;
    virtual bool Pause(VideoClip clip) = 0;
    virtual bool Restart(VideoClip clip) = 0;  // back to time 0, playing or paused as it was
    virtual bool Seek(VideoClip clip, double seconds) = 0;
    virtual bool SetPlaybackSpeed(VideoClip clip, double factor) = 0;  // not below 0
    virtual bool SetPrecachedFrames(VideoClip clip, int count) = 0;
    // Makes the next frame due: the head of the queue, or the one behind it once the head has
    // been handed out (the head is then dropped). Waits up to FrameWaitLimit() for it to be
    // decoded; past the last frame the time moves to the end. Returns the new time.
    virtual double AdvanceToNextFrame(VideoClip clip) = 0;

    // The latest frame that is due (older due frames are dropped), or null. The frame stays valid
    // until the next call that changes this clip's queue: PopFrame, NextFrame, WaitForNextFrame,
    // Seek, Restart, DestroyClip, Shutdown.
    virtual const VideoFrame* NextFrame(VideoClip clip) = 0;
    // The frame that is due, else the next one made due; waits at most the limit for decoding.
    // Null after the last frame, at the limit, or for a stale handle.
    virtual const VideoFrame* WaitForNextFrame(VideoClip clip, std::chrono::milliseconds limit) = 0;
    // Drops the frame at the head of the queue; false when there is none.
    virtual bool PopFrame(VideoClip clip) = 0;
};

}  // namespace OstrinEngine::platform
