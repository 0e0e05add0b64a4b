/*
 * Plays samples, streams and modules through OpenAL. Impl joins the object table, the group levels
 * and the streamer, and one mutex guards them all. Every public call takes that mutex, as does the
 * stream thread started in Init, whose rounds run StreamStep. A sample is decoded whole into
 * buffers, and each playback of it is a SampleChannel with two sources of its own. Streams and
 * modules are fed by a decoder through queued buffer pairs. Init must succeed before the other
 * calls. Free undoes it, and ErrorCode reads the error each call leaves behind.
 */
#include "platform/openal/AlAudioLibrary.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/openal/AlAudioObject.h"
#include "platform/openal/AlLevels.h"
#include "platform/openal/AlObjectTable.h"
#include "platform/openal/AlStreamer.h"
#include "platform/openal/AudioDecoder.h"

namespace OstrinEngine::platform {
namespace {

// Each stream gets this many buffer pairs, one buffer per source side, to queue ahead.
constexpr int kQueuedBlocks = 4;
// Every loaded sample holds a channel of two sources, so ask for more than OpenAL's default 256.
constexpr ALCint kSources = 2048;

// OpenAL's current context is process-wide: one library at a time may hold the output.
std::atomic<bool> gOutputTaken{false};

}  // namespace

// The table's `objects`, the levels and the streamer's Service, Refresh and slide steps are used
// unqualified through these bases.
struct AlAudioLibrary::Impl : AlObjectTable, AlLevels, AlStreamer {
    Output output;
    std::mutex mutex;
    // A non-null `device` is the test for "initialised" that every public call makes.
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool directChannels = false;
    // Kept so ModuleLoad can tell whether Init ran again at another rate while it waited.
    int outputRate = 0;

    // Runs `act` on the channel (or module) a handle names, under the lock; `failed` when it
    // names none.
    template <class R, class F>
    R With(AudioHandle handle, bool module, R failed, F&& act) {
        // `module` chooses which lookup the handle must pass; an unknown handle gives `failed`
        // without running `act`.
        std::lock_guard<std::mutex> lock(mutex);
        AlAudioObject* channel = module ? FindModule(handle) : FindChannel(handle);
        return channel ? act(*channel) : failed;
    }

    // A stream's sources play stereo straight to the speakers; a sample channel's play mono,
    // one hard left and one hard right, where the output's panning puts each wholly on its side.
    bool NewSources(AlAudioObject& channel) {
        // Clears any earlier error so the check below sees only alGenSources'.
        alGetError();
        alGenSources(2, channel.sources.data());
        if (alGetError() != AL_NO_ERROR) {
            // On failure the names go back to zero, so no later step treats them as made.
            channel.sources = {};
            return false;
        }
        const bool placed = channel.kind == AlAudioObject::Kind::SampleChannel;
        for (size_t side = 0; side < 2; ++side) {
            const ALuint source = channel.sources[side];
            // Relative sources with no rolloff ignore the listener and distance, so only the side
            // position matters.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            if (placed) {
                alSource3f(source, AL_POSITION, side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
            } else if (directChannels) {
                // Set only when Init found AL_SOFT_direct_channels; without it, streams play
                // through the normal mix.
                alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
            }
        }
        return true;
    }

    // With `hold`, Start resumes what this paused; without, nothing is left for Start.
    bool PauseEverything(bool hold) {
        // Samples have no sources, so they are skipped. Refresh runs first so that a channel which
        // has ended is not marked. With `hold` false, any mark left by an earlier Pause is cleared
        // even on channels now paused, so a later Start resumes nothing.
        std::lock_guard<std::mutex> lock(mutex);
        if (!device) return Fail(AudioError::Init);
        objects.ForEach([&](AudioHandle, AlAudioObject& object) {
            if (object.kind == AlAudioObject::Kind::Sample) return;
            if (!hold) object.heldByPause = false;
            Refresh(object);
            if (object.state != ChannelState::Playing) return;
            alSourcePausev(2, object.sources.data());
            object.state = ChannelState::Paused;
            object.heldByPause = hold;
        });
        return Done();
    }

    AudioHandle AddStream(std::unique_ptr<AudioDecoder> decoder, bool module, uint32_t flags) {
        auto stream = std::make_unique<AlAudioObject>();
        stream->kind = AlAudioObject::Kind::Stream;
        // Rate, channels and length come from the decoder before it is moved into the stream.
        stream->rate = decoder->Rate();
        stream->fileChannels = decoder->Channels();
        stream->frames = decoder->Frames();
        stream->flags = flags;
        stream->decoder = std::move(decoder);
        stream->module = module;
        if (!NewSources(*stream)) {
            // The caller holds the lock, so the error is set directly.
            error = AudioError::NoChannel;
            return 0;
        }
        ApplyGain(*stream);
        stream->allBuffers.resize(kQueuedBlocks);
        alGetError();
        // All four pairs are made before a single error check, so one failure drops every pair.
        for (AlPair& buffers : stream->allBuffers) alGenBuffers(2, buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            stream->allBuffers.clear();
            Delete(std::move(stream));
            error = AudioError::Memory;
            return 0;
        }
        // Every buffer starts free; the streamer fills and queues from `freeBuffers`.
        stream->freeBuffers = stream->allBuffers;
        const AudioHandle handle = objects.Add(std::move(stream));
        if (!handle) {
            Delete(std::move(stream));
            error = AudioError::Memory;
            return 0;
        }
        error = AudioError::Ok;
        return handle;
    }

    // The stream thread's round: slides moved, streams fed; true while anything plays or slides.
    bool StreamStep() {
        // Samples take no slide step. A stream that Service leaves stopped does not count as
        // playing.
        bool playing = false;
        const AlClock::time_point now = AlClock::now();
        objects.ForEach([&](AudioHandle, AlAudioObject& object) {
            if (object.kind != AlAudioObject::Kind::Sample && StepSlides(object, now)) playing = true;
            if (object.kind != AlAudioObject::Kind::Stream || object.state != ChannelState::Playing) return;
            Service(object);
            playing = playing || object.state == ChannelState::Playing;
        });
        return playing;
    }
};

// No device is opened here; Init does that.
AlAudioLibrary::AlAudioLibrary(Output output) : impl_(std::make_unique<Impl>()) { impl_->output = output; }

AlAudioLibrary::~AlAudioLibrary() {
    // Frees only an initialised library, which gives the process-wide output back.
    if (impl_->device) Free();
}

AudioError AlAudioLibrary::ErrorCode() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

bool AlAudioLibrary::Init(int device, uint32_t frequency, uint32_t, IWindow*) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    // The checks come in order. The claim on the process-wide output is last, so a rejected
    // argument never holds it.
    if (self.device) return self.Fail(AudioError::Already);
    if (device != kDefaultAudioDevice && device != kNoSoundDevice) return self.Fail(AudioError::Device);
    if (frequency == 0 || frequency > 192000) return self.Fail(AudioError::IllegalParam);
    // exchange returns the old value, so a second library sees true and fails with Already. Every
    // failure after this point must reset the flag.
    if (gOutputTaken.exchange(true)) return self.Fail(AudioError::Already);

    // Fits ALCint because the frequency was capped at 192000 above.
    const ALCint rate = static_cast<ALCint>(frequency);
    ALCdevice* opened = nullptr;
    // No source feeds an effect slot: without auxiliary sends each of the voices the context
    // makes up front is smaller.
    // Head-related filtering would colour a sample's sides, which are placed hard left and right
    // only so that each plays on its own speaker.
    std::vector<ALCint> attributes = {ALC_FREQUENCY,      rate,     ALC_MONO_SOURCES,         0,
                                      ALC_STEREO_SOURCES, kSources, ALC_MAX_AUXILIARY_SENDS, 0,
                                      ALC_HRTF_SOFT,      ALC_FALSE};
    // A loopback device that nobody renders is the output into nothing.
    if (self.output == Output::Loopback || device == kNoSoundDevice) {
        // A loopback device is used for Loopback output or for kNoSoundDevice. It is closed again
        // unless it can render float stereo at this rate. The format attributes below are added
        // only for it.
        opened = alcLoopbackOpenDeviceSOFT(nullptr);
        if (opened && !alcIsRenderFormatSupportedSOFT(opened, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(opened);
            opened = nullptr;
        }
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    } else {
        opened = alcOpenDevice(nullptr);
    }
    // Terminates the attribute list after the optional format pairs.
    attributes.push_back(0);
    ALCcontext* context = opened ? alcCreateContext(opened, attributes.data()) : nullptr;
    // The context must also become current. Otherwise both device and context are released and the
    // output claim is given back.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        if (opened) alcCloseDevice(opened);
        gOutputTaken = false;
        return self.Fail(AudioError::Driver);
    }
    self.device = opened;
    self.context = context;
    self.outputRate = rate;
    // Asked after the context is current, since extension queries go to the current context.
    self.directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    // AL_NONE turns off distance attenuation for every source.
    alDistanceModel(AL_NONE);
    // The thread starts last, once device and context are set. It is handed the same mutex its
    // rounds share with every call.
    self.StartThread(self.mutex, [&self] { return self.StreamStep(); });
    return self.Done();
}

// Like Pause, but leaves nothing marked for Start to resume.
bool AlAudioLibrary::Stop() { return impl_->PauseEverything(false); }

bool AlAudioLibrary::Pause() { return impl_->PauseEverything(true); }

// Only channels that Pause marked and that are still paused resume. The mark is cleared even on
// channels resumed meanwhile by ChannelPlay. Streams are refilled through Service before the
// thread is woken.
bool AlAudioLibrary::Start() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    self.objects.ForEach([&](AudioHandle, AlAudioObject& object) {
        if (!object.heldByPause) return;
        object.heldByPause = false;
        if (object.state != ChannelState::Paused) return;
        object.state = ChannelState::Playing;
        if (object.kind == AlAudioObject::Kind::SampleChannel) {
            object.Play();
        } else {
            self.Service(object);
        }
    });
    self.Wake();
    return self.Done();
}

// The lock is released before StopThread because the thread's rounds take this same mutex. Handles
// are collected before removal so the table does not change while ForEach walks it. Samples go
// first through FreeSample, and the second pass removes whatever remains.
bool AlAudioLibrary::Free() {
    Impl& self = *impl_;
    {
        std::lock_guard<std::mutex> lock(self.mutex);
        if (!self.device) return self.Fail(AudioError::Init);
    }
    self.StopThread(self.mutex);
    std::lock_guard<std::mutex> lock(self.mutex);
    std::vector<AudioHandle> samples;
    self.objects.ForEach([&](AudioHandle handle, AlAudioObject& object) {
        if (object.kind == AlAudioObject::Kind::Sample) samples.push_back(handle);
    });
    for (AudioHandle sample : samples) self.FreeSample(sample);
    std::vector<AudioHandle> streams;
    self.objects.ForEach([&](AudioHandle handle, AlAudioObject&) { streams.push_back(handle); });
    for (AudioHandle stream : streams) self.Delete(self.objects.Remove(stream));
    // The context is unset before it is destroyed. The output claim is released last, after device
    // and context are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(self.context);
    alcCloseDevice(self.device);
    self.context = nullptr;
    self.device = nullptr;
    gOutputTaken = false;
    return self.Done();
}

AudioHandle AlAudioLibrary::SampleLoad(const AudioSource& source, uint32_t maxPlaybacks, uint32_t flags) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    // Each sample allows 1 to 65535 playbacks.
    if (maxPlaybacks == 0 || maxPlaybacks > 65535) return self.Fail(AudioError::IllegalParam);
    AudioError error = AudioError::Ok;
    std::unique_ptr<AudioDecoder> decoder = OpenSoundFile(source, &error);
    if (!decoder) return self.Fail(error);

    std::vector<int16_t> pcm;
    // Decoding stops with an error past kMaxWholeSoundFrames.
    if (!DecodeWhole(*decoder, kMaxWholeSoundFrames, pcm, &error)) return self.Fail(error);

    auto sample = std::make_unique<AlAudioObject>();
    sample->kind = AlAudioObject::Kind::Sample;
    sample->rate = decoder->Rate();
    sample->fileChannels = decoder->Channels();
    // Two int16 values per frame: 88200 values make 44100 frames.
    sample->frames = static_cast<int64_t>(pcm.size() / 2);
    sample->flags = flags;
    sample->maxPlaybacks = maxPlaybacks;
    if (!MakeSampleBuffers(sample->buffers, pcm.data(), pcm.size() / 2, sample->rate, sample->fileChannels == 1)) {
        self.Delete(std::move(sample));
        return self.Fail(AudioError::Memory);
    }
    const AudioHandle handle = self.objects.Add(std::move(sample));
    if (!handle) {
        self.Delete(std::move(sample));
        return self.Fail(AudioError::Memory);
    }
    // The handle is returned, not Done's result.
    self.Done();
    return handle;
}

// First a stopped playback is reused, with Refresh run first so finished ones count as stopped.
// Next a new one is made while fewer than maxPlaybacks exist. Last, unless `onlyNew` is set or the
// sample lacks kSampleOverrideQuietest, the quietest playback is taken over. `renew` stops the
// playback and resets volume to 1, pan to 0 and frequency to 0. It also clears its slides and
// reapplies loop and flags from the sample.
AudioHandle AlAudioLibrary::SampleGetChannel(AudioHandle handle, bool onlyNew) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    AlAudioObject* sample = self.FindSample(handle);
    if (!sample) return 0;
    auto renew = [&](AudioHandle playback, AlAudioObject& channel) {
        self.StopChannel(channel, 0);
        channel.volume = 1.0f;
        channel.frequency = 0.0f;
        channel.pan = 0.0f;
        channel.slides.clear();
        self.ApplyGain(channel);
        self.ApplyPitch(channel);
        self.SetLoop(channel, (sample->flags & kChannelLoop) != 0);
        channel.flags = sample->flags;
        self.Done();
        return playback;
    };
    for (AudioHandle playback : sample->playbacks) {
        // Dereferenced unchecked: each handle in `playbacks` names a live channel.
        AlAudioObject& channel = *self.objects.Find(playback);
        self.Refresh(channel);
        if (channel.state == ChannelState::Stopped) return renew(playback, channel);
    }
    if (sample->playbacks.size() < sample->maxPlaybacks) {
        auto channel = std::make_unique<AlAudioObject>();
        channel->kind = AlAudioObject::Kind::SampleChannel;
        channel->rate = sample->rate;
        channel->fileChannels = sample->fileChannels;
        channel->frames = sample->frames;
        channel->flags = sample->flags;
        if (!self.NewSources(*channel)) return self.Fail(AudioError::NoChannel);
        // A mono sample's one buffer plays on both sides.
        for (size_t side = 0; side < 2; ++side) {
            // A zero second buffer marks a mono sample, whose one buffer feeds both sources. A
            // stereo sample sends buffer 0 left and buffer 1 right.
            const ALuint buffer = sample->buffers[1] ? sample->buffers[side] : sample->buffers[0];
            alSourcei(channel->sources[side], AL_BUFFER, static_cast<ALint>(buffer));
        }
        channel->SetBoth(AL_LOOPING, channel->Looping() ? AL_TRUE : AL_FALSE);
        self.ApplyGain(*channel);
        const AudioHandle playback = self.objects.Add(std::move(channel));
        if (!playback) {
            self.Delete(std::move(channel));
            return self.Fail(AudioError::NoChannel);
        }
        sample->playbacks.push_back(playback);
        self.Done();
        return playback;
    }
    if (onlyNew || !(sample->flags & kSampleOverrideQuietest)) return self.Fail(AudioError::NoChannel);
    // The list is not empty here: at least maxPlaybacks, and so at least one, exist.
    AudioHandle quietest = sample->playbacks.front();
    for (AudioHandle playback : sample->playbacks) {
        // The comparison is strict, so among equal volumes the earliest playback wins.
        if (self.objects.Find(playback)->volume < self.objects.Find(quietest)->volume) quietest = playback;
    }
    return renew(quietest, *self.objects.Find(quietest));
}

bool AlAudioLibrary::SampleFree(AudioHandle handle) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    // An unknown handle returns false without changing the recorded error.
    if (!self.FindSample(handle)) return false;
    self.FreeSample(handle);
    return self.Done();
}

AudioHandle AlAudioLibrary::StreamCreate(const AudioSource& source, uint32_t flags) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    AudioError error = AudioError::Ok;
    std::unique_ptr<AudioDecoder> decoder = OpenSoundFile(source, &error);
    if (!decoder) return self.Fail(error);
    return self.AddStream(std::move(decoder), false, flags);
}

bool AlAudioLibrary::StreamFree(AudioHandle handle) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    AlAudioObject* stream = self.FindChannel(handle);
    if (!stream) return false;
    // A handle that names a sample channel instead of a stream fails with Handle.
    if (stream->kind != AlAudioObject::Kind::Stream) return self.Fail(AudioError::Handle);
    self.Delete(self.objects.Remove(handle));
    return self.Done();
}

// The lock is dropped while OpenModule runs. Afterwards the device must still be there at the same
// rate. For example, a decoder opened for 44100 Hz is refused if Init has meanwhile run again at
// 48000 Hz.
AudioHandle AlAudioLibrary::ModuleLoad(const AudioSource& source, uint32_t flags) {
    Impl& self = *impl_;
    int rate = 0;
    {
        std::lock_guard<std::mutex> lock(self.mutex);
        if (!self.device) return self.Fail(AudioError::Init);
        rate = self.outputRate;
    }
    // The load waits on the module probe: the sound playing meanwhile needs the lock.
    AudioError error = AudioError::Ok;
    std::unique_ptr<AudioDecoder> decoder = OpenModule(source, rate, &error);
    std::lock_guard<std::mutex> lock(self.mutex);
    if (!self.device || self.outputRate != rate) return self.Fail(AudioError::Init);
    if (!decoder) return self.Fail(error);
    return self.AddStream(std::move(decoder), true, flags);
}

int AlAudioLibrary::ModuleOrderCount(AudioHandle handle) {
    Impl& self = *impl_;
    // An unknown handle gives -1.
    return self.With(handle, true, -1, [&](AlAudioObject& module) -> int {
        self.Done();
        return module.decoder->OrderCount();
    });
}

bool AlAudioLibrary::ModuleGetPosition(AudioHandle handle, int* order, int* row) {
    Impl& self = *impl_;
    return self.With(handle, true, false, [&](AlAudioObject& module) -> bool {
        self.Refresh(module);
        ALint offset = 0;
        alGetSourcei(module.sources[0], AL_SAMPLE_OFFSET, &offset);
        // The left source's offset, together with the queued block playing, gives the order and
        // row being heard. A stopped module, or one with no block, falls back to the decoder's own
        // position.
        const AlBlock* block = module.state == ChannelState::Stopped ? nullptr : self.CurrentBlock(module, &offset);
        if (block) {
            *order = block->order;
            *row = block->row;
        } else {
            module.decoder->CurrentOrderRow(order, row);
        }
        return self.Done();
    });
}

bool AlAudioLibrary::ModuleSetPosition(AudioHandle handle, int order, int row) {
    Impl& self = *impl_;
    return self.With(handle, true, false, [&](AlAudioObject& module) -> bool {
        self.Refresh(module);
        // A negative frame means the order or row was refused.
        const int64_t frame = module.decoder->SeekOrderRow(order, row);
        if (frame < 0) return self.Fail(AudioError::IllegalParam);
        if (module.state == ChannelState::Stopped) {
            // A stopped module only stores where ChannelPlay will start, capped at its length.
            module.stoppedAt = std::min(frame, module.frames);
        } else {
            self.Reposition(module, frame);
        }
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelGetInfo(AudioHandle handle, ChannelInfo* info) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        // Reports the file's own rate and channel count, whatever playback changes.
        info->frequency = static_cast<uint32_t>(channel.rate);
        info->channels = static_cast<uint32_t>(channel.fileChannels);
        info->flags = channel.flags;
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelSetFlags(AudioHandle handle, uint32_t flags, uint32_t mask) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        // Only the loop bit is acted on, and only when the mask includes it.
        if (mask & kChannelLoop) self.SetLoop(channel, (flags & kChannelLoop) != 0);
        return self.Done();
    });
}

// `restart` starts from frame 0. A paused channel resumes, with streams refilled and the thread
// woken. A stopped channel starts from `stoppedAt`, or from 0 if that is at the end. A playing
// channel is left as it is, and the call still succeeds.
bool AlAudioLibrary::ChannelPlay(AudioHandle handle, bool restart) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        self.Refresh(channel);
        if (restart) {
            self.StartAt(channel, 0);
        } else if (channel.state == ChannelState::Paused) {
            channel.state = ChannelState::Playing;
            if (channel.kind == AlAudioObject::Kind::SampleChannel) {
                channel.Play();
            } else {
                self.Service(channel);
                self.Wake();
            }
        } else if (channel.state == ChannelState::Stopped) {
            self.StartAt(channel, channel.stoppedAt >= channel.frames ? 0 : channel.stoppedAt);
        }
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelPause(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        self.Refresh(channel);
        // Pausing twice fails with Already, and pausing a stopped channel fails with NoPlay.
        if (channel.state == ChannelState::Paused) return self.Fail(AudioError::Already);
        if (channel.state == ChannelState::Stopped) return self.Fail(AudioError::NoPlay);
        alSourcePausev(2, channel.sources.data());
        channel.state = ChannelState::Paused;
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelStop(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        // The position is read before StopChannel and handed to it, so a later ChannelPlay can
        // start from there.
        if (channel.state != ChannelState::Stopped) self.StopChannel(channel, self.Position(channel));
        return self.Done();
    });
}

ChannelState AlAudioLibrary::ChannelIsActive(AudioHandle handle) {
    Impl& self = *impl_;
    // An unknown handle reads as Stopped.
    return self.With(handle, false, ChannelState::Stopped, [&](AlAudioObject& channel) -> ChannelState {
        self.Refresh(channel);
        self.Done();
        return channel.state;
    });
}

bool AlAudioLibrary::ChannelSetAttribute(AudioHandle handle, ChannelAttribute attribute, float value, int index) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        // An attribute Apply sets outright cancels any slide on it, so the thread does not
        // overwrite the new value. Other attributes are for modules only.
        if (self.Apply(channel, attribute, value)) {
            channel.slides.erase(attribute);
            return self.Done();
        }
        if (!channel.module) return self.Fail(AudioError::IllegalType);
        switch (attribute) {
        case ChannelAttribute::ModuleAmplify:
            // Kept on the channel so ChannelGetAttribute can return it.
            channel.amplify = Clamped(attribute, value);
            channel.decoder->SetAmplification(channel.amplify);
            return self.Done();
        case ChannelAttribute::ModuleChannelVolume:
            if (!channel.decoder->SetChannelVolume(index, Clamped(attribute, value))) {
                return self.Fail(AudioError::IllegalParam);
            }
            return self.Done();
        default:
            // The decoder offers no volume per instrument.
            return self.Fail(AudioError::NotAvailable);
        }
    });
}

bool AlAudioLibrary::ChannelGetAttribute(AudioHandle handle, ChannelAttribute attribute, float* value, int index) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        switch (attribute) {
        case ChannelAttribute::Frequency:
        case ChannelAttribute::Volume:
        case ChannelAttribute::Pan:
            // Slides are stepped to now first, so a value in mid-slide is current.
            self.StepSlides(channel, AlClock::now());
            *value = self.Current(channel, attribute);
            return self.Done();
        default: break;
        }
        if (!channel.module) return self.Fail(AudioError::IllegalType);
        switch (attribute) {
        case ChannelAttribute::ModuleAmplify: *value = channel.amplify; return self.Done();
        case ChannelAttribute::ModuleChannelVolume:
            return channel.decoder->GetChannelVolume(index, value) ? self.Done() : self.Fail(AudioError::IllegalParam);
        default: return self.Fail(AudioError::NotAvailable);
        }
    });
}

bool AlAudioLibrary::ChannelSlideAttribute(AudioHandle handle, ChannelAttribute attribute, float value,
                                           uint32_t milliseconds) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        if (attribute != ChannelAttribute::Frequency && attribute != ChannelAttribute::Volume &&
            attribute != ChannelAttribute::Pan) {
            return self.Fail(AudioError::IllegalType);
        }
        const AlClock::time_point now = AlClock::now();
        // Stepped before the slide is stored, so it starts from where the attribute stands now. It
        // then runs to the clamped target over milliseconds / 1000 seconds, so 500 becomes 0.5 s.
        // Wake lets the thread move it on.
        self.StepSlides(channel, now);
        channel.slides[attribute] = {self.Current(channel, attribute), Clamped(attribute, value), now, milliseconds / 1000.0};
        self.StepSlides(channel, now);
        self.Wake();
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelIsSliding(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        self.Done();
        // Reports whether any slide remains after stepping to now.
        return self.StepSlides(channel, AlClock::now());
    });
}

int64_t AlAudioLibrary::ChannelGetLength(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](AlAudioObject& channel) -> int64_t {
        self.Done();
        return channel.Bytes(channel.frames);
    });
}

int64_t AlAudioLibrary::ChannelGetPosition(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](AlAudioObject& channel) -> int64_t {
        self.Done();
        return channel.Bytes(self.Position(channel));
    });
}

bool AlAudioLibrary::ChannelSetPosition(AudioHandle handle, int64_t bytes) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](AlAudioObject& channel) -> bool {
        self.Refresh(channel);
        // Integer division drops a partial frame, so with a BlockAlign of 4, 4410 bytes give frame
        // 1102.
        const int64_t frame = std::clamp<int64_t>(bytes / channel.BlockAlign(), 0, channel.frames);
        // Past the end of a file that does not say its length: the stream stays where it is.
        if (channel.frames == AudioDecoder::kUnknownFrames && !channel.decoder->Seek(frame)) {
            // A failed seek past the end of a file of unknown length puts the decoder back at
            // `decodeAt`.
            channel.decoder->Seek(channel.decodeAt);
            return self.Fail(AudioError::IllegalParam);
        }
        // A stopped sample channel only stores its new start. A stream, or any channel moved to
        // its very end, is stopped at `frame`. A playing sample channel moves both sources, and a
        // playing stream seeks its decoder and requeues.
        if (channel.state == ChannelState::Stopped || frame == channel.frames) {
            // Moving to the very end ends the channel.
            if (channel.state != ChannelState::Stopped || channel.kind == AlAudioObject::Kind::Stream) {
                self.StopChannel(channel, frame);
            }
            channel.stoppedAt = frame;
        } else if (channel.kind == AlAudioObject::Kind::SampleChannel) {
            channel.SetBoth(AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
        } else {
            channel.decoder->Seek(frame);
            self.Reposition(channel, frame);
        }
        return self.Done();
    });
}

double AlAudioLibrary::ChannelBytesToSeconds(AudioHandle handle, int64_t bytes) {
    Impl& self = *impl_;
    return self.With(handle, false, -1.0, [&](AlAudioObject& channel) -> double {
        // A negative count gives -1 with IllegalParam.
        if (bytes < 0) {
            self.Fail(AudioError::IllegalParam);
            return -1.0;
        }
        self.Done();
        // Example: 176400 bytes at 44100 Hz with a BlockAlign of 4 gives 1.0 s.
        return static_cast<double>(bytes) / (static_cast<double>(channel.rate) * channel.BlockAlign());
    });
}

int64_t AlAudioLibrary::ChannelSecondsToBytes(AudioHandle handle, double seconds) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](AlAudioObject& channel) -> int64_t {
        self.Done();
        // The negated test also sends NaN to 0.
        if (!(seconds > 0.0)) return 0;
        const double frames = std::floor(seconds * channel.rate);
        // Frames are floored and capped at 1e15 before the cast, so a huge value cannot overflow.
        // 1.5 s at 44100 Hz gives 66150 frames.
        return static_cast<int64_t>(std::min(frames, 1e15)) * channel.BlockAlign();
    });
}

bool AlAudioLibrary::RenderLoopback(float* out, int frames) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    // Only Loopback output renders. A no-sound loopback under other output is never rendered.
    if (!self.device || self.output != Output::Loopback) return self.Fail(AudioError::Init);
    alcRenderSamplesSOFT(self.device, out, frames);
    return self.Done();
}

// True once every playing stream that is not fully decoded has no buffer free and none processed,
// so a test knows the stream thread has caught up. The bool is the result, so the error is set to
// Ok directly.
bool AlAudioLibrary::StreamsFedAhead() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device || self.output != Output::Loopback) return self.Fail(AudioError::Init);
    bool fed = true;
    self.objects.ForEach([&](AudioHandle, AlAudioObject& object) {
        if (object.kind != AlAudioObject::Kind::Stream || object.state != ChannelState::Playing || object.decodedAll) return;
        ALint processed = 0;
        alGetSourcei(object.sources[0], AL_BUFFERS_PROCESSED, &processed);
        if (processed > 0 || !object.freeBuffers.empty()) fed = false;
    });
    self.error = AudioError::Ok;
    return fed;
}

bool AlAudioLibrary::SetGroupVolume(ChannelGroup group, float volume) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    self.SetGroupVolume(group, volume);
    self.objects.ForEach([&](AudioHandle, AlAudioObject& object) {
        // Samples are skipped because they have no sources; their playbacks take the new gain.
        if (object.kind != AlAudioObject::Kind::Sample && object.Group() == group) self.ApplyGain(object);
    });
    return self.Done();
}

float AlAudioLibrary::GetGroupVolume(ChannelGroup group) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->GroupVolume(group);
}

std::string AlAudioLibrary::DeviceDescription() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Empty when not initialised or when the device gives no name.
    const ALCchar* name = impl_->device ? alcGetString(impl_->device, ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

}  // namespace OstrinEngine::platform
