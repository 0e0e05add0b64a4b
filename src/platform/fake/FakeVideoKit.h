#pragma once
// A video kit for tests: clips of described videos whose frames are ready the moment they are
// asked for, so playback follows the time steps exactly. Nothing is decoded and no thread runs.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/VideoKit.h"

namespace OstrinEngine::platform {

struct FakeVideo {
    int width = 64, height = 64;
    double framesPerSecond = 10;
    int frameCount = 6;
    // Frame n shows pictures[n % size] (width * height * 4 bytes each); without pictures every
    // pixel of frame n is blue n, green 0x40, red 0x80, fourth byte 0xFF.
    std::vector<std::vector<uint8_t>> pictures;
};

class FakeVideoKit : public IVideoKit {
public:
    // A file the kit can read and decode; a file that is only readable gives no clip.
    void AddVideo(const std::string& path, const FakeVideo& video) { videos_[path] = video; }
    void AddUndecodableFile(const std::string& path) { undecodable_[path] = true; }
    int LiveClipCount() const;
    int CreatedClipCount() const { return created_; }

    void Start(int workerThreads) override;
    bool IsStarted() const override { return started_; }
    void SetWorkerThreadCount(int count) override;
    int WorkerThreadCount() const override { return workers_; }
    void Shutdown() override;

    std::unique_ptr<VideoMemorySource> OpenMemorySource(const std::string& path) override;
    VideoClip CreateClip(std::unique_ptr<VideoMemorySource> source, VideoOutputMode mode,
                         int precachedFrames) override;
    bool DestroyClip(VideoClip clip) override;
    bool IsValid(VideoClip clip) const override { return Find(clip) != nullptr; }

    int Width(VideoClip clip) const override;
    int Height(VideoClip clip) const override;
    double Duration(VideoClip clip) const override;
    int FrameCount(VideoClip clip) const override;
    double FramesPerSecond(VideoClip clip) const override;
    double TimePosition(VideoClip clip) const override;
    bool IsDone(VideoClip clip) const override;
    bool IsPaused(VideoClip clip) const override;
    int PrecachedFrames(VideoClip clip) const override;

    bool Update(VideoClip clip, double seconds) override;
    bool Play(VideoClip clip) override;
    bool Pause(VideoClip clip) override;
    bool Restart(VideoClip clip) override { return Seek(clip, 0); }
    bool Seek(VideoClip clip, double seconds) override;
    bool SetPlaybackSpeed(VideoClip clip, double factor) override;
    bool SetPrecachedFrames(VideoClip clip, int count) override;
    double AdvanceToNextFrame(VideoClip clip) override;

    const VideoFrame* NextFrame(VideoClip clip) override;
    const VideoFrame* WaitForNextFrame(VideoClip clip, std::chrono::milliseconds limit) override;
    bool PopFrame(VideoClip clip) override;

private:
    struct Clip {
        FakeVideo video;
        VideoOutputMode mode = VideoOutputMode::Bgrx;
        double time = 0, speed = 1;
        bool paused = true;
        int precached = kDefaultPrecachedFrames;
        int head = 0;  // the frame at the head of the queue; those before it are popped
        bool headShown = false;
        VideoFrame frame;
        double Duration() const { return video.frameCount / video.framesPerSecond; }
        double FrameTime(int number) const { return number / video.framesPerSecond; }
        bool Due(int number) const { return number < video.frameCount && FrameTime(number) <= time + 1e-6; }
    };
    struct Slot {
        uint32_t generation = 1;
        std::optional<Clip> clip;
    };

    Clip* Find(VideoClip clip);
    const Clip* Find(VideoClip clip) const;
    template <typename Value, typename Read>
    Value Ask(VideoClip clip, Value none, Read read) const;
    const VideoFrame* Materialise(Clip& clip);
    static void Drop(Clip& clip);

    std::map<std::string, FakeVideo> videos_;
    std::map<std::string, bool> undecodable_;
    std::vector<Slot> slots_;
    bool started_ = false;
    int workers_ = 0;
    int created_ = 0;
};

}  // namespace OstrinEngine::platform
