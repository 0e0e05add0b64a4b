// Decision: a video's frame has at most 4096 x 4096 pixels, and a clip holds at most 64 MiB of
// decoded frames whatever its precache count (never less than one frame), so a small file cannot
// take gigabytes.
#include "platform/theora/TheoraVideoKit.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/theora/TheoraStream.h"

namespace OstrinEngine::platform {
namespace {
// Frame times are exact multiples of 1/fps; seconds that scripts compute may fall just short.
constexpr double kTimeSlack = 1e-6;
// The whole file is held in memory; beyond this it is refused rather than exhausting it.
constexpr uintmax_t kMaxSourceBytes = uintmax_t{2} << 30;
// The decoded frames a clip holds, queued or spare, whatever its precache count: eight frames of
// 1920 x 1080, fewer of larger pictures, and never less than one frame.
constexpr uint64_t kMaxPrecachedBytes = uint64_t{64} << 20;
}  // namespace

struct TheoraVideoKit::Clip {
    // The decoder belongs to the worker that has set busy; nobody else touches it.
    std::unique_ptr<TheoraStream> stream;
    bool busy = false;

    // Fixed when the clip is made.
    int width = 0, height = 0, frameCount = 0;
    double framesPerSecond = 0, duration = 0;
    int framesWithinBytes = 1;  // how many decoded frames kMaxPrecachedBytes holds

    double time = 0, speed = 1;
    bool paused = true;
    int precached = kDefaultPrecachedFrames;
    std::deque<VideoFrame> queue;
    bool headShown = false;  // the head has been handed out: it is the frame on screen
    std::vector<std::vector<uint8_t>> spareBuffers;
    int nextFrame = 0;    // the frame the workers make next
    uint64_t epoch = 0;   // moves on every seek; a frame decoded for an older one is dropped
    bool ended = false;   // the workers have nothing more to decode: the last frame or damage

    // The precache count, lowered where the frames would take more than the bytes allowed.
    size_t HeldFrames() const { return static_cast<size_t>(std::min(precached, framesWithinBytes)); }
    bool WantsWork() const { return !busy && !ended && queue.size() < HeldFrames(); }
    double FrameTime(int number) const { return number / framesPerSecond; }
};

TheoraVideoKit::~TheoraVideoKit() { Shutdown(); }

// --- the manager and its workers ---------------------------------------------------------------

void TheoraVideoKit::Start(int workerThreads) {
    Lock lock(mutex_);
    if (!started_) StartWorkersLocked(workerThreads, lock);
}

bool TheoraVideoKit::IsStarted() const {
    Lock lock(mutex_);
    return started_;
}

void TheoraVideoKit::SetWorkerThreadCount(int count) {
    Lock lock(mutex_);
    if (!started_)
        StartWorkersLocked(count, lock);
    else
        ResizeWorkers(count, lock);
}

int TheoraVideoKit::WorkerThreadCount() const {
    Lock lock(mutex_);
    return wantedWorkers_;
}

void TheoraVideoKit::StartWorkersLocked(int count, Lock& lock) {
    started_ = true;
    ResizeWorkers(count, lock);
}

void TheoraVideoKit::ResizeWorkers(int count, Lock& lock) {
    count = std::clamp(count, 1, kMaxWorkerThreads);
    wantedWorkers_ = count;
    if (static_cast<size_t>(count) < workers_.size()) {
        // The surplus workers see their index beyond the wanted count and leave after the frame
        // they are on.
        std::vector<std::thread> leaving(std::make_move_iterator(workers_.begin() + count),
                                         std::make_move_iterator(workers_.end()));
        workers_.resize(count);
        workAvailable_.notify_all();
        lock.unlock();
        for (std::thread& worker : leaving) worker.join();
        lock.lock();
        return;
    }
    while (workers_.size() < static_cast<size_t>(count)) {
        const int index = static_cast<int>(workers_.size());
        workers_.emplace_back([this, index] { WorkerLoop(index); });
    }
}

void TheoraVideoKit::Shutdown() {
    Lock lock(mutex_);
    wantedWorkers_ = 0;
    std::vector<std::thread> leaving = std::move(workers_);
    workers_.clear();
    workAvailable_.notify_all();
    lock.unlock();
    for (std::thread& worker : leaving) worker.join();
    lock.lock();
    started_ = false;
    for (uint32_t index = 0; index < slots_.size(); ++index) {
        Slot& slot = slots_[index];
        if (!slot.clip) continue;
        slot.clip.reset();
        ++slot.generation;
        freeSlots_.push_back(index);
    }
    frameDecoded_.notify_all();
}

void TheoraVideoKit::WorkerLoop(int index) {
    // Named so that a profiler's thread list, and the tests, can tell the kit's workers apart.
    pthread_setname_np(pthread_self(), kWorkerThreadName);
    Lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Clip> clip;
        workAvailable_.wait(lock, [&] { return index >= wantedWorkers_ || (clip = TakeWorkLocked()); });
        if (!clip) return;

        const int number = clip->nextFrame;
        const uint64_t epoch = clip->epoch;
        std::vector<uint8_t> pixels;
        if (!clip->spareBuffers.empty()) {
            pixels = std::move(clip->spareBuffers.back());
            clip->spareBuffers.pop_back();
        }
        lock.unlock();
        const bool decoded = clip->stream->DecodeFrame(number, pixels);
        lock.lock();

        clip->busy = false;
        if (clip->epoch == epoch) {
            if (decoded) {
                VideoFrame frame;
                frame.width = clip->width;
                frame.height = clip->height;
                frame.number = number;
                frame.time = clip->FrameTime(number);
                frame.pixels = std::move(pixels);
                clip->queue.push_back(std::move(frame));
                clip->nextFrame = number + 1;
                clip->ended = clip->nextFrame >= clip->frameCount;
            } else {
                clip->ended = true;  // damaged data: what came before it is what plays
            }
            frameDecoded_.notify_all();
        }
        // Another worker may have passed this clip over while it was busy.
        if (clip->WantsWork()) workAvailable_.notify_one();
    }
}

std::shared_ptr<TheoraVideoKit::Clip> TheoraVideoKit::TakeWorkLocked() {
    // The clip with the fewest frames in hand goes first, so no clip starves.
    std::shared_ptr<Clip> best;
    for (const Slot& slot : slots_)
        if (slot.clip && slot.clip->WantsWork() && (!best || slot.clip->queue.size() < best->queue.size()))
            best = slot.clip;
    if (best) best->busy = true;
    return best;
}

// --- clips ---------------------------------------------------------------------------------------

std::unique_ptr<VideoMemorySource> TheoraVideoKit::OpenMemorySource(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSourceBytes) return nullptr;
    std::ifstream file(path, std::ios::binary);
    auto source = std::make_unique<VideoMemorySource>();
    source->name = path;
    source->bytes.resize(static_cast<size_t>(size));
    if (!file || !file.read(reinterpret_cast<char*>(source->bytes.data()), static_cast<std::streamsize>(size)))
        return nullptr;
    return source;
}

VideoClip TheoraVideoKit::CreateClip(std::unique_ptr<VideoMemorySource> source, VideoOutputMode mode,
                                     int precachedFrames) {
    if (!source) return {};
    auto clip = std::make_shared<Clip>();
    clip->stream = TheoraStream::Open(source->bytes, mode);
    if (!clip->stream) return {};
    source.reset();  // the clip keeps the stream's packets, not the file
    clip->width = clip->stream->Width();
    clip->height = clip->stream->Height();
    clip->frameCount = clip->stream->FrameCount();
    clip->framesPerSecond = clip->stream->FramesPerSecond();
    clip->duration = clip->frameCount / clip->framesPerSecond;
    clip->precached = std::clamp(precachedFrames, 1, kMaxPrecachedFrames);
    const uint64_t frameBytes = uint64_t{4} * static_cast<uint64_t>(clip->width) * static_cast<uint64_t>(clip->height);
    clip->framesWithinBytes =
        static_cast<int>(std::clamp<uint64_t>(kMaxPrecachedBytes / frameBytes, 1, kMaxPrecachedFrames));

    Lock lock(mutex_);
    if (!started_) StartWorkersLocked(kDefaultWorkerThreads, lock);
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].clip = std::move(clip);
    workAvailable_.notify_one();
    return {index, slots_[index].generation};
}

TheoraVideoKit::Clip* TheoraVideoKit::Find(VideoClip clip) const {
    if (clip.slot >= slots_.size()) return nullptr;
    const Slot& slot = slots_[clip.slot];
    return slot.generation == clip.generation ? slot.clip.get() : nullptr;
}

bool TheoraVideoKit::DestroyClip(VideoClip clip) {
    Lock lock(mutex_);
    if (!Find(clip)) return false;
    Slot& slot = slots_[clip.slot];
    // A worker decoding it holds its own reference; the clip dies when that frame is done.
    slot.clip.reset();
    if (++slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(clip.slot);
    return true;
}

bool TheoraVideoKit::IsValid(VideoClip clip) const { return Ask(clip, false, [](const Clip&) { return true; }); }

template <typename Value, typename Read>
Value TheoraVideoKit::Ask(VideoClip clip, Value none, Read read) const {
    Lock lock(mutex_);
    const Clip* found = Find(clip);
    return found ? read(*found) : none;
}

template <typename Change>
bool TheoraVideoKit::Control(VideoClip clip, Change change) {
    Lock lock(mutex_);
    Clip* found = Find(clip);
    if (found) change(*found);
    return found != nullptr;
}

int TheoraVideoKit::Width(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.width; }); }
int TheoraVideoKit::Height(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.height; }); }
double TheoraVideoKit::Duration(VideoClip clip) const { return Ask(clip, 0.0, [](const Clip& c) { return c.duration; }); }
int TheoraVideoKit::FrameCount(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.frameCount; }); }
double TheoraVideoKit::FramesPerSecond(VideoClip clip) const {
    return Ask(clip, 0.0, [](const Clip& c) { return c.framesPerSecond; });
}
double TheoraVideoKit::TimePosition(VideoClip clip) const { return Ask(clip, 0.0, [](const Clip& c) { return c.time; }); }
bool TheoraVideoKit::IsDone(VideoClip clip) const {
    return Ask(clip, true, [](const Clip& c) { return c.ended && c.queue.empty(); });
}
bool TheoraVideoKit::IsPaused(VideoClip clip) const { return Ask(clip, true, [](const Clip& c) { return c.paused; }); }
int TheoraVideoKit::PrecachedFrames(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.precached; }); }
size_t TheoraVideoKit::HeldFrames(VideoClip clip) const {
    return Ask(clip, size_t{0}, [](const Clip& c) { return c.HeldFrames(); });
}
size_t TheoraVideoKit::QueuedFrames(VideoClip clip) const {
    return Ask(clip, size_t{0}, [](const Clip& c) { return c.queue.size(); });
}
bool TheoraVideoKit::IsSettled(VideoClip clip) const {
    return Ask(clip, true, [](const Clip& c) { return !c.busy && !c.WantsWork(); });
}

bool TheoraVideoKit::Update(VideoClip clip, double seconds) {
    return Control(clip, [&](Clip& c) {
        if (!c.paused && std::isfinite(seconds) && seconds > 0) c.time = std::min(c.time + seconds * c.speed, c.duration);
    });
}

bool TheoraVideoKit::Play(VideoClip clip) { return Control(clip, [](Clip& c) { c.paused = false; }); }
bool TheoraVideoKit::Pause(VideoClip clip) { return Control(clip, [](Clip& c) { c.paused = true; }); }

bool TheoraVideoKit::Restart(VideoClip clip) { return Seek(clip, 0); }

bool TheoraVideoKit::Seek(VideoClip clip, double seconds) {
    return Control(clip, [&](Clip& c) { SeekLocked(c, seconds); });
}

void TheoraVideoKit::SeekLocked(Clip& clip, double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, 0.0, clip.duration);
    const double frame = std::floor(seconds * clip.framesPerSecond + kTimeSlack);
    clip.time = seconds;
    while (!clip.queue.empty()) PopLocked(clip);
    clip.nextFrame = std::min(static_cast<int>(frame), clip.frameCount - 1);
    ++clip.epoch;
    clip.ended = false;
    workAvailable_.notify_one();
}

bool TheoraVideoKit::SetPlaybackSpeed(VideoClip clip, double factor) {
    return Control(clip, [&](Clip& c) {
        if (std::isfinite(factor)) c.speed = std::max(factor, 0.0);
    });
}

bool TheoraVideoKit::SetPrecachedFrames(VideoClip clip, int count) {
    return Control(clip, [&](Clip& c) {
        c.precached = std::clamp(count, 1, kMaxPrecachedFrames);
        workAvailable_.notify_one();
    });
}

bool TheoraVideoKit::WaitForQueuedLocked(Lock& lock, Clip& clip, size_t count, Deadline deadline) {
    frameDecoded_.wait_until(lock, deadline, [&] { return clip.queue.size() >= count || clip.ended || !started_; });
    return clip.queue.size() >= count;
}

double TheoraVideoKit::AdvanceToNextFrame(VideoClip clip) {
    Lock lock(mutex_);
    Clip* found = Find(clip);
    if (!found) return 0;
    // A head that has been shown is the current frame: the next one lies behind it, and the
    // head gives up its place so that a one-frame queue can take that one.
    if (!found->queue.empty() && found->headShown) {
        PopLocked(*found);
        workAvailable_.notify_one();
    }
    const Deadline deadline = std::chrono::steady_clock::now() + frameWaitLimit_;
    if (WaitForQueuedLocked(lock, *found, 1, deadline))
        found->time = std::max(found->time, found->queue.front().time);
    else if (found->ended)
        found->time = found->duration;
    return found->time;
}

const VideoFrame* TheoraVideoKit::NextFrameLocked(Clip& clip) {
    std::deque<VideoFrame>& queue = clip.queue;
    bool dropped = false;
    while (queue.size() >= 2 && queue[1].time <= clip.time + kTimeSlack) {
        PopLocked(clip);
        dropped = true;
    }
    if (dropped) workAvailable_.notify_one();
    if (queue.empty() || queue.front().time > clip.time + kTimeSlack) return nullptr;
    clip.headShown = true;
    return &queue.front();
}

const VideoFrame* TheoraVideoKit::NextFrame(VideoClip clip) {
    Lock lock(mutex_);
    Clip* found = Find(clip);
    return found ? NextFrameLocked(*found) : nullptr;
}

const VideoFrame* TheoraVideoKit::WaitForNextFrame(VideoClip clip, std::chrono::milliseconds limit) {
    Lock lock(mutex_);
    Clip* found = Find(clip);
    if (!found) return nullptr;
    if (const VideoFrame* frame = NextFrameLocked(*found)) return frame;
    const Deadline deadline = std::chrono::steady_clock::now() + std::max(limit, std::chrono::milliseconds(0));
    if (!WaitForQueuedLocked(lock, *found, 1, deadline)) return nullptr;
    found->time = std::max(found->time, found->queue.front().time);
    return NextFrameLocked(*found);
}

bool TheoraVideoKit::PopFrame(VideoClip clip) {
    Lock lock(mutex_);
    Clip* found = Find(clip);
    if (!found || found->queue.empty()) return false;
    PopLocked(*found);
    workAvailable_.notify_one();
    return true;
}

void TheoraVideoKit::PopLocked(Clip& clip) {
    if (clip.spareBuffers.size() + clip.queue.size() <= clip.HeldFrames())
        clip.spareBuffers.push_back(std::move(clip.queue.front().pixels));
    clip.queue.pop_front();
    clip.headShown = false;
}

}  // namespace OstrinEngine::platform
