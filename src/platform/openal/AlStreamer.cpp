/*
 * Plays, stops and moves channels. A sample channel plays its buffers through OpenAL's own offset
 * and looping. A stream decodes blocks into buffer pairs that are queued on its two sources in
 * step. Fill decodes into free pairs, and Service takes back the pairs that have played and then
 * refills. StartAt, Reposition and StopChannel empty the queue and rebuild it around a seek of the
 * decoder. The thread runs its step under the library's lock, every kStreamPeriod while the step
 * answers true and otherwise only when woken.
 */
#include "platform/openal/AlStreamer.h"

#include <algorithm>

namespace OstrinEngine::platform {
namespace {

// How often the thread looks at the queues while a stream plays, and moves slides; a queue
// holds several times as much.
constexpr auto kStreamPeriod = std::chrono::milliseconds(20);

}  // namespace

void AlStreamer::StartThread(std::mutex& lock, std::function<bool()> step) {
    quit_ = false;
    thread_ = std::thread([this, &lock, step = std::move(step)] {
        // The lock is held at all times except inside wait_for and wait, so other calls into the
        // library run only while the thread waits.
        std::unique_lock<std::mutex> held(lock);
        while (!quit_) {
            // quit_ is read under the lock before each wait. Because StopThread sets it under the
            // same lock, its notify cannot be lost.
            if (step()) {
                wake_.wait_for(held, kStreamPeriod);
            } else {
                wake_.wait(held);
            }
        }
    });
}

void AlStreamer::StopThread(std::mutex& lock) {
    {
        std::lock_guard<std::mutex> held(lock);
        quit_ = true;
        wake_.notify_all();
    }
    // The join happens after the lock is released, because the thread must take the lock again to
    // see quit_.
    thread_.join();
}

void AlStreamer::Ended(AlAudioObject& channel) {
    channel.state = ChannelState::Stopped;
    channel.stoppedAt = channel.frames;
}

void AlStreamer::Refresh(AlAudioObject& channel) const {
    if (channel.state != ChannelState::Playing) return;
    if (channel.kind == AlAudioObject::Kind::SampleChannel) {
        if (channel.SourceState() == AL_STOPPED) Ended(channel);
    } else if (channel.decodedAll && channel.SourceState() == AL_STOPPED) {
        // OpenAL stops a stream's source only once every queued block has played.
        Ended(channel);
    }
}

int64_t AlStreamer::Position(AlAudioObject& channel) const {
    Refresh(channel);
    if (channel.state == ChannelState::Stopped) return channel.stoppedAt;
    ALint offset = 0;
    // For a stream, this offset counts from the front of the queue, across played buffers that
    // Service has not yet taken back.
    alGetSourcei(channel.sources[0], AL_SAMPLE_OFFSET, &offset);
    if (channel.kind == AlAudioObject::Kind::SampleChannel) return std::min<int64_t>(offset, channel.frames);
    const AlBlock* current = CurrentBlock(channel, &offset);
    // With blocks starting at 8192 and 12288, each 4096 frames, offset 5000 falls 904 frames into
    // the second block, giving position 13192.
    if (current) return std::min(current->start + offset, channel.frames);
    // The queue has run dry, so the position is the next frame to be decoded.
    return std::min(channel.decodeAt, channel.frames);
}

const AlBlock* AlStreamer::CurrentBlock(const AlAudioObject& stream, ALint* offset) const {
    const ALint state = stream.SourceState();
    if (stream.queued.empty() || state == AL_STOPPED) return nullptr;
    // A source that has not started yet stands at the start of the first block.
    if (state == AL_INITIAL) {
        *offset = 0;
        return &stream.queued.front();
    }
    int64_t into = *offset;
    for (const AlBlock& block : stream.queued) {
        if (into < block.frames) {
            *offset = static_cast<ALint>(into);
            return &block;
        }
        into -= block.frames;
    }
    return nullptr;
}

void AlStreamer::ClearQueue(AlAudioObject& stream) {
    // Rewinding leaves the sources stopped at the start, where AL_BUFFER 0 can drop every queued
    // buffer; after that, every pair is free.
    alSourceRewindv(2, stream.sources.data());
    stream.SetBoth(AL_BUFFER, 0);
    stream.queued.clear();
    stream.freeBuffers = stream.allBuffers;
}

void AlStreamer::Fill(AlAudioObject& stream) {
    // sinceWrap starts at the point decoding resumed from. After a wrap it counts from 0, so a
    // file that yields nothing after being sought to 0 ends instead of looping forever.
    int64_t sinceWrap = stream.decodeAt;
    while (!stream.freeBuffers.empty() && !stream.decodedAll) {
        AlBlock block;
        block.start = stream.decodeAt;
        // Order and row are read before decoding, so they name the block's first frame.
        if (stream.module) stream.decoder->CurrentOrderRow(&block.order, &block.row);
        const size_t frames = stream.decoder->ReadStereo(scratch_.data(), kAlBlockFrames);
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
        const AlPair buffers = stream.freeBuffers.back();
        stream.freeBuffers.pop_back();
        SplitInto(buffers, scratch_.data(), frames, stream.decoder->Rate());
        for (size_t side = 0; side < 2; ++side) alSourceQueueBuffers(stream.sources[side], 1, &buffers[side]);
        block.frames = static_cast<int64_t>(frames);
        stream.queued.push_back(block);
        stream.decodeAt += block.frames;
        sinceWrap += block.frames;
    }
}

void AlStreamer::Service(AlAudioObject& stream) {
    ALint processed = 0;
    alGetSourcei(stream.sources[0], AL_BUFFERS_PROCESSED, &processed);
    // Only the left source is counted, since both sources play the same number of blocks together.
    for (; processed > 0 && !stream.queued.empty(); --processed) {
        AlPair buffers{};
        for (size_t side = 0; side < 2; ++side) alSourceUnqueueBuffers(stream.sources[side], 1, &buffers[side]);
        stream.freeBuffers.push_back(buffers);
        stream.queued.pop_front();
    }
    Fill(stream);
    // A source that stopped with blocks still queued had run dry and is restarted; one with
    // nothing queued and nothing left to decode has ended.
    if (stream.SourceState() != AL_PLAYING) {
        if (!stream.queued.empty()) {
            stream.Play();
        } else if (stream.decodedAll) {
            Ended(stream);
        }
    }
}

void AlStreamer::Reposition(AlAudioObject& stream, int64_t frame) {
    ClearQueue(stream);
    stream.decodeAt = frame;
    stream.decodedAll = false;
    // A channel that is not playing gets its queue filled now, so a later play has blocks ready to
    // start from.
    if (stream.state == ChannelState::Playing) {
        Service(stream);
        Wake();
    } else {
        Fill(stream);
    }
}

void AlStreamer::StartAt(AlAudioObject& channel, int64_t frame) {
    if (channel.kind == AlAudioObject::Kind::SampleChannel) {
        alSourceRewindv(2, channel.sources.data());
        // Held for the next play, so nothing is heard from the start first.
        if (frame > 0) channel.SetBoth(AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
        channel.Play();
        channel.state = ChannelState::Playing;
        return;
    }
    channel.decoder->Seek(frame);
    // Playing is set first, so Reposition services the stream and starts its sources.
    channel.state = ChannelState::Playing;
    Reposition(channel, frame);
}

void AlStreamer::StopChannel(AlAudioObject& channel, int64_t at) {
    channel.state = ChannelState::Stopped;
    channel.stoppedAt = at;
    if (channel.kind == AlAudioObject::Kind::SampleChannel) {
        alSourceStopv(2, channel.sources.data());
    } else {
        ClearQueue(channel);
        // So a module's order and row read where it stopped.
        channel.decoder->Seek(at);
    }
}

void AlStreamer::SetLoop(AlAudioObject& channel, bool loop) {
    channel.flags = loop ? channel.flags | kChannelLoop : channel.flags & ~kChannelLoop;
    if (channel.kind == AlAudioObject::Kind::SampleChannel) {
        // A sample channel's sources loop on their own inside OpenAL.
        channel.SetBoth(AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    } else if (loop && channel.decodedAll && channel.state == ChannelState::Playing) {
        // A stream already read to its end goes back to Fill. Fill then reads nothing, sees the
        // loop flag, seeks to 0 and goes on decoding.
        channel.decodedAll = false;
        Wake();
    }
}

}  // namespace OstrinEngine::platform
