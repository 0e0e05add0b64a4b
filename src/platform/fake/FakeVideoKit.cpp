/*
 * Plays clips of videos described with AddVideo, using no decoder. Clips sit in a vector of slots.
 * A handle is a slot index plus that slot's generation, so a handle whose clip was destroyed no
 * longer matches. Every call goes through Find, and a stale handle gets a fixed default answer.
 * Update moves a clip's time. Materialise, used by NextFrame and WaitForNextFrame, drops frames
 * that are already overtaken and shows the head frame once it is due. PopFrame and
 * AdvanceToNextFrame move the head on.
 */
#include "platform/fake/FakeVideoKit.h"

#include <algorithm>
#include <cmath>

namespace OstrinEngine::platform {

// Counts occupied slots only; CreatedClipCount counts every clip ever made, destroyed ones
// included.
int FakeVideoKit::LiveClipCount() const {
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.clip.has_value(); }));
}

// Only the first call after construction or Shutdown sets the count. Start(0) gives 1 worker, and
// a count above kMaxWorkerThreads is cut to that limit.
void FakeVideoKit::Start(int workerThreads) {
    if (started_) return;
    started_ = true;
    workers_ = std::clamp(workerThreads, 1, kMaxWorkerThreads);
}

// Unlike Start, this overrides a count already set, and it also marks the kit started.
void FakeVideoKit::SetWorkerThreadCount(int count) {
    started_ = true;
    workers_ = std::clamp(count, 1, kMaxWorkerThreads);
}

// Every live clip is emptied and its slot's generation is bumped, so old handles fail Find. The
// slots stay, and later clips reuse their indices.
void FakeVideoKit::Shutdown() {
    for (Slot& slot : slots_) {
        if (!slot.clip) continue;
        slot.clip.reset();
        ++slot.generation;
    }
    started_ = false;
    workers_ = 0;
}

// An undecodable path also gets a source, but CreateClip finds no video under that name and
// returns an empty clip. A path never added gives nullptr.
std::unique_ptr<VideoMemorySource> FakeVideoKit::OpenMemorySource(const std::string& path) {
    if (!videos_.count(path) && !undecodable_.count(path)) return nullptr;
    auto source = std::make_unique<VideoMemorySource>();
    source->name = path;
    return source;
}

// Returns a default VideoClip for a null source, an undecodable name, or a video with a
// non-positive size or frame count. A frame rate below 1 is also refused, and `!(fps >= 1)`
// refuses NaN too. Otherwise it starts the kit with the default thread count, which does nothing
// if the kit is already started.
VideoClip FakeVideoKit::CreateClip(std::unique_ptr<VideoMemorySource> source, VideoOutputMode mode,
                                   int precachedFrames) {
    if (!source) return {};
    const auto found = videos_.find(source->name);
    if (found == videos_.end()) return {};
    const FakeVideo& video = found->second;
    if (video.width <= 0 || video.height <= 0 || video.frameCount <= 0 || !(video.framesPerSecond >= 1)) return {};
    Start(kDefaultWorkerThreads);
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& slot) { return !slot.clip; });
    // insert returns an iterator to the new slot, which replaces `free`. A new slot starts at
    // generation 1.
    if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
    free->clip = Clip();
    free->clip->video = video;
    free->clip->mode = mode;
    // A request for 0 precached frames becomes 1.
    free->clip->precached = std::clamp(precachedFrames, 1, kMaxPrecachedFrames);
    ++created_;
    // The new clip starts paused at time 0 with frame 0 at the head. The handle carries the slot's
    // current generation.
    return {static_cast<uint32_t>(free - slots_.begin()), free->generation};
}

FakeVideoKit::Clip* FakeVideoKit::Find(VideoClip clip) {
    return const_cast<Clip*>(static_cast<const FakeVideoKit*>(this)->Find(clip));
}

const FakeVideoKit::Clip* FakeVideoKit::Find(VideoClip clip) const {
    // A handle fails when its slot is out of range, its generation is behind, or its slot is
    // empty.
    if (clip.slot >= slots_.size()) return nullptr;
    const Slot& slot = slots_[clip.slot];
    return slot.generation == clip.generation && slot.clip ? &*slot.clip : nullptr;
}

bool FakeVideoKit::DestroyClip(VideoClip clip) {
    if (!Find(clip)) return false;
    Slot& slot = slots_[clip.slot];
    slot.clip.reset();
    // The generation wraps to 1 rather than 0 when a destroy overflows it.
    if (++slot.generation == 0) slot.generation = 1;
    return true;
}

// Each query below passes its answer for a stale handle as `none`. As a result, IsDone and
// IsPaused report true for a stale handle, while sizes and times report 0.
template <typename Value, typename Read>
Value FakeVideoKit::Ask(VideoClip clip, Value none, Read read) const {
    const Clip* found = Find(clip);
    return found ? read(*found) : none;
}

int FakeVideoKit::Width(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.video.width; }); }
int FakeVideoKit::Height(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.video.height; }); }
double FakeVideoKit::Duration(VideoClip clip) const { return Ask(clip, 0.0, [](const Clip& c) { return c.Duration(); }); }
int FakeVideoKit::FrameCount(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.video.frameCount; }); }
double FakeVideoKit::FramesPerSecond(VideoClip clip) const {
    return Ask(clip, 0.0, [](const Clip& c) { return c.video.framesPerSecond; });
}
double FakeVideoKit::TimePosition(VideoClip clip) const { return Ask(clip, 0.0, [](const Clip& c) { return c.time; }); }
bool FakeVideoKit::IsDone(VideoClip clip) const {
    // A clip is done only once every frame has been popped, not when its time reaches the
    // duration.
    return Ask(clip, true, [](const Clip& c) { return c.head >= c.video.frameCount; });
}
bool FakeVideoKit::IsPaused(VideoClip clip) const { return Ask(clip, true, [](const Clip& c) { return c.paused; }); }
int FakeVideoKit::PrecachedFrames(VideoClip clip) const { return Ask(clip, 0, [](const Clip& c) { return c.precached; }); }

// Only time moves here; frames are dropped later by Materialise. A paused clip, or a step that is
// non-finite or not positive, leaves time alone but still returns true. Example: 6 frames at 10
// fps last 0.6 s, so time 0.5 plus a 0.2 s step at speed 1 stops at 0.6.
bool FakeVideoKit::Update(VideoClip clip, double seconds) {
    Clip* found = Find(clip);
    if (found && !found->paused && std::isfinite(seconds) && seconds > 0)
        found->time = std::min(found->time + seconds * found->speed, found->Duration());
    return found != nullptr;
}

bool FakeVideoKit::Play(VideoClip clip) {
    Clip* found = Find(clip);
    if (found) found->paused = false;
    return found != nullptr;
}

bool FakeVideoKit::Pause(VideoClip clip) {
    Clip* found = Find(clip);
    if (found) found->paused = true;
    return found != nullptr;
}

// A non-finite target goes to 0. The head is the frame at the new time, with a 1e-6 allowance
// against rounding: 0.3 s at 10 fps gives 2.9999999999999996, which becomes 3. Seeking to 0.6 s
// with 6 frames gives 6, which is capped to 5, so the last frame is shown again.
bool FakeVideoKit::Seek(VideoClip clip, double seconds) {
    Clip* found = Find(clip);
    if (!found) return false;
    found->time = std::isfinite(seconds) ? std::clamp(seconds, 0.0, found->Duration()) : 0;
    const int frame = static_cast<int>(std::floor(found->time * found->video.framesPerSecond + 1e-6));
    found->head = std::min(frame, found->video.frameCount - 1);
    found->headShown = false;
    return true;
}

bool FakeVideoKit::SetPlaybackSpeed(VideoClip clip, double factor) {
    Clip* found = Find(clip);
    if (!found) return false;
    // A NaN or infinite factor is ignored, yet the call still succeeds. A negative factor becomes
    // 0, which freezes time in Update.
    if (std::isfinite(factor)) found->speed = std::max(factor, 0.0);
    return true;
}

bool FakeVideoKit::SetPrecachedFrames(VideoClip clip, int count) {
    Clip* found = Find(clip);
    if (!found) return false;
    found->precached = std::clamp(count, 1, kMaxPrecachedFrames);
    return true;
}

// A head that was already shown is popped first. Time then moves forward to the new head's time
// and never back. Once every frame is popped, time jumps to the duration. Example at 10 fps: head
// 2 shown at time 0.25 becomes head 3 at time 0.3.
double FakeVideoKit::AdvanceToNextFrame(VideoClip clip) {
    Clip* found = Find(clip);
    if (!found) return 0;
    if (found->headShown) Drop(*found);
    found->time = found->head < found->video.frameCount ? std::max(found->time, found->FrameTime(found->head))
                                                         : found->Duration();
    return found->time;
}

const VideoFrame* FakeVideoKit::Materialise(Clip& clip) {
    while (clip.Due(clip.head + 1)) Drop(clip);
    if (!clip.Due(clip.head)) return nullptr;
    // Marks the head so that the next AdvanceToNextFrame pops it.
    clip.headShown = true;
    VideoFrame& frame = clip.frame;
    frame.width = clip.video.width;
    frame.height = clip.video.height;
    frame.number = clip.head;
    frame.time = clip.FrameTime(clip.head);
    const auto& pictures = clip.video.pictures;
    if (!pictures.empty()) {
        // Pictures repeat in turn: with 3 pictures, frame 7 shows pictures[1].
        frame.pixels = pictures[static_cast<size_t>(clip.head) % pictures.size()];
    } else {
        frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height * 4);
        for (size_t i = 0; i < frame.pixels.size(); i += 4) {
            // The frame number is cut to one byte, so frame 300 gives 44.
            frame.pixels[i] = static_cast<uint8_t>(clip.head);
            frame.pixels[i + 1] = 0x40;
            frame.pixels[i + 2] = 0x80;
            frame.pixels[i + 3] = 0xFF;
        }
    }
    return &frame;
}

const VideoFrame* FakeVideoKit::NextFrame(VideoClip clip) {
    Clip* found = Find(clip);
    return found ? Materialise(*found) : nullptr;
}

// The time limit is not used. A head that is not yet due is made due by moving time to it. So the
// result is null only for a stale handle or once every frame is popped.
const VideoFrame* FakeVideoKit::WaitForNextFrame(VideoClip clip, std::chrono::milliseconds) {
    Clip* found = Find(clip);
    if (!found) return nullptr;
    if (const VideoFrame* frame = Materialise(*found)) return frame;
    if (found->head >= found->video.frameCount) return nullptr;
    found->time = std::max(found->time, found->FrameTime(found->head));
    return Materialise(*found);
}

bool FakeVideoKit::PopFrame(VideoClip clip) {
    Clip* found = Find(clip);
    // A frame is popped whether or not it was due or shown. The call fails only when no frame is
    // left.
    if (!found || found->head >= found->video.frameCount) return false;
    Drop(*found);
    return true;
}

// Clears the shown mark so the new head must be shown before AdvanceToNextFrame pops it.
void FakeVideoKit::Drop(Clip& clip) {
    ++clip.head;
    clip.headShown = false;
}

}  // namespace OstrinEngine::platform
