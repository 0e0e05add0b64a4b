// The audio manager over the real audio library, mixed into memory through the loopback device,
// on WAV and Ogg Vorbis files the tests write: the levels that reach the mix, cross-fades, cyclic
// sounds, the music's end callback and streams that play on while the main thread sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "UtilTestSupport.h"
#include "media/AudioManager.h"
#include "platform/fake/FakeServices.h"
#include "platform/openal/AlAudioLibrary.h"

namespace OstrinEngine {
namespace {

using platform::AlAudioLibrary;
using platform::kOgg;
using platform::kRate;
using platform::kWav;
using platform::Rms;
using platform::Signal;

const double kSineRms = 1.0 / std::sqrt(2.0);

class AudioManagerLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallFakes();
        auto library = std::make_unique<AlAudioLibrary>(AlAudioLibrary::Output::Loopback);
        audio = library.get();
        platform::Get().audio = std::move(library);
        manager = std::make_unique<CAudioManager>();
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override {
        manager.reset();
        platform::Reset();
    }
    std::string Sound(const std::string& name, int format, const Signal& signal) {
        const std::string path = folder / name;
        platform::WriteSound(path, format, signal);
        return path;
    }
    std::vector<float> Render(double seconds) {
        std::vector<float> out(size_t(seconds * kRate) * 2);
        EXPECT_TRUE(audio->RenderLoopback(out.data(), int(out.size() / 2)));
        return out;
    }

    testing::TempFolder folder;
    AlAudioLibrary* audio = nullptr;
    std::unique_ptr<CAudioManager> manager;
};

TEST_F(AudioManagerLoopbackTest, SoundAtHalfVolumeMixesAtTheExpectedLevel) {
    struct Case {
        const char* name;
        int format;
        double tolerance;  // relative
    };
    for (const Case& c : {Case{"tone.wav", kWav, 0.02}, Case{"tone.ogg", kOgg, 0.05}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(manager->LoadSound(Sound(c.name, c.format, {0.8, 0.8, 1.0}), c.name, false, 0.5f));
        manager->PlaySound(c.name);
        const std::vector<float> mixed = Render(0.5);
        // 0.999 x 0.5 reaches the channel as 0.49.
        const double expected = 0.8 * kSineRms * 0.49;
        EXPECT_NEAR(Rms(mixed, 0, kRate / 20), expected, expected * c.tolerance);
        EXPECT_NEAR(Rms(mixed, 1, kRate / 20), expected, expected * c.tolerance);
        manager->RemoveSound(c.name);
        EXPECT_LT(Rms(Render(0.1), 0), 1e-4) << "a removed sound is silent";
    }
}

TEST_F(AudioManagerLoopbackTest, CrossFadeLevelsAtTwoTimes) {
    // The old music on the left speaker, the new one on the right.
    ASSERT_TRUE(manager->LoadMusic(Sound("old.ogg", kOgg, {0.8, 0.0, 10.0}), "old", 1.0f));
    ASSERT_TRUE(manager->LoadMusic(Sound("new.ogg", kOgg, {0.0, 0.8, 10.0}), "new", 1.0f));
    manager->SetMusicVolume(1.0f);
    // Streams are fed in real time, so they are mixed in real time.
    platform::RealTimeMixer mixer(*audio);
    manager->PlayMusic("old", false);
    ASSERT_TRUE(mixer.MixFurther(kRate / 5));
    manager->PlayMusic("new", true);
    struct Moment {
        float dt;
        double oldLevel, newLevel;  // what the channels receive after the step
    };
    for (const Moment& m : {Moment{1.0f, 0.79, 0.20}, Moment{1.5f, 0.49, 0.50}}) {
        SCOPED_TRACE(m.dt);
        manager->Update(m.dt);
        const size_t from = mixer.MixedFrames() + kRate / 20;
        ASSERT_TRUE(mixer.MixFurther(kRate / 20 + kRate / 5));
        const std::vector<float> mixed = mixer.Mixed();
        EXPECT_NEAR(Rms(mixed, 0, from), 0.8 * kSineRms * m.oldLevel, 0.8 * kSineRms * m.oldLevel * 0.05);
        EXPECT_NEAR(Rms(mixed, 1, from), 0.8 * kSineRms * m.newLevel, 0.8 * kSineRms * m.newLevel * 0.05);
    }
}

TEST_F(AudioManagerLoopbackTest, CyclicSoundPlaysAgain) {
    ASSERT_TRUE(manager->LoadSound(Sound("blip.wav", kWav, {0.8, 0.8, 0.3}), "blip", false, 1.0f));
    manager->FindSound("blip")->Play(true);
    for (int frame = 0; frame < 10; ++frame) {
        Render(0.1);
        manager->Update(0.1f);
    }
    // A second after a 0.3-second sound started it still sounds, having been started again.
    EXPECT_TRUE(manager->FindSound("blip")->IsPlaying());
    EXPECT_GT(Rms(Render(0.05), 0), 0.8 * kSineRms * 0.9);

    manager->PlaySound("blip");  // played once: it ends and stays silent
    for (int frame = 0; frame < 5; ++frame) {
        Render(0.1);
        manager->Update(0.1f);
    }
    EXPECT_FALSE(manager->FindSound("blip")->IsPlaying());
    EXPECT_LT(Rms(Render(0.1), 0), 1e-4);
}

TEST_F(AudioManagerLoopbackTest, MusicEndCallbackFiresOnce) {
    ASSERT_TRUE(manager->LoadMusic(Sound("jingle.ogg", kOgg, {0.8, 0.8, 0.3}), "jingle", 1.0f));
    int calls = 0;
    platform::RealTimeMixer mixer(*audio);
    manager->PlayMusicWithCallback("jingle", false, [&] { ++calls; });
    // The frames mixed after an update bound from above what had played when it ran: the mixer
    // started before the music.
    ASSERT_TRUE(testing::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        manager->Update(0.02f);
        if (mixer.MixedFrames() < size_t(0.3 * kRate)) {
            EXPECT_EQ(calls, 0) << "not before the end";
        }
        return calls > 0;
    }));
    // A few more frames call nothing more.
    for (int frame = 0; frame < 5; ++frame) manager->Update(0.05f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(manager->FindMusic("jingle")->IsPlaying()) << "a music with a callback plays once";
    const size_t end = mixer.MixedFrames();
    ASSERT_TRUE(mixer.MixFurther(kRate / 10));
    mixer.Stop();
    EXPECT_LT(Rms(mixer.Mixed(), 0, end), 1e-4);
}

TEST_F(AudioManagerLoopbackTest, MusicKeepsPlayingWhileTheMainThreadSleeps) {
    ASSERT_TRUE(manager->LoadMusic(Sound("long.ogg", kOgg, {0.8, 0.8, 4.0}), "long", 1.0f));
    manager->SetMusicVolume(1.0f);
    platform::RealTimeMixer mixer(*audio);
    manager->PlayMusic("long", false);
    ASSERT_TRUE(mixer.MixFurther(size_t(1.5 * kRate)));
    mixer.Stop();
    const std::vector<float> mixed = mixer.Mixed();
    // Every 50 ms window past the start sounds: the stream never ran dry.
    EXPECT_GT(platform::QuietestWindow(mixed, 0, kRate / 10, mixed.size() / 2), 0.8 * kSineRms * 0.99 * 0.9);
}

}  // namespace
}  // namespace OstrinEngine
