#pragma once
// The real video kit: Theora in Ogg, decoded by a pool of worker threads. One mutex guards the
// clip table and every clip's queue; decoding runs outside it, one worker per clip at a time.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/VideoKit.h"

namespace OstrinEngine::platform {

class TheoraVideoKit : public IVideoKit {
public:
    // What the system shows as each worker's name (at most 15 characters).
    static constexpr const char* kWorkerThreadName = "ostrin-video";

    // Tests on a busy machine give a longer frame wait; a game keeps the default.
    explicit TheoraVideoKit(std::chrono::milliseconds frameWaitLimit = kFrameWaitLimit)
        : frameWaitLimit_(frameWaitLimit) {}
    ~TheoraVideoKit() override;
    TheoraVideoKit(const TheoraVideoKit&) = delete;
    TheoraVideoKit& operator=(const TheoraVideoKit&) = delete;

    std::chrono::milliseconds FrameWaitLimit() const override { return frameWaitLimit_; }
    void Start(int workerThreads) override;
    bool IsStarted() const override;
    void SetWorkerThreadCount(int count) override;
    int WorkerThreadCount() const override;
    void Shutdown() override;

    std::unique_ptr<VideoMemorySource> OpenMemorySource(const std::string& path) override;
    VideoClip CreateClip(std::unique_ptr<VideoMemorySource> source, VideoOutputMode mode,
                         int precachedFrames) override;
    bool DestroyClip(VideoClip clip) override;
    bool IsValid(VideoClip clip) const override;

    int Width(VideoClip clip) const override;
    int Height(VideoClip clip) const override;
    double Duration(VideoClip clip) const override;
    int FrameCount(VideoClip clip) const override;
    double FramesPerSecond(VideoClip clip) const override;
    double TimePosition(VideoClip clip) const override;
    bool IsDone(VideoClip clip) const override;
    bool IsPaused(VideoClip clip) const override;
    int PrecachedFrames(VideoClip clip) const override;
    // The frames the clip holds decoded at most: its precache count, or fewer where their
    // pixels would pass a bound on bytes.
    size_t HeldFrames(VideoClip clip) const;
    // Decoded frames waiting in the queue.
    size_t QueuedFrames(VideoClip clip) const;
    // No worker decodes the clip and none will until its queue changes; true for a stale handle.
    bool IsSettled(VideoClip clip) const;

    bool Update(VideoClip clip, double seconds) override;
    bool Play(VideoClip clip) override;
    bool Pause(VideoClip clip) override;
    bool Restart(VideoClip clip) override;
    bool Seek(VideoClip clip, double seconds) override;
    bool SetPlaybackSpeed(VideoClip clip, double factor) override;
    bool SetPrecachedFrames(VideoClip clip, int count) override;
    double AdvanceToNextFrame(VideoClip clip) override;

    const VideoFrame* NextFrame(VideoClip clip) override;
    const VideoFrame* WaitForNextFrame(VideoClip clip, std::chrono::milliseconds limit) override;
    bool PopFrame(VideoClip clip) override;

private:
    struct Clip;
    struct Slot {
        uint32_t generation = 1;
        std::shared_ptr<Clip> clip;
    };
    using Lock = std::unique_lock<std::mutex>;
    using Deadline = std::chrono::steady_clock::time_point;

    Clip* Find(VideoClip clip) const;  // under the lock
    // A query or a change of one clip under the lock; `none` or false for a stale handle.
    template <typename Value, typename Read>
    Value Ask(VideoClip clip, Value none, Read read) const;
    template <typename Change>
    bool Control(VideoClip clip, Change change);
    void StartWorkersLocked(int count, Lock& lock);
    void ResizeWorkers(int count, Lock& lock);
    void WorkerLoop(int index);
    std::shared_ptr<Clip> TakeWorkLocked();
    const VideoFrame* NextFrameLocked(Clip& clip);
    bool WaitForQueuedLocked(Lock& lock, Clip& clip, size_t count, Deadline deadline);
    void SeekLocked(Clip& clip, double seconds);
    void PopLocked(Clip& clip);

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable frameDecoded_;
    std::vector<std::thread> workers_;
    const std::chrono::milliseconds frameWaitLimit_;
    int wantedWorkers_ = 0;
    bool started_ = false;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
};

}  // namespace OstrinEngine::platform
