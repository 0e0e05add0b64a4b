#pragma once
// What the sound targets share: the OpenAL library in loopback (nothing reaches a sound card),
// made once, and a decoder or a channel driven through its paces.
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "platform/openal/AlAudioLibrary.h"
#include "platform/openal/AudioDecoder.h"

namespace OstrinEngine::fuzz {

using platform::AlAudioLibrary;
using platform::AudioDecoder;
using platform::AudioHandle;
using platform::ChannelAttribute;

constexpr int kRate = 44100;
constexpr size_t kBlock = 4096;
// Enough to pass through every decoder's start-up and a few of its blocks.
constexpr size_t kMostFrames = 64 * kBlock;

inline AlAudioLibrary& Audio() {
    static const std::unique_ptr<AlAudioLibrary> audio = [] {
        auto library = std::make_unique<AlAudioLibrary>(AlAudioLibrary::Output::Loopback);
        if (!library->Init(platform::kDefaultAudioDevice, kRate, 0, nullptr)) std::abort();
        return library;
    }();
    return *audio;
}

inline void Decode(AudioDecoder& decoder, size_t most) {
    std::vector<int16_t> block(2 * kBlock);
    for (size_t total = 0; total < most;) {
        const size_t frames = decoder.ReadStereo(block.data(), kBlock);
        if (frames == 0) break;
        total += frames;
    }
}

// Plays the channel from the start and from its middle, faster, mixing a little each time.
inline void Mix(AudioHandle channel) {
    AlAudioLibrary& audio = Audio();
    std::vector<float> mixed(2 * 1024);
    audio.ChannelPlay(channel, true);
    audio.RenderLoopback(mixed.data(), 1024);
    const int64_t length = audio.ChannelGetLength(channel);
    audio.ChannelSetPosition(channel, length / 2);
    audio.ChannelBytesToSeconds(channel, length);
    audio.ChannelSetAttribute(channel, ChannelAttribute::Frequency, 96000.0f);
    audio.RenderLoopback(mixed.data(), 1024);
    audio.ChannelStop(channel);
}

}  // namespace OstrinEngine::fuzz
