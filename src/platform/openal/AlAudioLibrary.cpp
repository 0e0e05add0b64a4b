#include "platform/openal/AlAudioLibrary.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/openal/AudioDecoder.h"
#include "platform/openal/AudioHandleTable.h"

namespace OstrinEngine::platform {
namespace {

constexpr size_t kBlockFrames = 4096;  // about 93 ms at 44.1 kHz
constexpr int kQueuedBlocks = 4;
// How often the stream thread looks at the queues while a stream plays, and moves slides; a
// queue holds several times as much.
constexpr auto kStreamPeriod = std::chrono::milliseconds(20);
// Every loaded sample holds a channel of two sources, so ask for more than OpenAL's default 256.
constexpr ALCint kSources = 2048;

// OpenAL's current context is process-wide: one library at a time may hold the output.
std::atomic<bool> gOutputTaken{false};

using Clock = std::chrono::steady_clock;

float Clamped(ChannelAttribute attribute, float value) {
    if (std::isnan(value)) value = 0.0f;
    switch (attribute) {
    case ChannelAttribute::Frequency: return std::clamp(value, 100.0f, 100000.0f);
    case ChannelAttribute::Pan: return std::clamp(value, -1.0f, 1.0f);
    case ChannelAttribute::ModuleAmplify: return std::clamp(value, 0.0f, 100.0f);
    default: return std::clamp(value, 0.0f, 1.0f);
    }
}

}  // namespace

struct AlAudioLibrary::Impl {
    // A decoded block in a stream's queue.
    struct Block {
        int64_t start = 0, frames = 0;
        int order = -1, row = -1;
    };

    using Pair = std::array<ALuint, 2>;

    struct Object {
        enum class Kind { Sample, SampleChannel, Stream } kind;
        int rate = 0, fileChannels = 0;
        int64_t frames = 0;
        uint32_t flags = 0;
        // Sample.
        Pair buffers{};  // the file's left side alone and its right side alone
        uint32_t maxPlaybacks = 0;
        std::vector<AudioHandle> playbacks;
        // Channels (sample channels and streams).
        // One source plays each side, so that pan can turn one side down; they start, pause and
        // stop together, and the left one answers for both.
        Pair sources{};
        ChannelState state = ChannelState::Stopped;
        int64_t stoppedAt = 0;  // frame to go on from while stopped; frames once ended
        float volume = 1.0f;
        float frequency = 0.0f;  // 0: the file's own rate
        float pan = 0.0f;
        float amplify = 50.0f;
        bool heldByPause = false;
        struct Slide {
            float from = 0.0f, to = 0.0f;
            Clock::time_point start;
            double seconds = 0.0;
        };
        std::map<ChannelAttribute, Slide> slides;
        // Streams.
        std::unique_ptr<AudioDecoder> decoder;
        bool module = false;
        std::vector<Pair> freeBuffers, allBuffers;
        std::deque<Block> queued;
        int64_t decodeAt = 0;
        bool decodedAll = false;

        bool Looping() const { return (flags & kChannelLoop) != 0; }
        ChannelGroup Group() const {
            return kind == Kind::SampleChannel ? ChannelGroup::Samples : module ? ChannelGroup::Modules : ChannelGroup::Streams;
        }
        int64_t BlockAlign() const { return int64_t(fileChannels) * 2; }
        // A stream whose file does not say its length counts as endless until it has been read
        // through, so its byte counts saturate.
        int64_t Bytes(int64_t frame) const {
            return frame > std::numeric_limits<int64_t>::max() / BlockAlign() ? std::numeric_limits<int64_t>::max()
                                                                              : frame * BlockAlign();
        }
    };

    Output output;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread streamThread;
    bool quit = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool directChannels = false;
    int outputRate = 0;
    AudioError error = AudioError::Ok;
    std::array<float, 3> groupVolumes{1.0f, 1.0f, 1.0f};
    AudioHandleTable<Object> objects;
    std::vector<int16_t> scratch = std::vector<int16_t>(kBlockFrames * 2);

    bool Fail(AudioError code) {
        error = code;
        return false;
    }
    bool Done() {
        error = AudioError::Ok;
        return true;
    }

    Object* Find(AudioHandle handle, bool wantChannel) {
        Object* object = objects.Find(handle);
        if (object && (object->kind == Object::Kind::Sample) != wantChannel) return object;
        error = AudioError::Handle;
        return nullptr;
    }
    Object* FindChannel(AudioHandle handle) { return Find(handle, true); }
    Object* FindSample(AudioHandle handle) { return Find(handle, false); }
    Object* FindModule(AudioHandle handle) {
        Object* object = FindChannel(handle);
        if (object && !object->module) {
            error = AudioError::IllegalType;
            return nullptr;
        }
        return object;
    }

    // Runs `act` on the channel (or module) a handle names, under the lock; `failed` when it
    // names none.
    template <class R, class F>
    R With(AudioHandle handle, bool module, R failed, F&& act) {
        std::lock_guard<std::mutex> lock(mutex);
        Object* channel = module ? FindModule(handle) : FindChannel(handle);
        return channel ? act(*channel) : failed;
    }

    ALint SourceState(const Object& channel) const {
        ALint state = AL_INITIAL;
        alGetSourcei(channel.sources[0], AL_SOURCE_STATE, &state);
        return state;
    }

    bool NewSources(Object& channel) {
        alGetError();
        alGenSources(2, channel.sources.data());
        if (alGetError() != AL_NO_ERROR) {
            channel.sources = {};
            return false;
        }
        for (ALuint source : channel.sources) {
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            if (directChannels) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
        return true;
    }

    static void SetBoth(const Object& channel, ALenum parameter, ALint value) {
        for (ALuint source : channel.sources) alSourcei(source, parameter, value);
    }
    static void Play(const Object& channel) { alSourcePlayv(2, channel.sources.data()); }

    // Interleaved stereo as two buffers of the same length: the left side alone, the right alone.
    static bool SplitInto(const Pair& buffers, const int16_t* pcm, size_t frames, int rate) {
        std::vector<int16_t> side(frames * 2);
        for (size_t which = 0; which < 2; ++which) {
            for (size_t i = 0; i < frames; ++i) {
                side[2 * i + which] = pcm[2 * i + which];
                side[2 * i + 1 - which] = 0;
            }
            alBufferData(buffers[which], AL_FORMAT_STEREO16, side.data(), static_cast<ALsizei>(frames * 4), rate);
        }
        return alGetError() == AL_NO_ERROR;
    }

    float GroupVolume(const Object& channel) const { return groupVolumes[static_cast<size_t>(channel.Group())]; }

    // Pan keeps the near side whole and turns the far one down.
    void ApplyGain(Object& channel) {
        const float gain = channel.volume * GroupVolume(channel);
        alSourcef(channel.sources[0], AL_GAIN, gain * std::min(1.0f, 1.0f - channel.pan));
        alSourcef(channel.sources[1], AL_GAIN, gain * std::min(1.0f, 1.0f + channel.pan));
    }

    void ApplyPitch(Object& channel) {
        const float frequency = channel.frequency > 0.0f ? channel.frequency : static_cast<float>(channel.rate);
        for (ALuint source : channel.sources) alSourcef(source, AL_PITCH, frequency / static_cast<float>(channel.rate));
    }

    // Frequency, Volume and Pan; false for an attribute the channel cannot take.
    bool Apply(Object& channel, ChannelAttribute attribute, float value) {
        value = Clamped(attribute, value);
        switch (attribute) {
        case ChannelAttribute::Frequency: channel.frequency = value; ApplyPitch(channel); return true;
        case ChannelAttribute::Volume: channel.volume = value; ApplyGain(channel); return true;
        case ChannelAttribute::Pan: channel.pan = value; ApplyGain(channel); return true;
        default: return false;
        }
    }

    float Current(const Object& channel, ChannelAttribute attribute) const {
        switch (attribute) {
        case ChannelAttribute::Frequency: return channel.frequency > 0.0f ? channel.frequency : float(channel.rate);
        case ChannelAttribute::Pan: return channel.pan;
        default: return channel.volume;
        }
    }

    // Brings a channel's slides to the present; true while any remains.
    bool StepSlides(Object& channel, Clock::time_point now) {
        for (auto slide = channel.slides.begin(); slide != channel.slides.end();) {
            const Object::Slide& s = slide->second;
            const double done =
                s.seconds > 0.0 ? std::min(1.0, std::chrono::duration<double>(now - s.start).count() / s.seconds) : 1.0;
            Apply(channel, slide->first, static_cast<float>(s.from + (s.to - s.from) * done));
            slide = done >= 1.0 ? channel.slides.erase(slide) : std::next(slide);
        }
        return !channel.slides.empty();
    }

    // With `hold`, Start resumes what this paused; without, nothing is left for Start.
    bool PauseEverything(bool hold) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!device) return Fail(AudioError::Init);
        objects.ForEach([&](AudioHandle, Object& object) {
            if (object.kind == Object::Kind::Sample) return;
            if (!hold) object.heldByPause = false;
            Refresh(object);
            if (object.state != ChannelState::Playing) return;
            alSourcePausev(2, object.sources.data());
            object.state = ChannelState::Paused;
            object.heldByPause = hold;
        });
        return Done();
    }

    void Ended(Object& channel) {
        channel.state = ChannelState::Stopped;
        channel.stoppedAt = channel.frames;
    }

    // Notices a channel that played to its end.
    void Refresh(Object& channel) {
        if (channel.state != ChannelState::Playing) return;
        if (channel.kind == Object::Kind::SampleChannel) {
            if (SourceState(channel) == AL_STOPPED) Ended(channel);
        } else if (channel.decodedAll && SourceState(channel) == AL_STOPPED) {
            // OpenAL stops a stream's source only once every queued block has played.
            Ended(channel);
        }
    }

    int64_t Position(Object& channel) {
        Refresh(channel);
        if (channel.state == ChannelState::Stopped) return channel.stoppedAt;
        ALint offset = 0;
        alGetSourcei(channel.sources[0], AL_SAMPLE_OFFSET, &offset);
        if (channel.kind == Object::Kind::SampleChannel) return std::min<int64_t>(offset, channel.frames);
        const Block* current = CurrentBlock(channel, &offset);
        if (current) return std::min(current->start + offset, channel.frames);
        return std::min(channel.decodeAt, channel.frames);
    }

    // The block playing now and the offset into it; null when the queue has run dry.
    const Block* CurrentBlock(const Object& stream, ALint* offset) const {
        const ALint state = SourceState(stream);
        if (stream.queued.empty() || state == AL_STOPPED) return nullptr;
        if (state == AL_INITIAL) {
            *offset = 0;
            return &stream.queued.front();
        }
        int64_t into = *offset;
        for (const Block& block : stream.queued) {
            if (into < block.frames) {
                *offset = static_cast<ALint>(into);
                return &block;
            }
            into -= block.frames;
        }
        return nullptr;
    }

    // Empties a stream's queue; its source is left stopped at the start.
    void ClearQueue(Object& stream) {
        alSourceRewindv(2, stream.sources.data());
        SetBoth(stream, AL_BUFFER, 0);
        stream.queued.clear();
        stream.freeBuffers = stream.allBuffers;
    }

    void Fill(Object& stream) {
        int64_t sinceWrap = stream.decodeAt;
        while (!stream.freeBuffers.empty() && !stream.decodedAll) {
            Block block;
            block.start = stream.decodeAt;
            if (stream.module) stream.decoder->CurrentOrderRow(&block.order, &block.row);
            const size_t frames = stream.decoder->ReadStereo(scratch.data(), kBlockFrames);
            if (frames == 0) {
                // A file that yields nothing from its start cannot loop.
                if (stream.Looping() && sinceWrap > 0 && stream.decoder->Seek(0)) {
                    stream.decodeAt = sinceWrap = 0;
                    continue;
                }
                // Read through, a stream of unknown length knows it.
                if (stream.frames == AudioDecoder::kUnknownFrames) stream.frames = stream.decodeAt;
                stream.decodedAll = true;
                break;
            }
            const Pair buffers = stream.freeBuffers.back();
            stream.freeBuffers.pop_back();
            SplitInto(buffers, scratch.data(), frames, stream.decoder->Rate());
            for (size_t side = 0; side < 2; ++side) alSourceQueueBuffers(stream.sources[side], 1, &buffers[side]);
            block.frames = static_cast<int64_t>(frames);
            stream.queued.push_back(block);
            stream.decodeAt += block.frames;
            sinceWrap += block.frames;
        }
    }

    // Takes back the blocks played, decodes more, and restarts a source that ran dry.
    void Service(Object& stream) {
        ALint processed = 0;
        alGetSourcei(stream.sources[0], AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !stream.queued.empty(); --processed) {
            Pair buffers{};
            for (size_t side = 0; side < 2; ++side) alSourceUnqueueBuffers(stream.sources[side], 1, &buffers[side]);
            stream.freeBuffers.push_back(buffers);
            stream.queued.pop_front();
        }
        Fill(stream);
        if (SourceState(stream) != AL_PLAYING) {
            if (!stream.queued.empty()) {
                Play(stream);
            } else if (stream.decodedAll) {
                Ended(stream);
            }
        }
    }

    // Moves a stream whose decoder stands at `frame` there, playing or not as it was.
    void Reposition(Object& stream, int64_t frame) {
        ClearQueue(stream);
        stream.decodeAt = frame;
        stream.decodedAll = false;
        if (stream.state == ChannelState::Playing) {
            Service(stream);
            wake.notify_all();
        } else {
            Fill(stream);
        }
    }

    void StartAt(Object& channel, int64_t frame) {
        if (channel.kind == Object::Kind::SampleChannel) {
            alSourceRewindv(2, channel.sources.data());
            // Held for the next play, so nothing is heard from the start first.
            if (frame > 0) SetBoth(channel, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
            Play(channel);
            channel.state = ChannelState::Playing;
            return;
        }
        channel.decoder->Seek(frame);
        channel.state = ChannelState::Playing;
        Reposition(channel, frame);
    }

    void StopChannel(Object& channel, int64_t at) {
        channel.state = ChannelState::Stopped;
        channel.stoppedAt = at;
        if (channel.kind == Object::Kind::SampleChannel) {
            alSourceStopv(2, channel.sources.data());
        } else {
            ClearQueue(channel);
            // So a module's order and row read where it stopped.
            channel.decoder->Seek(at);
        }
    }

    void SetLoop(Object& channel, bool loop) {
        channel.flags = loop ? channel.flags | kChannelLoop : channel.flags & ~kChannelLoop;
        if (channel.kind == Object::Kind::SampleChannel) {
            SetBoth(channel, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        } else if (loop && channel.decodedAll && channel.state == ChannelState::Playing) {
            channel.decodedAll = false;
            wake.notify_all();
        }
    }

    void Delete(std::unique_ptr<Object> object) {
        if (object->sources[0]) {
            alSourceStopv(2, object->sources.data());
            SetBoth(*object, AL_BUFFER, 0);
            alDeleteSources(2, object->sources.data());
        }
        for (Pair& buffers : object->allBuffers) alDeleteBuffers(2, buffers.data());
        if (object->buffers[0]) alDeleteBuffers(2, object->buffers.data());
    }

    void FreeSample(AudioHandle handle) {
        Object* sample = objects.Find(handle);
        for (AudioHandle playback : sample->playbacks) Delete(objects.Remove(playback));
        Delete(objects.Remove(handle));
    }

    AudioHandle AddStream(std::unique_ptr<AudioDecoder> decoder, bool module, uint32_t flags) {
        auto stream = std::make_unique<Object>();
        stream->kind = Object::Kind::Stream;
        stream->rate = decoder->Rate();
        stream->fileChannels = decoder->Channels();
        stream->frames = decoder->Frames();
        stream->flags = flags;
        stream->decoder = std::move(decoder);
        stream->module = module;
        if (!NewSources(*stream)) {
            error = AudioError::NoChannel;
            return 0;
        }
        ApplyGain(*stream);
        stream->allBuffers.resize(kQueuedBlocks);
        alGetError();
        for (Pair& buffers : stream->allBuffers) alGenBuffers(2, buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            stream->allBuffers.clear();
            Delete(std::move(stream));
            error = AudioError::Memory;
            return 0;
        }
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

    void StreamLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!quit) {
            bool playing = false;
            const Clock::time_point now = Clock::now();
            objects.ForEach([&](AudioHandle, Object& object) {
                if (object.kind != Object::Kind::Sample && StepSlides(object, now)) playing = true;
                if (object.kind != Object::Kind::Stream || object.state != ChannelState::Playing) return;
                Service(object);
                playing = playing || object.state == ChannelState::Playing;
            });
            if (playing) {
                wake.wait_for(lock, kStreamPeriod);
            } else {
                wake.wait(lock);
            }
        }
    }
};

AlAudioLibrary::AlAudioLibrary(Output output) : impl_(std::make_unique<Impl>()) { impl_->output = output; }

AlAudioLibrary::~AlAudioLibrary() {
    if (impl_->device) Free();
}

AudioError AlAudioLibrary::ErrorCode() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->error;
}

bool AlAudioLibrary::Init(int device, uint32_t frequency, uint32_t, IWindow*) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (self.device) return self.Fail(AudioError::Already);
    if (device != kDefaultAudioDevice) return self.Fail(AudioError::Device);
    if (frequency == 0 || frequency > 192000) return self.Fail(AudioError::IllegalParam);
    if (gOutputTaken.exchange(true)) return self.Fail(AudioError::Already);

    const ALCint rate = static_cast<ALCint>(frequency);
    ALCdevice* opened = nullptr;
    std::vector<ALCint> attributes = {ALC_FREQUENCY, rate, ALC_MONO_SOURCES, 0, ALC_STEREO_SOURCES, kSources};
    if (self.output == Output::Loopback) {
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
    attributes.push_back(0);
    ALCcontext* context = opened ? alcCreateContext(opened, attributes.data()) : nullptr;
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        if (opened) alcCloseDevice(opened);
        gOutputTaken = false;
        return self.Fail(AudioError::Driver);
    }
    self.device = opened;
    self.context = context;
    self.outputRate = rate;
    self.directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    alDistanceModel(AL_NONE);
    self.quit = false;
    self.streamThread = std::thread([&self] { self.StreamLoop(); });
    return self.Done();
}

bool AlAudioLibrary::Stop() { return impl_->PauseEverything(false); }

bool AlAudioLibrary::Pause() { return impl_->PauseEverything(true); }

bool AlAudioLibrary::Start() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    self.objects.ForEach([&](AudioHandle, Impl::Object& object) {
        if (!object.heldByPause) return;
        object.heldByPause = false;
        if (object.state != ChannelState::Paused) return;
        object.state = ChannelState::Playing;
        if (object.kind == Impl::Object::Kind::SampleChannel) {
            Impl::Play(object);
        } else {
            self.Service(object);
        }
    });
    self.wake.notify_all();
    return self.Done();
}

bool AlAudioLibrary::Free() {
    Impl& self = *impl_;
    {
        std::lock_guard<std::mutex> lock(self.mutex);
        if (!self.device) return self.Fail(AudioError::Init);
        self.quit = true;
        self.wake.notify_all();
    }
    self.streamThread.join();
    std::lock_guard<std::mutex> lock(self.mutex);
    std::vector<AudioHandle> samples;
    self.objects.ForEach([&](AudioHandle handle, Impl::Object& object) {
        if (object.kind == Impl::Object::Kind::Sample) samples.push_back(handle);
    });
    for (AudioHandle sample : samples) self.FreeSample(sample);
    std::vector<AudioHandle> streams;
    self.objects.ForEach([&](AudioHandle handle, Impl::Object&) { streams.push_back(handle); });
    for (AudioHandle stream : streams) self.Delete(self.objects.Remove(stream));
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
    if (maxPlaybacks == 0 || maxPlaybacks > 65535) return self.Fail(AudioError::IllegalParam);
    AudioError error = AudioError::Ok;
    std::unique_ptr<AudioDecoder> decoder = OpenSoundFile(source, &error);
    if (!decoder) return self.Fail(error);

    std::vector<int16_t> pcm;
    if (!DecodeWhole(*decoder, kMaxWholeSoundFrames, pcm, &error)) return self.Fail(error);

    auto sample = std::make_unique<Impl::Object>();
    sample->kind = Impl::Object::Kind::Sample;
    sample->rate = decoder->Rate();
    sample->fileChannels = decoder->Channels();
    sample->frames = static_cast<int64_t>(pcm.size() / 2);
    sample->flags = flags;
    sample->maxPlaybacks = maxPlaybacks;
    alGetError();
    alGenBuffers(2, sample->buffers.data());
    if (alGetError() != AL_NO_ERROR) sample->buffers = {};
    if (!sample->buffers[0] || !Impl::SplitInto(sample->buffers, pcm.data(), pcm.size() / 2, sample->rate)) {
        self.Delete(std::move(sample));
        return self.Fail(AudioError::Memory);
    }
    const AudioHandle handle = self.objects.Add(std::move(sample));
    if (!handle) {
        self.Delete(std::move(sample));
        return self.Fail(AudioError::Memory);
    }
    self.Done();
    return handle;
}

AudioHandle AlAudioLibrary::SampleGetChannel(AudioHandle handle, bool onlyNew) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    Impl::Object* sample = self.FindSample(handle);
    if (!sample) return 0;
    auto renew = [&](AudioHandle playback, Impl::Object& channel) {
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
        Impl::Object& channel = *self.objects.Find(playback);
        self.Refresh(channel);
        if (channel.state == ChannelState::Stopped) return renew(playback, channel);
    }
    if (sample->playbacks.size() < sample->maxPlaybacks) {
        auto channel = std::make_unique<Impl::Object>();
        channel->kind = Impl::Object::Kind::SampleChannel;
        channel->rate = sample->rate;
        channel->fileChannels = sample->fileChannels;
        channel->frames = sample->frames;
        channel->flags = sample->flags;
        if (!self.NewSources(*channel)) return self.Fail(AudioError::NoChannel);
        for (size_t side = 0; side < 2; ++side) {
            alSourcei(channel->sources[side], AL_BUFFER, static_cast<ALint>(sample->buffers[side]));
        }
        Impl::SetBoth(*channel, AL_LOOPING, channel->Looping() ? AL_TRUE : AL_FALSE);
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
    AudioHandle quietest = sample->playbacks.front();
    for (AudioHandle playback : sample->playbacks) {
        if (self.objects.Find(playback)->volume < self.objects.Find(quietest)->volume) quietest = playback;
    }
    return renew(quietest, *self.objects.Find(quietest));
}

bool AlAudioLibrary::SampleFree(AudioHandle handle) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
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
    Impl::Object* stream = self.FindChannel(handle);
    if (!stream) return false;
    if (stream->kind != Impl::Object::Kind::Stream) return self.Fail(AudioError::Handle);
    self.Delete(self.objects.Remove(handle));
    return self.Done();
}

AudioHandle AlAudioLibrary::ModuleLoad(const AudioSource& source, uint32_t flags) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device) return self.Fail(AudioError::Init);
    AudioError error = AudioError::Ok;
    std::unique_ptr<AudioDecoder> decoder = OpenModule(source, self.outputRate, &error);
    if (!decoder) return self.Fail(error);
    return self.AddStream(std::move(decoder), true, flags);
}

int AlAudioLibrary::ModuleOrderCount(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, true, -1, [&](Impl::Object& module) -> int {
        self.Done();
        return module.decoder->OrderCount();
    });
}

bool AlAudioLibrary::ModuleGetPosition(AudioHandle handle, int* order, int* row) {
    Impl& self = *impl_;
    return self.With(handle, true, false, [&](Impl::Object& module) -> bool {
        self.Refresh(module);
        ALint offset = 0;
        alGetSourcei(module.sources[0], AL_SAMPLE_OFFSET, &offset);
        const Impl::Block* block = module.state == ChannelState::Stopped ? nullptr : self.CurrentBlock(module, &offset);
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
    return self.With(handle, true, false, [&](Impl::Object& module) -> bool {
        self.Refresh(module);
        const int64_t frame = module.decoder->SeekOrderRow(order, row);
        if (frame < 0) return self.Fail(AudioError::IllegalParam);
        if (module.state == ChannelState::Stopped) {
            module.stoppedAt = std::min(frame, module.frames);
        } else {
            self.Reposition(module, frame);
        }
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelGetInfo(AudioHandle handle, ChannelInfo* info) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        info->frequency = static_cast<uint32_t>(channel.rate);
        info->channels = static_cast<uint32_t>(channel.fileChannels);
        info->flags = channel.flags;
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelSetFlags(AudioHandle handle, uint32_t flags, uint32_t mask) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        if (mask & kChannelLoop) self.SetLoop(channel, (flags & kChannelLoop) != 0);
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelPlay(AudioHandle handle, bool restart) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        self.Refresh(channel);
        if (restart) {
            self.StartAt(channel, 0);
        } else if (channel.state == ChannelState::Paused) {
            channel.state = ChannelState::Playing;
            if (channel.kind == Impl::Object::Kind::SampleChannel) {
                Impl::Play(channel);
            } else {
                self.Service(channel);
                self.wake.notify_all();
            }
        } else if (channel.state == ChannelState::Stopped) {
            self.StartAt(channel, channel.stoppedAt >= channel.frames ? 0 : channel.stoppedAt);
        }
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelPause(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        self.Refresh(channel);
        if (channel.state == ChannelState::Paused) return self.Fail(AudioError::Already);
        if (channel.state == ChannelState::Stopped) return self.Fail(AudioError::NoPlay);
        alSourcePausev(2, channel.sources.data());
        channel.state = ChannelState::Paused;
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelStop(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        if (channel.state != ChannelState::Stopped) self.StopChannel(channel, self.Position(channel));
        return self.Done();
    });
}

ChannelState AlAudioLibrary::ChannelIsActive(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, ChannelState::Stopped, [&](Impl::Object& channel) -> ChannelState {
        self.Refresh(channel);
        self.Done();
        return channel.state;
    });
}

bool AlAudioLibrary::ChannelSetAttribute(AudioHandle handle, ChannelAttribute attribute, float value, int index) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        if (self.Apply(channel, attribute, value)) {
            channel.slides.erase(attribute);
            return self.Done();
        }
        if (!channel.module) return self.Fail(AudioError::IllegalType);
        switch (attribute) {
        case ChannelAttribute::ModuleAmplify:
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
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        switch (attribute) {
        case ChannelAttribute::Frequency:
        case ChannelAttribute::Volume:
        case ChannelAttribute::Pan:
            self.StepSlides(channel, Clock::now());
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
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        if (attribute != ChannelAttribute::Frequency && attribute != ChannelAttribute::Volume &&
            attribute != ChannelAttribute::Pan) {
            return self.Fail(AudioError::IllegalType);
        }
        const Clock::time_point now = Clock::now();
        self.StepSlides(channel, now);
        channel.slides[attribute] = {self.Current(channel, attribute), Clamped(attribute, value), now, milliseconds / 1000.0};
        self.StepSlides(channel, now);
        self.wake.notify_all();
        return self.Done();
    });
}

bool AlAudioLibrary::ChannelIsSliding(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        self.Done();
        return self.StepSlides(channel, Clock::now());
    });
}

int64_t AlAudioLibrary::ChannelGetLength(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](Impl::Object& channel) -> int64_t {
        self.Done();
        return channel.Bytes(channel.frames);
    });
}

int64_t AlAudioLibrary::ChannelGetPosition(AudioHandle handle) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](Impl::Object& channel) -> int64_t {
        self.Done();
        return channel.Bytes(self.Position(channel));
    });
}

bool AlAudioLibrary::ChannelSetPosition(AudioHandle handle, int64_t bytes) {
    Impl& self = *impl_;
    return self.With(handle, false, false, [&](Impl::Object& channel) -> bool {
        self.Refresh(channel);
        const int64_t frame = std::clamp<int64_t>(bytes / channel.BlockAlign(), 0, channel.frames);
        // Past the end of a file that does not say its length: the stream stays where it is.
        if (channel.frames == AudioDecoder::kUnknownFrames && !channel.decoder->Seek(frame)) {
            channel.decoder->Seek(channel.decodeAt);
            return self.Fail(AudioError::IllegalParam);
        }
        if (channel.state == ChannelState::Stopped || frame == channel.frames) {
            // Moving to the very end ends the channel.
            if (channel.state != ChannelState::Stopped || channel.kind == Impl::Object::Kind::Stream) {
                self.StopChannel(channel, frame);
            }
            channel.stoppedAt = frame;
        } else if (channel.kind == Impl::Object::Kind::SampleChannel) {
            Impl::SetBoth(channel, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
        } else {
            channel.decoder->Seek(frame);
            self.Reposition(channel, frame);
        }
        return self.Done();
    });
}

double AlAudioLibrary::ChannelBytesToSeconds(AudioHandle handle, int64_t bytes) {
    Impl& self = *impl_;
    return self.With(handle, false, -1.0, [&](Impl::Object& channel) -> double {
        if (bytes < 0) {
            self.Fail(AudioError::IllegalParam);
            return -1.0;
        }
        self.Done();
        return static_cast<double>(bytes) / (static_cast<double>(channel.rate) * channel.BlockAlign());
    });
}

int64_t AlAudioLibrary::ChannelSecondsToBytes(AudioHandle handle, double seconds) {
    Impl& self = *impl_;
    return self.With(handle, false, int64_t(-1), [&](Impl::Object& channel) -> int64_t {
        self.Done();
        if (!(seconds > 0.0)) return 0;
        const double frames = std::floor(seconds * channel.rate);
        return static_cast<int64_t>(std::min(frames, 1e15)) * channel.BlockAlign();
    });
}

bool AlAudioLibrary::RenderLoopback(float* out, int frames) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device || self.output != Output::Loopback) return self.Fail(AudioError::Init);
    alcRenderSamplesSOFT(self.device, out, frames);
    return self.Done();
}

bool AlAudioLibrary::StreamsFedAhead() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& self = *impl_;
    if (!self.device || self.output != Output::Loopback) return self.Fail(AudioError::Init);
    bool fed = true;
    self.objects.ForEach([&](AudioHandle, Impl::Object& object) {
        if (object.kind != Impl::Object::Kind::Stream || object.state != ChannelState::Playing || object.decodedAll) return;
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
    self.groupVolumes[static_cast<size_t>(group)] = Clamped(ChannelAttribute::Volume, volume);
    self.objects.ForEach([&](AudioHandle, Impl::Object& object) {
        if (object.kind != Impl::Object::Kind::Sample && object.Group() == group) self.ApplyGain(object);
    });
    return self.Done();
}

float AlAudioLibrary::GetGroupVolume(ChannelGroup group) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->groupVolumes[static_cast<size_t>(group)];
}

std::string AlAudioLibrary::DeviceDescription() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const ALCchar* name = impl_->device ? alcGetString(impl_->device, ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

}  // namespace OstrinEngine::platform
