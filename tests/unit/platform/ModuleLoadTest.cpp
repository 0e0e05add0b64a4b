// What a module's load costs at most: the length the library answers, turned into frames, and
// modules on which the library's loader would work for minutes, refused in bounded time.
#include <gtest/gtest.h>

#include <sys/socket.h>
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
#include "platform/openal/ModuleProbe.h"
#include "platform/posix/HelperProcess.h"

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

// The probe's share of processor time is each load's, not its life's: one probe, given half a
// second a load (so a second at the most, were it its life's), loads a module again and again until
// it has had one and a half seconds in all, and loads it every time.
TEST(ModuleLoadTest, TheProbeGivesEachLoadItsShareOfProcessorTime) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    posix::HelperProcess probe;
    ASSERT_TRUE(probe.Start(posix::HelperProgram("ostrin-probe", "the test cannot run"), {"0.5"}, ends[1]));
    close(ends[1]);
    const std::string song = MakeModule(127);
    const ModuleProbeRequest request{song.size()};
    auto sendAll = [&](const void* data, size_t size) {
        for (const char* at = static_cast<const char*>(data); size > 0;) {
            const ssize_t n = send(ends[0], at, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += n;
            size -= size_t(n);
        }
        return true;
    };
    int loads = 0;
    double cpu = 0.0;
    while (cpu < 1.5) {
        ModuleProbeAnswer answer;
        ASSERT_TRUE(sendAll(&request, sizeof request) && sendAll(song.data(), song.size()));
        ASSERT_EQ(recv(ends[0], &answer, sizeof answer, MSG_WAITALL), ssize_t(sizeof answer))
            << "the probe ended after " << loads << " loads and " << cpu << " s";
        ASSERT_EQ(answer.loaded, 1);
        ++loads;
        cpu = test::CpuSeconds(probe.Pid());
    }
    close(ends[0]);
    EXPECT_TRUE(probe.WaitEnded(60000));
    EXPECT_EQ(probe.Stop(), 0);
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
