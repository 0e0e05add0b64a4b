// The audio manager and its tracks on the recording audio library: volumes, fades, the current
// music, entity counts, callbacks, load failures and the silent mode without a device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UtilTestSupport.h"
#include "media/AudioManager.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using platform::ChannelState;
using platform::FakeAudioLibrary;

// Drives CAudioManager and its sound, voice and music tracks directly on the fake audio library,
// and reads back what each channel received. SetUp installs the fakes, points the log at a
// temporary file that the load-failure test reads, and registers the files with their lengths.
// Tests call Open before using the manager. TearDown destroys the manager before platform::Reset
// so that its tracks are freed while the fakes still exist. Run advances the library's clock and
// calls Update in steps of equal length, so fade levels and positions follow exact game time.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes must be installed before anything touches the platform.
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath(temp / "Log.txt");
        CLog::Instance().WriteHeader();
        for (const char* name : {"click.wav", "door.wav", "voice.ogg", "a.ogg", "b.ogg"}) fakes.audio->AddFile(name, 10.0);
        fakes.audio->AddFile("short.ogg", 1.0);
    }
    void TearDown() override {
        // The manager's destructor still calls the fake library (Stop, Free), so it goes first.
        manager.reset();
        CLog::Instance().SetPath("");
        platform::Reset();
    }
    void Open() {
        manager = std::make_unique<CAudioManager>();
        // A fatal assertion here only leaves Open, not the test that called it.
        ASSERT_TRUE(manager->Init());
    }
    // When the channel is unknown, a failure is flagged and an empty object is returned, so
    // callers read fields without checking for null.
    const FakeAudioLibrary::Object& Channel(const CTrack* track) const {
        const FakeAudioLibrary::Object* object = fakes.audio->Find(track->GetChannel());
        EXPECT_NE(object, nullptr);
        // Static, so the returned reference stays valid after the call.
        static const FakeAudioLibrary::Object none;
        return object ? *object : none;
    }
    float Volume(const CTrack* track) const { return Channel(track).volume; }
    // Frames of game time: the library's clock and the manager's updates move together.
    void Run(double seconds, double step = 0.5) {
        // The 1e-9 margin stops a sum landing a hair below seconds from taking an extra step; for
        // example, Run(0.75, 0.25) makes exactly three steps, at t = 0, 0.25 and 0.5.
        for (double t = 0; t < seconds - 1e-9; t += step) {
            // The clock moves before Update, so the manager sees the channels' new positions.
            fakes.audio->Advance(step);
            manager->Update(static_cast<float>(step));
        }
    }

    testing::TempFolder temp;
    platform::FakeServices fakes{};
    std::unique_ptr<CAudioManager> manager;
};

// Category and track volumes are clamped to [0, 1] and fade rates raised to 0.01. The channel gets
// fade × volume × category cut down to whole hundredths, or 0 when muted.
TEST_F(AudioManagerTest, VolumesAreClampedAndTheChannelGetsWholeHundredths) {
    Open();
    const std::pair<float, float> clamps[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}};
    for (const auto& [given, stored] : clamps) {
        SCOPED_TRACE(given);
        manager->SetSoundVolume(given);
        manager->SetMusicVolume(given);
        manager->SetVoiceVolume(given);
        EXPECT_FLOAT_EQ(manager->GetSoundVolume(), stored);
        EXPECT_FLOAT_EQ(manager->GetMusicVolume(), stored);
        EXPECT_FLOAT_EQ(manager->GetVoiceVolume(), stored);
    }
    manager->SetFadingRate(0.0f);
    EXPECT_FLOAT_EQ(manager->GetFadingRate(), 0.01f);

    // The file comes before the name here, the reverse of the script calls' order.
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    CSoundTrack* sound = manager->FindSound("click");
    ASSERT_NE(sound, nullptr);
    sound->SetVolume(1.5f);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 1.0f);
    sound->SetVolume(-0.2f);
    EXPECT_FLOAT_EQ(sound->GetVolume(), 0.0f);
    sound->SetFadingRate(0.0f);
    EXPECT_FLOAT_EQ(sound->GetFadingRate(), 0.01f);

    struct Case {
        float fade, volume, category;
        bool muted;
        float sent;
    };
    // Traced products: 0.5×0.8 = 0.4; 0.999×0.5 = 0.4995, which becomes 0.49; 0.999 becomes 0.99;
    // 0.001 becomes 0.0; 0.2×0.04 = 0.008, which becomes 0.0.
    const Case cases[] = {
        {0.5f, 0.8f, 1.0f, false, 0.4f},  {0.999f, 1.0f, 0.5f, false, 0.49f},
        {0.999f, 1.0f, 1.0f, false, 0.99f}, {0.999f, 1.0f, 1.0f, true, 0.0f},
        {0.001f, 1.0f, 1.0f, false, 0.0f},  {0.2f, 0.04f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.fade) + " x " + ::testing::PrintToString(c.volume) + " x " +
                     ::testing::PrintToString(c.category));
        // Category and mute are set first and the fade level last, with no Update after it, so
        // setting a track's fade level sends the product to the channel at once.
        manager->SetSoundVolume(c.category);
        manager->SetMuted(c.muted);
        sound->SetVolume(c.volume);
        sound->SetFadeLevel(c.fade);
        EXPECT_FLOAT_EQ(Volume(sound), c.sent);
    }
}

TEST_F(AudioManagerTest, CategoryVolumesReachPlayingTracksAsDesigned) {
    Open();
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    ASSERT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    CSoundTrack* sound = manager->FindSound("click");
    CMusicTrack* music = manager->FindMusic("a");
    sound->Play(false);
    manager->PlayMusic("a", false);
    manager->SetSoundVolume(0.5f);
    manager->SetMusicVolume(0.5f);
    // The sound still has its old category: 0.999 × 1.0, giving 0.99. The music already has 0.999
    // × 0.5 = 0.4995, giving 0.49.
    EXPECT_FLOAT_EQ(Volume(sound), 0.99f) << "a sound takes the new category at its next update";
    EXPECT_FLOAT_EQ(Volume(music), 0.49f) << "music takes it at once";
    manager->Update(0.01f);
    // After one update the sound too has 0.999 × 0.5, giving 0.49.
    EXPECT_FLOAT_EQ(Volume(sound), 0.49f);
}

TEST_F(AudioManagerTest, CrossFadeLevelsAtChosenTimes) {
    Open();
    ASSERT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    ASSERT_TRUE(manager->LoadMusic("b.ogg", "b", 1.0f));
    CMusicTrack* a = manager->FindMusic("a");
    CMusicTrack* b = manager->FindMusic("b");
    manager->PlayMusic("a", false);
    EXPECT_FLOAT_EQ(Volume(a), 0.79f);  // 0.999 x 0.8, rounded down
    Run(2.0);

    // Playing b with fading makes it current and cross-fades: b rises from the bottom while a
    // falls.
    manager->PlayMusic("b", true);
    EXPECT_EQ(manager->GetCurrentMusicName(), "b");
    EXPECT_FLOAT_EQ(Volume(b), 0.0f);  // starts at the bottom of the fade
    Run(1.0);                           // 0.2 of the level per second
    // After one second at 0.2 per second: a is 0.999 − 0.2 = 0.799 and b is 0.001 + 0.2 = 0.201.
    EXPECT_FLOAT_EQ(a->GetFadeLevel(), 0.799f);
    EXPECT_FLOAT_EQ(b->GetFadeLevel(), 0.201f);
    // 0.799 × 0.8 = 0.6392, giving 0.63; 0.201 × 0.8 = 0.1608, giving 0.16.
    EXPECT_FLOAT_EQ(Volume(a), 0.63f);
    EXPECT_FLOAT_EQ(Volume(b), 0.16f);
    Run(1.5);
    EXPECT_FLOAT_EQ(Volume(a), 0.39f);  // 0.499 x 0.8
    EXPECT_FLOAT_EQ(Volume(b), 0.40f);  // 0.501 x 0.8
    // Three more seconds take a below zero, where it is held at 0 and paused, and bring b to its
    // 0.999 top, which ends the fade-in.
    Run(3.0);
    EXPECT_EQ(Channel(a).state, ChannelState::Paused) << "a fade-out ends paused";
    EXPECT_FLOAT_EQ(Volume(a), 0.0f);
    EXPECT_FLOAT_EQ(Volume(b), 0.79f);
    EXPECT_FALSE(b->IsFadingIn());

    // The faded-out music starts from the beginning next time.
    const double aPosition = a->GetPosition();
    EXPECT_GT(aPosition, 2.0);
    manager->PlayMusic("a", false);
    EXPECT_EQ(Channel(a).position, 0);
    EXPECT_EQ(Channel(a).state, ChannelState::Playing);
}

TEST_F(AudioManagerTest, FocusLossPausesTheMusicAndMutesAndGainResumesWhereItWas) {
    Open();
    ASSERT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    CMusicTrack* music = manager->FindMusic("a");
    CSoundTrack* sound = manager->FindSound("click");
    manager->PlayMusic("a", false);
    sound->Play(false);
    Run(2.0);
    const float before = music->GetPosition();
    // Four half-second updates bring the playing position to about 2 s.
    EXPECT_NEAR(before, 2.0f, 0.01f);

    manager->PauseMusic();
    manager->SetMuted(true);
    EXPECT_EQ(Channel(music).state, ChannelState::Paused);
    EXPECT_FLOAT_EQ(Volume(music), 0.0f);
    EXPECT_FLOAT_EQ(Volume(sound), 0.0f);
    // Three seconds pass on the clock and in Update, but a paused music does not move.
    fakes.audio->Advance(3.0);
    manager->Update(3.0f);
    EXPECT_FLOAT_EQ(music->GetPosition(), before);

    manager->ResumeMusic();
    manager->SetMuted(false);
    EXPECT_EQ(Channel(music).state, ChannelState::Playing);
    EXPECT_FLOAT_EQ(music->GetPosition(), before);
    // Unmuting restores the products: the music's 0.999 × 0.8 gives 0.79, and the sound's 0.999 ×
    // 1.0 gives 0.99.
    EXPECT_FLOAT_EQ(Volume(music), 0.79f);
    EXPECT_FLOAT_EQ(Volume(sound), 0.99f);
}

TEST_F(AudioManagerTest, AutoReleaseCountsAndHandlesThatOutliveTheirTrack) {
    Open();
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    ASSERT_TRUE(manager->LoadSound("door.wav", "door", false, 1.0f));
    // A voice under the same name as a sound is a separate track with its own count.
    ASSERT_TRUE(manager->LoadVoice("voice.ogg", "click", true, 1.0f));
    const CWeakHandle<CSoundTrack> click = manager->FindSound("click");
    const CWeakHandle<CVoiceTrack> voice = manager->FindVoice("click");
    // The sample handle is kept so the fake can later be asked whether it still exists.
    const platform::AudioHandle sample = click->GetSample();

    manager->AddSoundRef("click");
    manager->AddSoundRef("click");
    manager->AddVoiceRef("click");
    // Two references less one release leave a count of 1, so the auto-release sound stays.
    manager->ReleaseSound("click");
    EXPECT_TRUE(click);
    EXPECT_EQ(click->GetEntityCount(), 1);
    // The voice's single reference goes to 0 and, with auto release, the voice is removed.
    manager->ReleaseVoice("click");
    EXPECT_FALSE(voice) << "the voice's last entity is gone";
    EXPECT_TRUE(click) << "a voice release never touches the sound of the same name";
    manager->ReleaseSound("click");
    EXPECT_FALSE(click);
    EXPECT_FALSE(manager->HasSound("click"));
    EXPECT_EQ(fakes.audio->Find(sample), nullptr) << "the sample is freed";

    // Three releases with no references taken.
    for (int i = 0; i < 3; ++i) manager->ReleaseSound("door");
    EXPECT_TRUE(manager->HasSound("door")) << "without auto release, releases never remove";

    // Removed by name while still held: the holder sees it gone rather than a dead track.
    const CWeakHandle<CSoundTrack> door = manager->FindSound("door");
    manager->RemoveSound("door");
    EXPECT_EQ(door.Get(), nullptr);
}

TEST_F(AudioManagerTest, CurrentMusicFollowsPlayStopRemoveAndReleaseAll) {
    Open();
    ASSERT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    ASSERT_TRUE(manager->LoadMusic("b.ogg", "b", 1.0f));
    manager->PlayMusic("a", false);
    // An unknown name leaves the current music as it was.
    manager->PlayMusic("nothing", false);
    EXPECT_EQ(manager->GetCurrentMusicName(), "a");
    manager->StopMusic("b", true);
    EXPECT_EQ(manager->GetCurrentMusicName(), "") << "stopping another track still leaves no current music";
    // Stopping b cleared the current music, yet a keeps playing.
    EXPECT_EQ(Channel(manager->FindMusic("a")).state, ChannelState::Playing);

    manager->PlayMusic("a", false);
    // Removing the current music clears it; the pause and resume that follow then have no current
    // music to act on.
    manager->RemoveMusic("a");
    EXPECT_EQ(manager->GetCurrentMusic(), nullptr);
    manager->PauseMusic();
    manager->ResumeMusic();

    manager->PlayMusic("b", false);
    // ReleaseAll removes every music and clears the current one; mute and update then run over an
    // empty manager.
    manager->ReleaseAll();
    EXPECT_EQ(manager->GetCurrentMusic(), nullptr);
    EXPECT_FALSE(manager->HasMusic("b"));
    manager->SetMuted(true);
    manager->Update(0.1f);
}

TEST_F(AudioManagerTest, MusicEndCallbackFiresOnceAndNeverWhilePaused) {
    Open();
    ASSERT_TRUE(manager->LoadMusic("short.ogg", "short", 1.0f));
    int calls = 0;
    // Fading on: the callback comes while less than 0.2 s remain, the music still playing.
    manager->PlayMusicWithCallback("short", false, [&] { ++calls; });
    // Fading is switched on after playback starts, so the end check reads the flag at each update.
    manager->FindMusic("short")->SetFading(true);
    // Three quarter-second steps reach 0.75 s: 0.25 s remain, not yet below 0.2.
    Run(0.75, 0.25);
    EXPECT_EQ(calls, 0);
    // At 0.875 s, 0.125 s remain, so the callback fires while the music still plays.
    Run(0.125, 0.125);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Channel(manager->FindMusic("short")).state, ChannelState::Playing);
    Run(2.0, 0.25);
    EXPECT_EQ(calls, 1);

    // Fading off: at the first update after the channel stopped; a paused music never fires.
    calls = 0;
    manager->PlayMusicWithCallback("short", false, [&] { ++calls; });
    // Paused at once, so three seconds of updates leave the track at its start.
    manager->PauseMusic();
    Run(3.0);
    EXPECT_EQ(calls, 0);
    manager->ResumeMusic();
    // Half a second in, the 1 s track has not ended.
    Run(0.5);
    EXPECT_EQ(calls, 0);
    // The track's end falls inside this second, so the callback fires exactly once.
    Run(1.0);
    EXPECT_EQ(calls, 1);
    Run(2.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioManagerTest, CallbacksMayRemoveTheirOwnMusicOrEverything) {
    Open();
    // The cases run in order on the same manager, each with a callback that changes the manager
    // from inside its own firing.
    const std::pair<const char*, std::function<void(CAudioManager&)>> cases[] = {
        {"remove itself", [](CAudioManager& m) { m.RemoveMusic("short"); }},
        {"release everything", [](CAudioManager& m) { m.ReleaseAll(); }},
        {"start itself again", [](CAudioManager& m) { m.PlayMusic("short", false); }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        // After "release everything" the music is gone, so the next pass loads it again.
        if (!manager->HasMusic("short")) {
            ASSERT_TRUE(manager->LoadMusic("short.ogg", "short", 1.0f));
        }
        // The sound is loaded too, so a release from inside the callback also meets a sound.
        ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
        int calls = 0;
        // The action is copied into the callback rather than referring to the loop's structured
        // binding.
        manager->PlayMusicWithCallback("short", false, [&, action = action] {
            ++calls;
            action(*manager);
        });
        // With fading off, the callback fires at the first update after the 1 s track stops,
        // within the two seconds of Run.
        manager->FindMusic("short")->SetFading(false);
        Run(2.0);
        EXPECT_EQ(calls, 1);
        // Removes the sound, so each pass starts without it.
        manager->RemoveSound("click");
    }
    // The last case restarted short from its own callback, so it is current, yet no callback stays
    // registered on it.
    EXPECT_EQ(manager->GetCurrentMusicName(), "short");
    EXPECT_FALSE(manager->FindMusic("short")->HasCallback());
}

TEST_F(AudioManagerTest, CyclicSoundsPlayAgainAndStopsFollowTheFadeFlags) {
    Open();
    ASSERT_TRUE(manager->LoadSound("short.ogg", "loop", false, 1.0f));
    CSoundTrack* sound = manager->FindSound("loop");
    sound->Play(true);
    // The 1 s track ends within 1.5 s and, being cyclic, is played again: two ChannelPlay calls.
    Run(1.5);
    EXPECT_EQ(Channel(sound).state, ChannelState::Playing);
    EXPECT_EQ(fakes.audio->CallCount("ChannelPlay"), 2);

    sound->Stop();  // fading off: paused at once, next play from the start
    EXPECT_EQ(Channel(sound).state, ChannelState::Paused);
    // Stop also ends the cycling.
    EXPECT_FALSE(sound->IsCyclic());
    sound->Play(false);
    EXPECT_EQ(Channel(sound).position, 0);

    sound->SetFading(true);
    sound->SetFadeOnStop(false);
    // With fading on but fade on stop off, Stop lets the sound run to its end.
    sound->Stop();
    Run(0.25);
    EXPECT_EQ(Channel(sound).state, ChannelState::Playing) << "without fade on stop it plays on to its end";
    sound->SetFadeOnStop(true);
    // With fade on stop on, Stop starts a fade-out instead.
    sound->Stop();
    EXPECT_TRUE(sound->IsFadingOut());
}

TEST_F(AudioManagerTest, LoadFailuresWarnWithTheFileNameAsGiven) {
    Open();
    struct Case {
        std::function<bool()> load;
        const char* warning;
    };
    // Each warning keeps the path exactly as given, backslashes included.
    const Case cases[] = {
        {[&] { return manager->LoadSound("Data\\Sounds\\Missing.wav", "s", true, 1.0f); },
         "Warning: Can't load sound. file = Data\\Sounds\\Missing.wav"},
        {[&] { return manager->LoadVoice("Data\\Voices\\Missing.ogg", "v", true, 1.0f); },
         "Warning: Can't load voice. file = Data\\Voices\\Missing.ogg"},
        {[&] { return manager->LoadMusic("Data\\Music\\Missing.ogg", "m", 1.0f); },
         "Warning: Can't load music. file = Data\\Music\\Missing.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        EXPECT_FALSE(c.load());
        // The whole log is read each time; earlier warnings stay in it, but each expected text is
        // distinct.
        EXPECT_NE(testing::ReadFile(temp / "Log.txt").find(c.warning), std::string::npos);
    }
    // Failed loads leave no entry under their names.
    EXPECT_FALSE(manager->HasSound("s") || manager->HasVoice("v") || manager->HasMusic("m"));
}

TEST_F(AudioManagerTest, WithoutADeviceEverythingAnswersAndNothingPlays) {
    fakes.audio->initFails = true;
    // Created directly, because Open asserts that Init succeeds.
    manager = std::make_unique<CAudioManager>();
    EXPECT_FALSE(manager->Init());
    EXPECT_FALSE(manager->IsInited());
    // Without a device, loads report success yet keep nothing.
    EXPECT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    EXPECT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    EXPECT_FALSE(manager->HasSound("click"));
    EXPECT_EQ(manager->FindMusic("a"), nullptr);
    manager->PlayMusic("a", true);
    manager->PlaySound("click");
    manager->Update(0.1f);
    EXPECT_EQ(manager->GetCurrentMusicName(), "");
    manager->SetMusicVolume(0.3f);
    manager->SetMuted(true);
    EXPECT_TRUE(manager->IsMuted());
    manager->SetMuted(false);
    // Volume and mute are still stored and answered without a device.
    EXPECT_FLOAT_EQ(manager->GetMusicVolume(), 0.3f);
    EXPECT_EQ(fakes.audio->CallCount("SampleLoad") + fakes.audio->CallCount("StreamCreate"), 0);
    manager.reset();
    // Destruction calls Stop and Free once each, even though Init failed.
    EXPECT_EQ(fakes.audio->CallCount("Stop"), 1) << "output stopped and device freed even when never opened";
    EXPECT_EQ(fakes.audio->CallCount("Free"), 1);
}

TEST_F(AudioManagerTest, TracksAreStoppedBeforeFreedAndTheDeviceClosesLast) {
    Open();
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    ASSERT_TRUE(manager->LoadMusic("a.ogg", "a", 1.0f));
    // Earlier calls are cleared, so only the destructor's calls are recorded.
    fakes.audio->calls.clear();
    manager.reset();
    std::vector<std::string> order;
    for (const auto& call : fakes.audio->calls) {
        // Activity queries are dropped; only calls that change state are compared.
        if (call.operation != "ChannelIsActive") order.push_back(call.operation);
    }
    // The sound is paused, stopped and freed first, then the music is stopped and freed, and the
    // device is stopped and freed last.
    EXPECT_EQ(order, (std::vector<std::string>{"ChannelPause", "ChannelStop", "SampleFree", "ChannelStop", "StreamFree",
                                               "Stop", "Free"}))
        << "a sound without fading pauses on its stop; a music fades, so only its deletion stops it";
    EXPECT_FALSE(fakes.audio->IsOpen());
}

}  // namespace
}  // namespace OstrinEngine
