// The audio library over OpenAL Soft, mixed for real into memory through the loopback device,
// on sound files and a module that the tests write; and the recording fake.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sndfile.h>
#if defined(__SANITIZE_ADDRESS__)
// gcc ships no header for the sanitizer allocator's statistics; the runtime has the function.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryTestSupport.h"
#include "UtilTestSupport.h"
#include "platform/fake/FakeAudioLibrary.h"
#include "platform/openal/AlAudioLibrary.h"
#include "platform/openal/AudioDecoder.h"
#include "platform/openal/AudioHandleTable.h"

namespace OstrinEngine::platform {
namespace {

using testing::TempFolder;
using testing::WriteFile;

class AudioLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio.Init(kDefaultAudioDevice, kRate, 0, nullptr)) << int(audio.ErrorCode()); }
    void TearDown() override { audio.Free(); }

    std::string Sound(const std::string& name, int format, const Signal& signal) {
        const std::string path = folder / name;
        WriteSound(path, format, signal);
        return path;
    }

    struct Channel {
        const char* kind;
        AudioHandle handle;
    };
    // One file as a sample's one channel and as a stream: the channel rules hold for both.
    std::vector<Channel> SampleAndStream(const std::string& path) {
        const AudioHandle sample = audio.SampleLoad(AudioSource::File(path), 1, 0);
        const AudioHandle stream = audio.StreamCreate(AudioSource::File(path), 0);
        EXPECT_NE(sample, 0u);
        EXPECT_NE(stream, 0u);
        return {{"sample", audio.SampleGetChannel(sample, false)}, {"stream", stream}};
    }

    std::vector<float> Render(double seconds) {
        std::vector<float> out(size_t(seconds * kRate) * 2);
        EXPECT_TRUE(audio.RenderLoopback(out.data(), int(out.size() / 2)));
        return out;
    }

    TempFolder folder;
    AlAudioLibrary audio{AlAudioLibrary::Output::Loopback};
};

TEST_F(AudioLoopbackTest, SampleAtHalfVolumeMixesAtHalfTheFileLevel) {
    const std::string wavBytes = [&] {
        WriteSound(folder / "memory.wav", kWav, {0.6, 0.3});
        return testing::ReadFile(folder / "memory.wav");
    }();
    struct Case {
        const char* name;
        AudioSource source;
        double left, right;  // the file's tone amplitudes
        double tolerance;    // relative
    };
    const Case cases[] = {
        {"stereo WAV", AudioSource::File(Sound("stereo.wav", kWav, {0.8, 0.4})), 0.8, 0.4, 0.02},
        {"mono WAV on both sides", AudioSource::File(Sound("mono.wav", kWav, {0.8, 0.0, 1.0, 1})), 0.8, 0.8, 0.02},
        {"Ogg Vorbis", AudioSource::File(Sound("tone.ogg", kOgg, {0.8, 0.4})), 0.8, 0.4, 0.05},
        {"FLAC", AudioSource::File(Sound("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {0.8, 0.4})), 0.8, 0.4, 0.02},
        {"AIFF", AudioSource::File(Sound("tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {0.8, 0.4})), 0.8, 0.4, 0.02},
        {"MP3", AudioSource::File(Sound("tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {0.8, 0.4})), 0.8, 0.4,
         0.05},
        {"WAV from memory", AudioSource::Memory(wavBytes.data(), wavBytes.size()), 0.6, 0.3, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioHandle sample = audio.SampleLoad(c.source, 1, kSampleOverrideQuietest);
        ASSERT_NE(sample, 0u) << int(audio.ErrorCode());
        const AudioHandle channel = audio.SampleGetChannel(sample, false);
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(audio.ChannelSetAttribute(channel, ChannelAttribute::Volume, 0.5f));
        ASSERT_TRUE(audio.ChannelPlay(channel, true));
        const std::vector<float> mixed = Render(0.5);
        // A sine's RMS is its amplitude over root two.
        EXPECT_NEAR(Rms(mixed, 0, 1024), 0.5 * c.left / std::sqrt(2.0), 0.5 * c.left / std::sqrt(2.0) * c.tolerance);
        EXPECT_NEAR(Rms(mixed, 1, 1024), 0.5 * c.right / std::sqrt(2.0), 0.5 * c.right / std::sqrt(2.0) * c.tolerance);
        EXPECT_TRUE(audio.SampleFree(sample));
    }
}

// Pan keeps the near side whole and turns the far one down, for a sample (whose sides play one
// buffer of the file's samples) as for a stream.
TEST_F(AudioLoopbackTest, PanTurnsTheFarSideDownAndKeepsTheNearOneWhole) {
    const struct {
        const char* name;
        Signal signal;
        double left, right;  // the file's tone amplitudes on each side
    } files[] = {{"stereo", {0.8, 0.4}, 0.8, 0.4}, {"mono", {0.8, 0.0, 1.0, 1}, 0.8, 0.8}};
    for (const auto& file : files) {
        const std::string path = Sound(std::string(file.name) + ".wav", kWav, file.signal);
        for (const Channel& channel : SampleAndStream(path)) {
            for (const float pan : {0.0f, -0.5f, 1.0f}) {
                SCOPED_TRACE(std::string(file.name) + " " + channel.kind + " pan " + std::to_string(pan));
                ASSERT_TRUE(audio.ChannelSetAttribute(channel.handle, ChannelAttribute::Pan, pan));
                ASSERT_TRUE(audio.ChannelPlay(channel.handle, true));
                const std::vector<float> mixed = Render(0.2);
                const double left = file.left * std::min(1.0f, 1.0f - pan) / std::sqrt(2.0);
                const double right = file.right * std::min(1.0f, 1.0f + pan) / std::sqrt(2.0);
                EXPECT_NEAR(Rms(mixed, 0, 1024), left, 0.01);
                EXPECT_NEAR(Rms(mixed, 1, 1024), right, 0.01);
                ASSERT_TRUE(audio.ChannelStop(channel.handle));
            }
        }
    }
}

// What the C heap (or the address sanitizer's allocator) has handed out and not taken back.
int64_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks) + static_cast<int64_t>(info.hblkhd);
#endif
}

// A sample holds the file's samples once: a mono sound costs about its 16-bit samples, not four
// times as many (two stereo copies, one per side).
TEST_F(AudioLoopbackTest, ASampleHoldsItsSamplesOnce) {
    // 15 kB of 16-bit mono samples.
    const std::string path = Sound("click.wav", kWav, {0.8, 0.0, 7500.0 / kRate, 1});
    const std::string bytes = testing::ReadFile(path);
    constexpr int kCopies = 400;
    std::vector<AudioHandle> samples;
    samples.reserve(kCopies);
    // The heap's bytes in use, not the resident pages, which memory freed by earlier tests
    // would fill without growing.
    const int64_t before = HeapInUse();
    for (int i = 0; i < kCopies; ++i) {
        samples.push_back(audio.SampleLoad(AudioSource::Memory(bytes.data(), bytes.size()), 1, 0));
        ASSERT_NE(samples.back(), 0u);
        ASSERT_NE(audio.SampleGetChannel(samples.back(), false), 0u);
    }
    const int64_t each = (HeapInUse() - before) / kCopies;
    std::printf("a 15 kB mono sound with its channel: %lld bytes of heap\n", static_cast<long long>(each));
    EXPECT_GT(each, 15000) << "its samples are counted";
    EXPECT_LT(each, 25 << 10);
    for (AudioHandle sample : samples) EXPECT_TRUE(audio.SampleFree(sample));
}

TEST_F(AudioLoopbackTest, EndedChannelPlayedWithoutRestartStartsFromTheBeginning) {
    // 0.1 s of tone, then 0.1 s of silence: a channel heard at once after Play is at its start.
    const std::string path = Sound("short.wav", kWav, {0.5, 0.5, 0.2, 2, 0.1});
    for (const auto& [kind, channel] : SampleAndStream(path)) {
        SCOPED_TRACE(kind);
        const int64_t length = audio.ChannelGetLength(channel);
        EXPECT_EQ(length, int64_t(0.2 * kRate) * 4);
        ASSERT_TRUE(audio.ChannelPlay(channel, false));
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Playing);
        Render(0.3);
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Stopped);
        EXPECT_EQ(audio.ChannelGetPosition(channel), length) << "an ended channel stands at its end";

        ASSERT_TRUE(audio.ChannelPlay(channel, false));
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Playing);
        EXPECT_LT(audio.ChannelGetPosition(channel), length / 10);
        EXPECT_GT(Rms(Render(0.05), 0, 256), 0.3);
        // The channel handle stays the same one all along.
        EXPECT_TRUE(audio.ChannelStop(channel));
    }
}

TEST_F(AudioLoopbackTest, PauseKeepsThePositionAndRestartGoesBackToZero) {
    const std::string path = Sound("long.wav", kWav, {0.5, 0.5, 2.0});
    const int64_t bytesPerTenth = int64_t(0.1 * kRate) * 4;
    for (const auto& [kind, channel] : SampleAndStream(path)) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(audio.ChannelPlay(channel, true));
        Render(0.2);
        ASSERT_TRUE(audio.ChannelPause(channel));
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Paused);
        const int64_t paused = audio.ChannelGetPosition(channel);
        EXPECT_NEAR(double(paused), 2.0 * bytesPerTenth, bytesPerTenth * 0.1);
        EXPECT_LT(Rms(Render(0.1), 0), 1e-4) << "a paused channel is silent";
        EXPECT_EQ(audio.ChannelGetPosition(channel), paused);
        EXPECT_FALSE(audio.ChannelPause(channel));
        EXPECT_EQ(audio.ErrorCode(), AudioError::Already);

        ASSERT_TRUE(audio.ChannelPlay(channel, false));
        Render(0.1);
        EXPECT_NEAR(double(audio.ChannelGetPosition(channel)), 3.0 * bytesPerTenth, bytesPerTenth * 0.1);
        ASSERT_TRUE(audio.ChannelStop(channel));
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Stopped);
        EXPECT_FALSE(audio.ChannelPause(channel));
        EXPECT_EQ(audio.ErrorCode(), AudioError::NoPlay);

        ASSERT_TRUE(audio.ChannelPlay(channel, true));
        EXPECT_LT(audio.ChannelGetPosition(channel), bytesPerTenth / 10);
        EXPECT_TRUE(audio.ChannelStop(channel));
    }
}

TEST_F(AudioLoopbackTest, PositionsAreClampedAndConvertedInTheFilesOwnFrames) {
    // Mono: 2 bytes a frame.
    const std::string path = Sound("mono.wav", kWav, {0.5, 0.0, 1.0, 1});
    for (const auto& [kind, channel] : SampleAndStream(path)) {
        SCOPED_TRACE(kind);
        const int64_t length = audio.ChannelGetLength(channel);
        ASSERT_EQ(length, int64_t(kRate) * 2);
        EXPECT_DOUBLE_EQ(audio.ChannelBytesToSeconds(channel, length), 1.0);
        EXPECT_EQ(audio.ChannelSecondsToBytes(channel, 0.5), int64_t(kRate / 2) * 2);
        EXPECT_EQ(audio.ChannelSecondsToBytes(channel, -3.0), 0);

        for (bool playing : {false, true}) {
            SCOPED_TRACE(playing ? "playing" : "stopped");
            if (playing) {
                ASSERT_TRUE(audio.ChannelPlay(channel, true));
            }
            ASSERT_TRUE(audio.ChannelSetPosition(channel, -500));
            EXPECT_EQ(audio.ChannelGetPosition(channel), 0);
            ASSERT_TRUE(audio.ChannelSetPosition(channel, length / 2 + 1));
            EXPECT_EQ(audio.ChannelGetPosition(channel), length / 2) << "whole frames";
            ASSERT_TRUE(audio.ChannelSetPosition(channel, length * 3));
            EXPECT_EQ(audio.ChannelGetPosition(channel), length);
            EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Stopped) << "at the end it has ended";
        }
        // A position set while stopped is where the next play begins.
        ASSERT_TRUE(audio.ChannelSetPosition(channel, length / 2));
        ASSERT_TRUE(audio.ChannelPlay(channel, false));
        Render(0.1);
        EXPECT_NEAR(double(audio.ChannelGetPosition(channel)), length * 0.6, length * 0.01);
        EXPECT_TRUE(audio.ChannelStop(channel));
    }
}

TEST_F(AudioLoopbackTest, StreamOfAFileCutShortLearnsItsLengthByPlayingThrough) {
    // An Ogg file cut inside its last page does not say how long it is.
    const std::string path = Sound("cut.ogg", kOgg, {0.5, 0.5, 3.0, 1});
    std::string bytes = testing::ReadFile(path);
    bytes.resize(bytes.rfind("OggS") + 100);
    WriteFile(path, bytes);

    const AudioHandle stream = audio.StreamCreate(AudioSource::File(path), 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio.ChannelGetLength(stream), std::numeric_limits<int64_t>::max()) << "endless until read through";
    EXPECT_FALSE(audio.ChannelSetPosition(stream, int64_t(10) * kRate * 2)) << "past its end";
    EXPECT_EQ(audio.ErrorCode(), AudioError::IllegalParam);
    EXPECT_EQ(audio.ChannelGetPosition(stream), 0);

    ASSERT_TRUE(audio.ChannelPlay(stream, false));
    EXPECT_GT(Rms(Render(0.05), 0, 256), 0.2) << "it plays from its start";
    {
        // Mixed no faster than real time, so the stream thread keeps the queue fed.
        RealTimeMixer mixer(audio);
        ASSERT_TRUE(mixer.MixFurther(size_t(3.5 * kRate)));
    }
    ASSERT_EQ(audio.ChannelIsActive(stream), ChannelState::Stopped);
    const int64_t length = audio.ChannelGetLength(stream);
    EXPECT_GT(length, int64_t(2) * kRate * 2);
    EXPECT_LT(length, int64_t(3) * kRate * 2);
    EXPECT_EQ(audio.ChannelGetPosition(stream), length) << "an ended stream stands at its end";
    EXPECT_LT(audio.ChannelBytesToSeconds(stream, length), 3.0);
    EXPECT_TRUE(audio.StreamFree(stream));
}

TEST_F(AudioLoopbackTest, EmptySoundFilesAreRefused) {
    const std::string empty = Sound("empty.wav", kWav, {});
    WriteFile(empty, "");
    for (const AudioSource& source : {AudioSource::File(empty), AudioSource::Memory("", 0)}) {
        EXPECT_EQ(audio.SampleLoad(source, 1, 0), 0u);
        EXPECT_EQ(audio.StreamCreate(source, 0), 0u);
    }
}

TEST_F(AudioLoopbackTest, LoopingChannelsWrapInsteadOfEnding) {
    const std::string path = Sound("loop.wav", kWav, {0.5, 0.5, 0.15});
    for (const auto& [kind, channel] : SampleAndStream(path)) {
        SCOPED_TRACE(kind);
        ChannelInfo info;
        ASSERT_TRUE(audio.ChannelGetInfo(channel, &info));
        EXPECT_EQ(info.frequency, uint32_t(kRate));
        EXPECT_EQ(info.channels, 2u);
        ASSERT_TRUE(audio.ChannelSetFlags(channel, info.flags | kChannelLoop, 0xFFFFFFFF));
        ASSERT_TRUE(audio.ChannelGetInfo(channel, &info));
        EXPECT_EQ(info.flags & kChannelLoop, kChannelLoop);
        ASSERT_TRUE(audio.ChannelPlay(channel, true));
        // Past the end once, and no further than a stream has decoded ahead.
        const std::vector<float> mixed = Render(0.25);
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Playing);
        EXPECT_GT(QuietestWindow(mixed, 0, 0, mixed.size() / 2), 0.3);
        EXPECT_LT(audio.ChannelGetPosition(channel), audio.ChannelGetLength(channel));

        ASSERT_TRUE(audio.ChannelSetFlags(channel, info.flags & ~kChannelLoop, 0xFFFFFFFF));
        ASSERT_TRUE(audio.ChannelPlay(channel, true));
        Render(0.2);
        EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Stopped);
    }
}

TEST_F(AudioLoopbackTest, TwoStreamsPlayAtOnceAndAreFedWhileTheyPlay) {
    // Longer than a stream's queue, so both must be decoded further while they play.
    const AudioHandle left = audio.StreamCreate(AudioSource::File(Sound("left.ogg", kOgg, {0.5, 0.0, 1.5})), 0);
    const AudioHandle right = audio.StreamCreate(AudioSource::File(Sound("right.wav", kWav, {0.0, 0.5, 1.5})), 0);
    ASSERT_NE(left, 0u);
    ASSERT_NE(right, 0u);
    ASSERT_TRUE(audio.ChannelPlay(left, true));
    ASSERT_TRUE(audio.ChannelPlay(right, true));
    RealTimeMixer mixer(audio);
    ASSERT_TRUE(mixer.MixFurther(size_t(1.2 * kRate)));
    mixer.Stop();
    const std::vector<float> mixed = mixer.Mixed();
    EXPECT_EQ(audio.ChannelIsActive(left), ChannelState::Playing);
    EXPECT_EQ(audio.ChannelIsActive(right), ChannelState::Playing);
    // Each side steadily carries its own stream, with no gap.
    const size_t end = std::min(mixed.size() / 2, size_t(1.1 * kRate));
    EXPECT_GT(QuietestWindow(mixed, 0, 0, end), 0.3);
    EXPECT_GT(QuietestWindow(mixed, 1, 0, end), 0.3);
}

TEST_F(AudioLoopbackTest, StreamKeepsPlayingWhileTheMainThreadSleeps) {
    const AudioHandle stream = audio.StreamCreate(AudioSource::File(Sound("music.ogg", kOgg, {0.5, 0.5, 3.0})), 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(audio.ChannelPlay(stream, true));
    RealTimeMixer mixer(audio);
    ASSERT_TRUE(mixer.MixFurther(size_t(1.5 * kRate)));
    mixer.Stop();
    EXPECT_EQ(audio.ChannelIsActive(stream), ChannelState::Playing);
    const double position = audio.ChannelBytesToSeconds(stream, audio.ChannelGetPosition(stream));
    const std::vector<float> mixed = mixer.Mixed();
    const double mixedSeconds = double(mixed.size() / 2) / kRate;
    EXPECT_NEAR(position, mixedSeconds, 0.02);
    EXPECT_GT(QuietestWindow(mixed, 0, 0, mixed.size() / 2), 0.3) << "the stream ran dry while the main thread slept";
}

TEST_F(AudioLoopbackTest, StreamShortOfDecodedDataStillCountsAsPlaying) {
    const AudioHandle stream = audio.StreamCreate(AudioSource::File(Sound("music.wav", kWav, {0.5, 0.5, 3.0})), 0);
    ASSERT_TRUE(audio.ChannelPlay(stream, true));
    // One long mix uses up everything decoded before the stream thread can add to it.
    const std::vector<float> starved = Render(1.5);
    EXPECT_LT(Rms(starved, 0, size_t(1.2 * kRate)), 1e-4) << "the mix outran the decoded data";
    EXPECT_EQ(audio.ChannelIsActive(stream), ChannelState::Playing);
    // The stream thread refills the queue on its own; mixed no faster than real time, the
    // stream sounds again once it has.
    EXPECT_TRUE(testing::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Rms(Render(0.05), 0) > 0.3;
    })) << "the stream goes on once it has data again";
    EXPECT_EQ(audio.ChannelIsActive(stream), ChannelState::Playing);
}

TEST_F(AudioLoopbackTest, StaleAndWrongHandlesAreRefused) {
    const std::string path = Sound("tone.wav", kWav, {0.5, 0.5, 0.2});
    const AudioHandle first = audio.SampleLoad(AudioSource::File(path), 1, 0);
    const AudioHandle firstChannel = audio.SampleGetChannel(first, false);
    ASSERT_NE(firstChannel, 0u);
    EXPECT_EQ(audio.SampleGetChannel(first, false), firstChannel) << "one playback: always the same channel";
    ASSERT_TRUE(audio.SampleFree(first));

    // The freed slots are taken again at once; the old handles still name nothing.
    const AudioHandle second = audio.SampleLoad(AudioSource::File(path), 1, 0);
    const AudioHandle secondChannel = audio.SampleGetChannel(second, false);
    const AudioHandle stream = audio.StreamCreate(AudioSource::File(path), 0);
    ASSERT_TRUE(audio.StreamFree(stream));
    const AudioHandle laterStream = audio.StreamCreate(AudioSource::File(path), 0);
    for (AudioHandle handle : {second, secondChannel, laterStream}) {
        EXPECT_NE(handle, 0u);
        EXPECT_NE(handle, first);
        EXPECT_NE(handle, firstChannel);
        EXPECT_NE(handle, stream);
    }

    struct Stale {
        const char* name;
        AudioHandle channel;
    };
    for (const Stale& stale : {Stale{"freed sample's channel", firstChannel}, Stale{"freed stream", stream},
                               Stale{"sample as channel", second}, Stale{"zero", 0}}) {
        SCOPED_TRACE(stale.name);
        EXPECT_FALSE(audio.ChannelPlay(stale.channel, true));
        EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);
        EXPECT_EQ(audio.ChannelIsActive(stale.channel), ChannelState::Stopped);
        EXPECT_EQ(audio.ChannelGetLength(stale.channel), -1);
        EXPECT_EQ(audio.ChannelGetPosition(stale.channel), -1);
        EXPECT_FALSE(audio.ChannelSetAttribute(stale.channel, ChannelAttribute::Volume, 1.0f));
        EXPECT_FALSE(audio.ChannelStop(stale.channel));
        EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);
        EXPECT_FALSE(audio.StreamFree(stale.channel));
    }
    EXPECT_FALSE(audio.SampleFree(first));
    EXPECT_FALSE(audio.SampleFree(secondChannel)) << "a channel is no sample";
    EXPECT_EQ(audio.SampleGetChannel(first, false), 0u);
    EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);

    // The live objects were not touched by any of it.
    EXPECT_TRUE(audio.ChannelPlay(secondChannel, true));
    EXPECT_TRUE(audio.ChannelPlay(laterStream, true));
    EXPECT_GT(Rms(Render(0.1), 0), 0.3);
}

TEST_F(AudioLoopbackTest, SamplePlaybacksAreSharedOrTakenOver) {
    const std::string path = Sound("tone.wav", kWav, {0.5, 0.5, 0.5});
    const AudioHandle shared = audio.SampleLoad(AudioSource::File(path), 2, 0);
    const AudioHandle a = audio.SampleGetChannel(shared, false);
    ASSERT_TRUE(audio.ChannelPlay(a, true));
    const AudioHandle b = audio.SampleGetChannel(shared, false);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(audio.ChannelPlay(b, true));
    EXPECT_EQ(audio.SampleGetChannel(shared, false), 0u) << "both playing, no take-over allowed";
    EXPECT_EQ(audio.ErrorCode(), AudioError::NoChannel);

    const AudioHandle over = audio.SampleLoad(AudioSource::File(path), 2, kSampleOverrideQuietest);
    const AudioHandle loud = audio.SampleGetChannel(over, false);
    audio.ChannelPlay(loud, true);
    const AudioHandle quiet = audio.SampleGetChannel(over, false);
    audio.ChannelSetAttribute(quiet, ChannelAttribute::Volume, 0.2f);
    audio.ChannelPlay(quiet, true);
    EXPECT_EQ(audio.SampleGetChannel(over, true), 0u) << "only a new channel was asked for";
    EXPECT_EQ(audio.SampleGetChannel(over, false), quiet);
    EXPECT_EQ(audio.ChannelIsActive(quiet), ChannelState::Stopped) << "taken over: ready to start anew";
    EXPECT_EQ(audio.ChannelGetPosition(quiet), 0);
}

TEST_F(AudioLoopbackTest, LoadFailuresGiveHandleZeroWithAnErrorCode) {
    WriteFile(folder / "garbage.wav", std::string(2000, 'x'));
    WriteSound(folder / "surround.wav", kWav, {0.5, 0.5, 0.1, 6});
    WriteSound(folder / "empty.wav", kWav, {0.5, 0.5, 0.0});
    const std::string garbage(500, 'x');
    struct Case {
        const char* name;
        AudioSource source;
        AudioError sample, module;
    };
    const Case cases[] = {
        {"missing file", AudioSource::File(folder / "missing.ogg"), AudioError::FileOpen, AudioError::FileOpen},
        {"not a sound", AudioSource::File(folder / "garbage.wav"), AudioError::FileForm, AudioError::FileForm},
        {"garbage in memory", AudioSource::Memory(garbage.data(), garbage.size()), AudioError::FileForm,
         AudioError::FileForm},
        {"six channels", AudioSource::File(folder / "surround.wav"), AudioError::Format, AudioError::FileForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(audio.SampleLoad(c.source, 1, 0), 0u);
        EXPECT_EQ(audio.ErrorCode(), c.sample);
        EXPECT_EQ(audio.StreamCreate(c.source, 0), 0u);
        EXPECT_EQ(audio.ErrorCode(), c.sample);
        EXPECT_EQ(audio.ModuleLoad(c.source, 0), 0u);
        EXPECT_EQ(audio.ErrorCode(), c.module);
    }
    EXPECT_EQ(audio.SampleLoad(AudioSource::File(folder / "empty.wav"), 1, 0), 0u);
    EXPECT_EQ(audio.ErrorCode(), AudioError::FileForm);
    EXPECT_EQ(audio.SampleLoad(AudioSource::File(Sound("ok.wav", kWav, {})), 0, 0), 0u);
    EXPECT_EQ(audio.ErrorCode(), AudioError::IllegalParam);
}

// A FLAC file of 16-bit silence at 44.1 kHz: blocks of constant subframes, a few bytes for up to
// 65535 frames, so a small file decodes to a great many frames. declaredFrames 0 is the header's
// "not said".
std::string FlacOfSilence(uint64_t frames, int channels, uint64_t declaredFrames) {
    constexpr uint32_t kBlock = 65535;
    std::string out = "fLaC";
    const auto put = [&out](uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    out += static_cast<char>(0x80);  // the last metadata block, the stream information
    put(34, 3);
    put(kBlock, 2), put(kBlock, 2), put(0, 3), put(0, 3);
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of frames; no signature.
    put((uint64_t{kRate} << 44) | (uint64_t(channels - 1) << 41) | (uint64_t{15} << 36) | declaredFrames, 8);
    out += std::string(16, '\0');
    const auto crc = [&out](size_t from, uint32_t polynomial, int bits) {
        uint32_t value = 0;
        const uint32_t top = 1u << (bits - 1), mask = (1u << bits) - 1;
        for (size_t i = from; i < out.size(); ++i) {
            value ^= static_cast<uint32_t>(static_cast<uint8_t>(out[i])) << (bits - 8);
            for (int b = 0; b < 8; ++b) value = (value & top ? (value << 1) ^ polynomial : value << 1) & mask;
        }
        return value;
    };
    uint64_t number = 0;
    for (uint64_t done = 0; done < frames; done += kBlock, ++number) {
        const size_t start = out.size();
        put(0xFFF8, 2);                                                  // sync, fixed blocks
        out += static_cast<char>(0x79);                                  // block size at the end; 44.1 kHz
        out += static_cast<char>((channels == 2 ? 0x10 : 0x00) | 0x08);  // left and right; 16 bits
        // The frame number as UTF-8 codes it (up to three bytes here).
        if (number < 0x80) {
            out += static_cast<char>(number);
        } else if (number < 0x800) {
            out += static_cast<char>(0xC0 | (number >> 6));
            out += static_cast<char>(0x80 | (number & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (number >> 12));
            out += static_cast<char>(0x80 | ((number >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (number & 0x3F));
        }
        put(std::min<uint64_t>(kBlock, frames - done) - 1, 2);
        out += static_cast<char>(crc(start, 0x07, 8));
        for (int c = 0; c < channels; ++c) out += std::string(3, '\0');  // constant 0
        put(crc(start, 0x8005, 16), 2);
    }
    return out;
}

// Whole sounds are bounded before they are decoded: a file that declares more frames than a
// sample may have is refused without decoding; one that does not say is counted first and
// refused when the count passes the bound. Either way the peak memory stays far below the
// ~280 MB its frames would take (the whole decode used to peak near 1 GB).
TEST_F(AudioLoopbackTest, SoundsThatDecodeBeyondTheBoundAreRefusedWithoutTakingTheMemory) {
    constexpr uint64_t kHuge = 70000000;  // about 26 minutes
    static_assert(kHuge > uint64_t(kMaxWholeSoundFrames));
    constexpr int64_t kPeakBound = int64_t{48} << 20;
    const struct {
        const char* what;
        uint64_t declared;
    } cases[] = {{"declared", kHuge}, {"length not said", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string flac = FlacOfSilence(kHuge, 2, c.declared);
        ASSERT_LT(flac.size(), 32u << 10);
        AudioHandle sample = 1;
        const int64_t growth = testing::PeakMemoryGrowth(
            [&] { sample = audio.SampleLoad(AudioSource::Memory(flac.data(), flac.size()), 1, 0); });
        EXPECT_EQ(sample, 0u);
        EXPECT_EQ(audio.ErrorCode(), AudioError::Memory);
        ASSERT_GE(growth, 0) << "the kernel's peak could not be reset";
        EXPECT_LT(growth, kPeakBound) << growth / (1 << 20) << " MiB";
    }

    // Within the bound both kinds load whole, at their true length, mono ones too.
    const struct {
        const char* what;
        uint64_t frames, declared;
        int channels;
    } fits[] = {{"declared stereo", 200000, 200000, 2}, {"unsaid stereo", 200000, 0, 2}, {"unsaid mono", 70001, 0, 1}};
    for (const auto& c : fits) {
        SCOPED_TRACE(c.what);
        const std::string flac = FlacOfSilence(c.frames, c.channels, c.declared);
        const AudioHandle sample = audio.SampleLoad(AudioSource::Memory(flac.data(), flac.size()), 1, 0);
        ASSERT_NE(sample, 0u) << int(audio.ErrorCode());
        const AudioHandle channel = audio.SampleGetChannel(sample, false);
        EXPECT_EQ(audio.ChannelGetLength(channel), int64_t(c.frames) * 2 * c.channels);
        audio.SampleFree(sample);
    }
}

TEST_F(AudioLoopbackTest, ModulesPlayAndMoveByOrderAndRow) {
    const std::string bytes = MakeModule(3);
    WriteFile(folder / "song.mod", bytes);
    const AudioHandle fromFile = audio.ModuleLoad(AudioSource::File(folder / "song.mod"), 0);
    const AudioHandle fromMemory = audio.ModuleLoad(AudioSource::Memory(bytes.data(), bytes.size()), 0);
    ASSERT_NE(fromFile, 0u) << int(audio.ErrorCode());
    ASSERT_NE(fromMemory, 0u);
    EXPECT_EQ(audio.ModuleOrderCount(fromFile), 3);
    EXPECT_GT(audio.ChannelGetLength(fromFile), 0);

    ASSERT_TRUE(audio.ModuleSetPosition(fromFile, 2, 0));
    int order = -1, row = -1;
    ASSERT_TRUE(audio.ModuleGetPosition(fromFile, &order, &row));
    EXPECT_EQ(order, 2);
    EXPECT_EQ(row, 0);
    ASSERT_TRUE(audio.ChannelPlay(fromFile, false));
    EXPECT_GT(Rms(Render(0.3), 0, 1024), 0.01);
    ASSERT_TRUE(audio.ModuleGetPosition(fromFile, &order, &row));
    EXPECT_EQ(order, 2);
    EXPECT_GE(row, 1) << "0.3 s in, a row lasts 0.12 s";
    EXPECT_LE(row, 3);

    EXPECT_FALSE(audio.ModuleSetPosition(fromFile, 3, 0));
    EXPECT_EQ(audio.ErrorCode(), AudioError::IllegalParam);
    const AudioHandle notModule = audio.StreamCreate(AudioSource::File(Sound("tone.wav", kWav, {})), 0);
    EXPECT_EQ(audio.ModuleOrderCount(notModule), -1);
    EXPECT_EQ(audio.ErrorCode(), AudioError::IllegalType);
    EXPECT_TRUE(audio.StreamFree(fromMemory));
}

// Nested pattern loops: the module library answers +inf for its length. It plays as a stream
// that does not say its length: the byte counts saturate and never turn negative. Every call
// answers at once.
TEST_F(AudioLoopbackTest, AModuleThatNeverEndsPlaysAsAStreamOfUnknownLength) {
    const std::string bytes =
        testing::ReadFile(std::string(OSTRIN_TEST_SOURCE_DIR) + "/fuzz/corpus/fuzz_module/endless-nested-loops.mod");
    ASSERT_FALSE(bytes.empty());
    AudioError error = AudioError::Ok;
    const std::unique_ptr<AudioDecoder> decoder =
        OpenModule(AudioSource::Memory(bytes.data(), bytes.size()), kRate, &error);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->Frames(), AudioDecoder::kUnknownFrames);

    const AudioHandle module = audio.ModuleLoad(AudioSource::Memory(bytes.data(), bytes.size()), 0);
    ASSERT_NE(module, 0u) << int(audio.ErrorCode());
    const int64_t length = audio.ChannelGetLength(module);
    EXPECT_EQ(length, std::numeric_limits<int64_t>::max());
    const double seconds = audio.ChannelBytesToSeconds(module, length);
    EXPECT_TRUE(std::isfinite(seconds) && seconds > 0.0) << seconds;
    ASSERT_TRUE(audio.ChannelPlay(module, true));
    EXPECT_GT(Rms(Render(0.3), 0, 1024), 0.01);
    const int64_t position = audio.ChannelGetPosition(module);
    EXPECT_GT(position, 0);
    EXPECT_LT(position, int64_t{kRate} * 4);
    // It moves by order and row, and by time only to its start: the library would play its way
    // to any other time, for minutes in pattern data too complex to measure.
    EXPECT_TRUE(audio.ModuleSetPosition(module, 0, 10));
    EXPECT_FALSE(audio.ChannelSetPosition(module, length / 2));
    EXPECT_EQ(audio.ErrorCode(), AudioError::IllegalParam);
    EXPECT_FALSE(audio.ChannelSetPosition(module, 4 * kRate * 10));
    EXPECT_TRUE(audio.ChannelSetPosition(module, 0));
    EXPECT_TRUE(audio.ChannelStop(module));
    EXPECT_TRUE(audio.ChannelPlay(module, false));
    EXPECT_TRUE(audio.StreamFree(module));
}

TEST(AudioLibraryTest, EverythingIsSafeWithoutADevice) {
    AlAudioLibrary audio(AlAudioLibrary::Output::Loopback);
    EXPECT_EQ(audio.Version() >> 16, 0x0204u);
    EXPECT_FALSE(audio.Stop());
    EXPECT_EQ(audio.ErrorCode(), AudioError::Init);
    EXPECT_FALSE(audio.Free());
    EXPECT_EQ(audio.ErrorCode(), AudioError::Init);
    EXPECT_FALSE(audio.ChannelStop(1));
    EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);
    EXPECT_FALSE(audio.SampleFree(1));
    EXPECT_FALSE(audio.StreamFree(1));
    EXPECT_EQ(audio.ChannelIsActive(1), ChannelState::Stopped);
    EXPECT_EQ(audio.SampleLoad(AudioSource::File("any.wav"), 1, 0), 0u);
    EXPECT_EQ(audio.ErrorCode(), AudioError::Init);
    EXPECT_EQ(audio.StreamCreate(AudioSource::File("any.wav"), 0), 0u);
    float volume = 0;
    EXPECT_FALSE(audio.ChannelGetAttribute(1, ChannelAttribute::Volume, &volume));
    EXPECT_FALSE(audio.Init(3, kRate, 0, nullptr));
    EXPECT_EQ(audio.ErrorCode(), AudioError::Device);
}

// The output the game uses; with no sound card ALSOFT_DRIVERS=null gives a device that mixes in
// real time into nothing.
TEST(AudioLibraryTest, DeviceOutputPlaysClosesAndRefusesWhatItHeld) {
    TempFolder folder;
    WriteSound(folder / "tone.ogg", kOgg, {0.5, 0.5, 10.0});  // still playing however slow the machine
    AlAudioLibrary audio;
    ASSERT_TRUE(audio.Init(kDefaultAudioDevice, kRate, 0, nullptr)) << int(audio.ErrorCode());
    EXPECT_FALSE(audio.Init(kDefaultAudioDevice, kRate, 0, nullptr));
    EXPECT_EQ(audio.ErrorCode(), AudioError::Already);
    AlAudioLibrary other(AlAudioLibrary::Output::Loopback);
    EXPECT_FALSE(other.Init(kDefaultAudioDevice, kRate, 0, nullptr)) << "one library holds the output at a time";

    const AudioHandle stream = audio.StreamCreate(AudioSource::File(folder / "tone.ogg"), 0);
    ASSERT_TRUE(audio.ChannelPlay(stream, true));
    // The device plays in real time, on its own thread.
    EXPECT_TRUE(testing::WaitUntil([&] { return audio.ChannelGetPosition(stream) > 0; }));
    EXPECT_EQ(audio.ChannelIsActive(stream), ChannelState::Playing);

    EXPECT_TRUE(audio.Stop());
    EXPECT_EQ(audio.ChannelIsActive(stream), ChannelState::Paused);
    EXPECT_TRUE(audio.Free());
    EXPECT_FALSE(audio.ChannelPlay(stream, false));
    EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);
    EXPECT_FALSE(audio.Free());
    EXPECT_TRUE(other.Init(kDefaultAudioDevice, kRate, 0, nullptr)) << "free again once closed";
}

// What the core opens when the sound card does not: modules load and play there, nothing reaches a
// card, and it holds the one output as a card does.
TEST(AudioLibraryTest, TheOutputIntoNothingLoadsPlaysAndHoldsTheOutput) {
    AlAudioLibrary audio;
    ASSERT_TRUE(audio.Init(kNoSoundDevice, kRate, 0, nullptr)) << int(audio.ErrorCode());
    AlAudioLibrary other(AlAudioLibrary::Output::Loopback);
    EXPECT_FALSE(other.Init(kDefaultAudioDevice, kRate, 0, nullptr));
    EXPECT_EQ(other.ErrorCode(), AudioError::Already);
    const std::string bytes = MakeModule(2);
    const AudioHandle module = audio.ModuleLoad(AudioSource::Memory(bytes.data(), bytes.size()), 0);
    ASSERT_NE(module, 0u) << int(audio.ErrorCode());
    EXPECT_EQ(audio.ModuleOrderCount(module), 2);
    EXPECT_TRUE(audio.ChannelPlay(module, true));
    EXPECT_EQ(audio.ChannelIsActive(module), ChannelState::Playing);
    EXPECT_TRUE(audio.Free());
    EXPECT_TRUE(other.Init(kDefaultAudioDevice, kRate, 0, nullptr)) << "free again once closed";
}

TEST(AudioHandleTableTest, NoHandleEverNamesALaterObject) {
    using Table = AudioHandleTable<int>;
    Table table;
    const AudioHandle kept = table.Add(std::make_unique<int>(7));
    std::unordered_set<AudioHandle> seen{kept, 0};
    // One slot freed and taken again until its generations are spent, and past that.
    AudioHandle last = 0;
    for (uint32_t i = 0; i < Table::kLastGeneration + 2; ++i) {
        const AudioHandle handle = table.Add(std::make_unique<int>(int(i)));
        ASSERT_TRUE(seen.insert(handle).second) << "handle " << handle << " given twice, round " << i;
        EXPECT_EQ(table.Find(last), nullptr);
        ASSERT_EQ(*table.Find(handle), int(i));
        ASSERT_NE(table.Remove(handle), nullptr);
        ASSERT_EQ(table.Remove(handle), nullptr);
        last = handle;
    }
    EXPECT_EQ(*table.Find(kept), 7);
    EXPECT_EQ(table.Find(0), nullptr);
}

// The fake keeps the channel rules of the real library and records volumes exactly.
TEST(FakeAudioLibraryTest, RecordsVolumesAndKeepsTheChannelRules) {
    FakeAudioLibrary audio;
    audio.AddFile("voice.ogg", 2.0, 22050, 1);
    ASSERT_TRUE(audio.Init(kDefaultAudioDevice, kRate, 0, nullptr));
    EXPECT_EQ(audio.SampleLoad(AudioSource::File("missing.ogg"), 1, 0), 0u);
    EXPECT_EQ(audio.ErrorCode(), AudioError::FileOpen);
    const AudioHandle sample = audio.SampleLoad(AudioSource::File("voice.ogg"), 1, kSampleOverrideQuietest);
    const AudioHandle channel = audio.SampleGetChannel(sample, false);
    EXPECT_EQ(audio.ChannelGetLength(channel), 2 * 22050 * 2);
    for (float volume : {0.99f, 0.49f, 0.0f, 1.5f}) audio.ChannelSetAttribute(channel, ChannelAttribute::Volume, volume);
    EXPECT_EQ(audio.Find(channel)->volumes, (std::vector<float>{0.99f, 0.49f, 0.0f, 1.0f}));
    EXPECT_EQ(audio.CallCount("ChannelSetAttribute"), 4);
    EXPECT_EQ(audio.calls.back().value, 1.5) << "the value as passed";

    audio.ChannelPlay(channel, false);
    audio.Advance(1.0);
    EXPECT_EQ(audio.ChannelBytesToSeconds(channel, audio.ChannelGetPosition(channel)), 1.0);
    audio.Advance(5.0);
    EXPECT_EQ(audio.ChannelIsActive(channel), ChannelState::Stopped);
    audio.ChannelPlay(channel, false);
    EXPECT_EQ(audio.ChannelGetPosition(channel), 0) << "an ended channel starts again from 0";

    audio.SampleFree(sample);
    EXPECT_EQ(audio.Find(channel), nullptr);
    EXPECT_FALSE(audio.ChannelPlay(channel, true));
    EXPECT_EQ(audio.ErrorCode(), AudioError::Handle);
}

}  // namespace
}  // namespace OstrinEngine::platform
