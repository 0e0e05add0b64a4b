/*
 * Simulates the audio library for tests in one map from handle to Object. That map holds samples,
 * the playback channels taken from them, and streams, with modules being streams that carry a
 * flag. Most interface calls log themselves in calls, look the handle up through FindKind or
 * FindChannel (a miss sets the Handle error), and end in Fail or Done, so ErrorCode describes the
 * last such call. Positions and running slides change only when Advance moves them. Init must come
 * before loading and the global calls, and Free drops every object and closes the library.
 */
#include "platform/fake/FakeAudioLibrary.h"

#include <algorithm>
#include <cmath>

namespace OstrinEngine::platform {

// Adding a name again replaces its length, rate and channels; only objects loaded afterwards see
// the change, because Load copies these values.
void FakeAudioLibrary::AddFile(const std::string& name, double seconds, int rate, int channels) {
    files_[name] = File{seconds, rate, channels};
}

// Keyed by the exact bytes, so Load finds it only when the source's data and size reproduce this
// string byte for byte.
void FakeAudioLibrary::AddMemoryFile(const std::string& bytes, double seconds, int rate, int channels) {
    memoryFiles_[bytes] = File{seconds, rate, channels};
}

void FakeAudioLibrary::Advance(double seconds) {
    for (auto& [handle, object] : objects_) {
        // Slides move even on paused or stopped channels, because the playing check comes after
        // this loop.
        for (auto slide = object.slides.begin(); slide != object.slides.end();) {
            Slide& s = slide->second;
            s.elapsed += seconds;
            // A slide with zero length finishes at once. For example, volume going from 1.0 to 0.0
            // over 2 s and advanced 0.5 s gets done = 0.25 and volume 0.75.
            const double done = s.seconds > 0.0 ? std::min(1.0, s.elapsed / s.seconds) : 1.0;
            Apply(object, slide->first, static_cast<float>(s.from + (s.to - s.from) * done), 0);
            // erase returns the following iterator, so removing a finished slide does not skip the
            // next one.
            slide = done >= 1.0 ? object.slides.erase(slide) : std::next(slide);
        }
        // Objects with zero frames skip the position math, which also keeps the modulo below away
        // from zero.
        if (object.state != ChannelState::Playing || object.frames == 0) continue;
        // Only whole frames are added: 0.5 s at 44100 Hz adds 22050, and any fraction is dropped
        // on each call.
        object.position += static_cast<int64_t>(seconds * object.rate);
        if (object.position < object.frames) continue;
        if (object.flags & kChannelLoop) {
            // A 100-frame looping channel at position 130 wraps to 30.
            object.position %= object.frames;
        } else {
            // The position is pinned at the end, so a later ChannelPlay without restart starts
            // again from zero.
            object.position = object.frames;
            object.state = ChannelState::Stopped;
        }
    }
}

// Logs nothing and leaves the error code alone, so tests can inspect objects without changing what
// ErrorCode reports.
const FakeAudioLibrary::Object* FakeAudioLibrary::Find(AudioHandle handle) const {
    const auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : &found->second;
}

int FakeAudioLibrary::CallCount(const std::string& operation) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const Call& call) { return call.operation == operation; }));
}

void FakeAudioLibrary::Record(const char* operation, AudioHandle handle, double value, int attribute) {
    calls.push_back({operation, handle, value, attribute});
}

// Returns false so callers can write return Fail(...); in functions that return a handle, that
// false becomes handle 0.
bool FakeAudioLibrary::Fail(AudioError code) {
    error_ = code;
    return false;
}

bool FakeAudioLibrary::Done() {
    error_ = AudioError::Ok;
    return true;
}

// A handle of the wrong kind fails exactly like an unknown one.
FakeAudioLibrary::Object* FakeAudioLibrary::FindKind(AudioHandle handle, Object::Kind kind) {
    const auto found = objects_.find(handle);
    if (found == objects_.end() || found->second.kind != kind) {
        Fail(AudioError::Handle);
        return nullptr;
    }
    return &found->second;
}

// Accepts streams (modules included) and sample channels, but not samples themselves.
FakeAudioLibrary::Object* FakeAudioLibrary::FindChannel(AudioHandle handle) {
    const auto found = objects_.find(handle);
    if (found == objects_.end() || found->second.kind == Object::Kind::Sample) {
        Fail(AudioError::Handle);
        return nullptr;
    }
    return &found->second;
}

uint32_t FakeAudioLibrary::Version() {
    Record("Version");
    return kAudioLibraryVersion;
}

bool FakeAudioLibrary::Init(int device, uint32_t frequency, uint32_t, IWindow*) {
    // Frequency and device are logged; the flags and window arguments are not used.
    Record("Init", 0, frequency, device);
    if (open_) return Fail(AudioError::Already);
    if (device != kDefaultAudioDevice && device != kNoSoundDevice) return Fail(AudioError::Device);
    // initFails affects only the default device, so opening with no sound still succeeds.
    if (initFails && device == kDefaultAudioDevice) return Fail(AudioError::Driver);
    open_ = true;
    noSound_ = device == kNoSoundDevice;
    // Group volumes are reset on every Init, so GetGroupVolume reads 1 again.
    groupVolumes_.clear();
    return Done();
}

bool FakeAudioLibrary::Stop() {
    Record("Stop");
    if (!open_) return Fail(AudioError::Init);
    for (auto& [handle, object] : objects_) {
        // Stop pauses playing channels without marking them held, so a later Start does not resume
        // them; it also clears marks left by an earlier Pause.
        if (object.state == ChannelState::Playing) object.state = ChannelState::Paused;
        object.heldByPause = false;
    }
    return Done();
}

bool FakeAudioLibrary::Pause() {
    Record("Pause");
    if (!open_) return Fail(AudioError::Init);
    for (auto& [handle, object] : objects_) {
        if (object.state != ChannelState::Playing) continue;
        object.state = ChannelState::Paused;
        // Only channels paused here are marked, so Start resumes these and leaves channels paused
        // through ChannelPause alone.
        object.heldByPause = true;
    }
    return Done();
}

bool FakeAudioLibrary::Start() {
    Record("Start");
    if (!open_) return Fail(AudioError::Init);
    for (auto& [handle, object] : objects_) {
        if (object.heldByPause && object.state == ChannelState::Paused) object.state = ChannelState::Playing;
        object.heldByPause = false;
    }
    return Done();
}

bool FakeAudioLibrary::Free() {
    Record("Free");
    if (!open_) return Fail(AudioError::Init);
    // next_ keeps counting after Free, so a handle from before Free never names a newer object.
    objects_.clear();
    open_ = false;
    return Done();
}

AudioHandle FakeAudioLibrary::Load(const AudioSource& source, Object::Kind kind, uint32_t flags) {
    if (!open_) return Fail(AudioError::Init);
    const bool inMemory = source.data != nullptr;
    // A non-null data pointer means a memory source, whose size bytes become the lookup key.
    const auto file = inMemory ? memoryFiles_.find(std::string(static_cast<const char*>(source.data), source.size))
                               : files_.find(source.fileName);
    if (file == (inMemory ? memoryFiles_.end() : files_.end())) return Fail(AudioError::FileOpen);
    Object object;
    object.kind = kind;
    object.fileName = source.fileName;
    object.rate = file->second.rate;
    object.channels = file->second.channels;
    // The length is in whole frames: 1.5 s at 22050 Hz gives 33075.
    object.frames = static_cast<int64_t>(file->second.seconds * object.rate);
    object.frequency = static_cast<float>(object.rate);
    object.flags = flags;
    // Handles start at 1 and only grow, so 0 stays free to mean failure.
    const AudioHandle handle = next_++;
    objects_[handle] = object;
    Done();
    return handle;
}

AudioHandle FakeAudioLibrary::SampleLoad(const AudioSource& source, uint32_t maxPlaybacks, uint32_t flags) {
    const AudioHandle handle = Load(source, Object::Kind::Sample, flags);
    // Logged after Load so the entry carries the new handle, or 0 on failure, with the flags in
    // value.
    Record("SampleLoad", handle, flags);
    if (handle) objects_[handle].maxPlaybacks = maxPlaybacks;
    return handle;
}

AudioHandle FakeAudioLibrary::SampleGetChannel(AudioHandle handle, bool onlyNew) {
    Record("SampleGetChannel", handle, onlyNew);
    Object* found = FindKind(handle, Object::Kind::Sample);
    if (!found) return 0;
    Object& sample = *found;
    // Resets a reused channel to the sample's defaults and current flags while keeping its handle
    // and rate.
    auto renew = [&](AudioHandle playback) {
        Object& channel = objects_[playback];
        channel.state = ChannelState::Stopped;
        channel.position = 0;
        channel.volume = 1.0f;
        channel.frequency = static_cast<float>(channel.rate);
        channel.pan = 0.0f;
        channel.slides.clear();
        channel.flags = sample.flags;
        Done();
        return playback;
    };
    // A stopped playback is reused first, before the cap is considered.
    for (AudioHandle playback : sample.playbacks) {
        if (objects_[playback].state == ChannelState::Stopped) return renew(playback);
    }
    // At the cap, onlyNew or a missing override flag fails with NoChannel. Otherwise the quietest
    // channel is taken, and on a tie the earliest in the list wins because the comparison is
    // strict.
    if (sample.playbacks.size() >= sample.maxPlaybacks) {
        if (onlyNew || !(sample.flags & kSampleOverrideQuietest)) return Fail(AudioError::NoChannel);
        AudioHandle quietest = sample.playbacks.front();
        for (AudioHandle playback : sample.playbacks) {
            if (objects_[playback].volume < objects_[quietest].volume) quietest = playback;
        }
        return renew(quietest);
    }
    // The new channel copies the sample's file data, flags and defaults but not its playbacks
    // list.
    Object channel = sample;
    channel.kind = Object::Kind::SampleChannel;
    channel.playbacks.clear();
    const AudioHandle playback = next_++;
    objects_[playback] = channel;
    sample.playbacks.push_back(playback);
    Done();
    return playback;
}

bool FakeAudioLibrary::SampleFree(AudioHandle handle) {
    Record("SampleFree", handle);
    const Object* sample = FindKind(handle, Object::Kind::Sample);
    if (!sample) return false;
    // The sample's channels are freed with it, and their handles then fail lookups.
    for (AudioHandle playback : sample->playbacks) objects_.erase(playback);
    objects_.erase(handle);
    return Done();
}

AudioHandle FakeAudioLibrary::StreamCreate(const AudioSource& source, uint32_t flags) {
    const AudioHandle handle = Load(source, Object::Kind::Stream, flags);
    Record("StreamCreate", handle, flags);
    return handle;
}

bool FakeAudioLibrary::StreamFree(AudioHandle handle) {
    Record("StreamFree", handle);
    if (!FindKind(handle, Object::Kind::Stream)) return false;
    objects_.erase(handle);
    return Done();
}

// A module here is a stream of one order with one row.
AudioHandle FakeAudioLibrary::ModuleLoad(const AudioSource& source, uint32_t flags) {
    const AudioHandle handle = Load(source, Object::Kind::Stream, flags);
    Record("ModuleLoad", handle, flags);
    // The flag is set only on success, since a failed load returns 0.
    if (handle) objects_[handle].module = true;
    return handle;
}

int FakeAudioLibrary::ModuleOrderCount(AudioHandle handle) {
    Record("ModuleOrderCount", handle);
    // FindChannel accepts any channel, so a stream that is not a module also reports one order.
    if (!FindChannel(handle)) return -1;
    Done();
    return 1;
}

bool FakeAudioLibrary::ModuleGetPosition(AudioHandle handle, int* order, int* row) {
    Record("ModuleGetPosition", handle);
    if (!FindChannel(handle)) return false;
    *order = *row = 0;
    return Done();
}

bool FakeAudioLibrary::ModuleSetPosition(AudioHandle handle, int order, int row) {
    // Row goes into value and order into attribute.
    Record("ModuleSetPosition", handle, row, order);
    Object* module = FindChannel(handle);
    if (!module) return false;
    // Only order 0, row 0 exists, and setting it rewinds to the start.
    if (order != 0 || row != 0) return Fail(AudioError::IllegalParam);
    module->position = 0;
    return Done();
}

bool FakeAudioLibrary::ChannelGetInfo(AudioHandle handle, ChannelInfo* info) {
    Record("ChannelGetInfo", handle);
    const Object* channel = FindChannel(handle);
    if (!channel) return false;
    *info = ChannelInfo{static_cast<uint32_t>(channel->rate), static_cast<uint32_t>(channel->channels), channel->flags};
    return Done();
}

bool FakeAudioLibrary::ChannelSetFlags(AudioHandle handle, uint32_t flags, uint32_t mask) {
    Record("ChannelSetFlags", handle, flags);
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    // Only the loop bit can change: flags 0 with every mask bit set clears looping and leaves all
    // other bits alone.
    const uint32_t changing = mask & kChannelLoop;
    channel->flags = (channel->flags & ~changing) | (flags & changing);
    return Done();
}

bool FakeAudioLibrary::ChannelPlay(AudioHandle handle, bool restart) {
    Record("ChannelPlay", handle, restart);
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    // A stopped channel that ran to its end starts over; one stopped mid-file resumes where it
    // was.
    if (restart || (channel->state == ChannelState::Stopped && channel->position >= channel->frames)) {
        channel->position = 0;
    }
    channel->state = ChannelState::Playing;
    return Done();
}

bool FakeAudioLibrary::ChannelPause(AudioHandle handle) {
    Record("ChannelPause", handle);
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    // Pausing twice fails with Already, and pausing a stopped channel fails with NoPlay.
    if (channel->state == ChannelState::Paused) return Fail(AudioError::Already);
    if (channel->state == ChannelState::Stopped) return Fail(AudioError::NoPlay);
    channel->state = ChannelState::Paused;
    return Done();
}

bool FakeAudioLibrary::ChannelStop(AudioHandle handle) {
    Record("ChannelStop", handle);
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    // The position is kept, so ChannelPlay resumes from it unless it is at the end.
    channel->state = ChannelState::Stopped;
    return Done();
}

ChannelState FakeAudioLibrary::ChannelIsActive(AudioHandle handle) {
    Record("ChannelIsActive", handle);
    const Object* channel = FindChannel(handle);
    // An unknown handle reads as Stopped, with the Handle error set.
    if (!channel) return ChannelState::Stopped;
    Done();
    return channel->state;
}

bool FakeAudioLibrary::Apply(Object& channel, ChannelAttribute attribute, float value, int index) {
    // Without this, NaN would pass through std::clamp unchanged, since every comparison with it is
    // false.
    if (std::isnan(value)) value = 0.0f;
    switch (attribute) {
    case ChannelAttribute::Frequency: channel.frequency = std::clamp(value, 100.0f, 100000.0f); return true;
    case ChannelAttribute::Volume:
        channel.volume = std::clamp(value, 0.0f, 1.0f);
        // Slide steps from Advance also land in this history.
        channel.volumes.push_back(channel.volume);
        return true;
    case ChannelAttribute::Pan: channel.pan = std::clamp(value, -1.0f, 1.0f); return true;
    case ChannelAttribute::ModuleAmplify:
        if (!channel.module) return false;
        channel.amplify = std::clamp(value, 0.0f, 100.0f);
        return true;
    case ChannelAttribute::ModuleChannelVolume:
    case ChannelAttribute::ModuleInstrumentVolume:
        // Per-index volumes exist only on modules and only for indices that are not negative.
        if (!channel.module || index < 0) return false;
        (attribute == ChannelAttribute::ModuleChannelVolume ? channel.moduleChannelVolumes
                                                            : channel.instrumentVolumes)[index] =
            std::clamp(value, 0.0f, 1.0f);
        return true;
    }
    return false;
}

bool FakeAudioLibrary::ChannelSetAttribute(AudioHandle handle, ChannelAttribute attribute, float value, int index) {
    // The logged attribute is the enum value plus index.
    Record("ChannelSetAttribute", handle, value, static_cast<int>(attribute) + index);
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    if (!Apply(*channel, attribute, value, index)) return Fail(AudioError::IllegalType);
    // A direct set cancels a running slide of the same attribute; otherwise the next Advance would
    // overwrite the new value.
    channel->slides.erase(attribute);
    return Done();
}

bool FakeAudioLibrary::ChannelGetAttribute(AudioHandle handle, ChannelAttribute attribute, float* value, int index) {
    Record("ChannelGetAttribute", handle, 0.0, static_cast<int>(attribute) + index);
    const Object* channel = FindChannel(handle);
    if (!channel) return false;
    // Module volumes that were never set read as 1.
    auto indexed = [&](const std::map<int, float>& volumes) {
        const auto found = volumes.find(index);
        return found == volumes.end() ? 1.0f : found->second;
    };
    switch (attribute) {
    case ChannelAttribute::Frequency: *value = channel->frequency; return Done();
    case ChannelAttribute::Volume: *value = channel->volume; return Done();
    case ChannelAttribute::Pan: *value = channel->pan; return Done();
    default: break;
    }
    // Reached only for module attributes.
    if (!channel->module || index < 0) return Fail(AudioError::IllegalType);
    if (attribute == ChannelAttribute::ModuleAmplify) *value = channel->amplify;
    if (attribute == ChannelAttribute::ModuleChannelVolume) *value = indexed(channel->moduleChannelVolumes);
    if (attribute == ChannelAttribute::ModuleInstrumentVolume) *value = indexed(channel->instrumentVolumes);
    return Done();
}

bool FakeAudioLibrary::ChannelSlideAttribute(AudioHandle handle, ChannelAttribute attribute, float value,
                                             uint32_t milliseconds) {
    Record("ChannelSlideAttribute", handle, value, static_cast<int>(attribute));
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    float from = 0.0f;
    switch (attribute) {
    case ChannelAttribute::Frequency: from = channel->frequency; break;
    case ChannelAttribute::Volume: from = channel->volume; break;
    case ChannelAttribute::Pan: from = channel->pan; break;
    // Only frequency, volume and pan can slide.
    default: return Fail(AudioError::IllegalType);
    }
    // A duration of zero applies the value at once and cancels any slide already running.
    if (milliseconds == 0) {
        Apply(*channel, attribute, value, 0);
        channel->slides.erase(attribute);
    } else {
        // The slide starts from the current value and replaces any earlier slide on the same
        // attribute; for example, 250 ms becomes 0.25 s.
        channel->slides[attribute] = Slide{from, value, milliseconds / 1000.0, 0.0};
    }
    return Done();
}

bool FakeAudioLibrary::ChannelIsSliding(AudioHandle handle) {
    Record("ChannelIsSliding", handle);
    const Object* channel = FindChannel(handle);
    if (!channel) return false;
    Done();
    return !channel->slides.empty();
}

int64_t FakeAudioLibrary::ChannelGetLength(AudioHandle handle) {
    Record("ChannelGetLength", handle);
    const Object* channel = FindChannel(handle);
    if (!channel) return -1;
    Done();
    // Bytes assume 16-bit samples: 1000 stereo frames give 4000 bytes.
    return channel->frames * channel->channels * 2;
}

int64_t FakeAudioLibrary::ChannelGetPosition(AudioHandle handle) {
    Record("ChannelGetPosition", handle);
    const Object* channel = FindChannel(handle);
    if (!channel) return -1;
    Done();
    return channel->position * channel->channels * 2;
}

bool FakeAudioLibrary::ChannelSetPosition(AudioHandle handle, int64_t bytes) {
    Record("ChannelSetPosition", handle, static_cast<double>(bytes));
    Object* channel = FindChannel(handle);
    if (!channel) return false;
    // Bytes round down to whole frames and are clamped to [0, frames]; for example, 4003 bytes in
    // stereo give frame 1000.
    channel->position = std::clamp<int64_t>(bytes / (channel->channels * 2), 0, channel->frames);
    // Seeking to the end stops the channel, matching what Advance does when a channel runs off its
    // end.
    if (channel->position == channel->frames) channel->state = ChannelState::Stopped;
    return Done();
}

double FakeAudioLibrary::ChannelBytesToSeconds(AudioHandle handle, int64_t bytes) {
    Record("ChannelBytesToSeconds", handle, static_cast<double>(bytes));
    const Object* channel = FindChannel(handle);
    if (!channel) return -1.0;
    if (bytes < 0) {
        Fail(AudioError::IllegalParam);
        return -1.0;
    }
    Done();
    // For example, 176400 bytes at 44100 Hz in stereo give 1.0 s.
    return static_cast<double>(bytes) / (static_cast<double>(channel->rate) * channel->channels * 2);
}

int64_t FakeAudioLibrary::ChannelSecondsToBytes(AudioHandle handle, double seconds) {
    Record("ChannelSecondsToBytes", handle, seconds);
    const Object* channel = FindChannel(handle);
    if (!channel) return -1;
    Done();
    // Negative values, zero and NaN all give 0.
    if (!(seconds > 0.0)) return 0;
    // Seconds are floored to whole frames first, so 0.5 s at 44100 Hz in stereo gives 22050 × 4 =
    // 88200 bytes.
    return static_cast<int64_t>(std::floor(seconds * channel->rate)) * channel->channels * 2;
}

bool FakeAudioLibrary::SetGroupVolume(ChannelGroup group, float volume) {
    Record("SetGroupVolume", 0, volume, static_cast<int>(group));
    if (!open_) return Fail(AudioError::Init);
    // NaN becomes 0 and other values are clamped to [0, 1].
    groupVolumes_[group] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    return Done();
}

float FakeAudioLibrary::GetGroupVolume(ChannelGroup group) {
    // Groups that were never set read 1; this call is not logged and leaves the error code
    // unchanged.
    const auto found = groupVolumes_.find(group);
    return found == groupVolumes_.end() ? 1.0f : found->second;
}

}  // namespace OstrinEngine::platform
