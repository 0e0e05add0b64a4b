// What a module's load costs at most: the length the library answers, turned into frames, and
// modules on which the library's loader would work for minutes, refused in bounded time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "ProcessTable.h"
#include "StallingModules.h"
#include "platform/openal/AlAudioLibrary.h"
#include "platform/openal/AudioDecoder.h"

namespace OstrinEngine::platform {
namespace {

TEST(ModuleLengthTest, SecondsBecomeFramesOnlyWithinARealSong) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        int64_t frames;
    } cases[] = {
        {2.0, 2 * 44100},
        {0.0, 0},
        {kMostModuleSeconds, int64_t(kMostModuleSeconds) * 44100},
        {-1.0, -1},
        {kInf, -1},
        {-kInf, -1},
        {std::nan(""), -1},
        {1e10, -1},
        {1e18, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleFramesAt(c.seconds, 44100), c.frames) << c.seconds << " s";
}

// The library would load each of these for 40 s and more; they are refused after the load's share
// of processor time, as a file the library cannot read. A module it loads in time keeps the length
// the measuring load found.
TEST(ModuleLoadTest, ModulesTheLoaderWouldWorkOnForMinutesAreRefused) {
    AlAudioLibrary audio;
    ASSERT_TRUE(audio.Init(kNoSoundDevice, kRate, 0, nullptr)) << int(audio.ErrorCode());
    const struct {
        int tempo;
        bool cutShort;
    } cases[] = {{0x60, false}, {0x20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tempo " << c.tempo << (c.cutShort ? ", cut short" : ""));
        const std::string bytes = testing::MakeModuleWithTempoInLoops(c.tempo, c.cutShort);
        const AudioSource source = AudioSource::Memory(bytes.data(), bytes.size());
        AudioError error = AudioError::Ok;
        EXPECT_EQ(OpenModule(source, kRate, &error), nullptr);
        EXPECT_EQ(error, AudioError::FileForm);
        if (c.cutShort) continue;  // each refusal costs its share of processor time; one through the library
        EXPECT_EQ(audio.ModuleLoad(source, 0), 0u);
        EXPECT_EQ(audio.ErrorCode(), AudioError::FileForm);
    }
    // Three orders of 64 rows at 6 ticks of 20 ms.
    const std::string song = MakeModule(3);
    AudioError error = AudioError::Ok;
    const std::unique_ptr<AudioDecoder> decoder = OpenModule(AudioSource::Memory(song.data(), song.size()), kRate, &error);
    ASSERT_NE(decoder, nullptr) << int(error);
    EXPECT_NEAR(double(decoder->Frames()), 3 * 64 * 6 * 0.02 * kRate, 1.0);
    const std::string text = "not a module at all";
    EXPECT_EQ(OpenModule(AudioSource::Memory(text.data(), text.size()), kRate, &error), nullptr);
    EXPECT_EQ(error, AudioError::FileForm);
    EXPECT_NE(audio.ModuleLoad(AudioSource::Memory(song.data(), song.size()), 0), 0u) << int(audio.ErrorCode());
    EXPECT_TRUE(audio.Free());
}

// The probe runs outside the library's lock: while a stalling module is probed, the library answers
// another thread (the sound playing on) before the load is over.
TEST(ModuleLoadTest, TheLibraryAnswersWhileAModuleIsProbed) {
    AlAudioLibrary audio;
    ASSERT_TRUE(audio.Init(kNoSoundDevice, kRate, 0, nullptr)) << int(audio.ErrorCode());
    const std::string song = MakeModule(1);
    const AudioHandle playing = audio.ModuleLoad(AudioSource::Memory(song.data(), song.size()), 0);
    ASSERT_NE(playing, 0u);
    ASSERT_TRUE(audio.ChannelPlay(playing, true));

    const std::string stall = testing::MakeModuleWithTempoInLoops(0x60, false);
    std::atomic<bool> loadOver{false};
    AudioHandle refused = 1;
    std::thread load([&] {
        refused = audio.ModuleLoad(AudioSource::Memory(stall.data(), stall.size()), 0);
        loadOver = true;
    });
    const bool probing = testing::WaitUntil([] {
        for (const test::ProcessEntry& process : test::Processes())
            if (process.parent == getpid() && process.program == "ostrin-probe") return true;
        return false;
    });
    ChannelInfo info{};
    const bool answered = audio.ChannelGetInfo(playing, &info);
    const bool answeredDuringTheLoad = !loadOver;
    load.join();
    EXPECT_TRUE(probing);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(answeredDuringTheLoad);
    EXPECT_EQ(refused, 0u);
    EXPECT_TRUE(audio.Free());
}

}  // namespace
}  // namespace OstrinEngine::platform
