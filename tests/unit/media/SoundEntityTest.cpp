// Sound, voice and music entities over the recording audio library: what they forward to their
// tracks, the volumes the channels get, entity counts with auto release, tracks removed under
// them, and a voice beside a sound of the same name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UtilTestSupport.h"
#include "media/AudioManager.h"
#include "media/MusicEntity.h"
#include "media/SoundEntity.h"
#include "media/VoiceEntity.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using platform::ChannelState;
using platform::FakeAudioLibrary;

class SoundEntityTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath(temp / "Log.txt");
        CLog::Instance().WriteHeader();
        fakes.audio->AddFile("click.wav", 2.0);
        fakes.audio->AddFile("line.ogg", 3.0);
        fakes.audio->AddFile("theme.ogg", 4.0);
        manager = std::make_unique<CAudioManager>();
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override {
        manager.reset();
        CLog::Instance().SetPath("");
        platform::Reset();
    }
    const FakeAudioLibrary::Object& Channel(const CTrack* track) const {
        const FakeAudioLibrary::Object* object = track ? fakes.audio->Find(track->GetChannel()) : nullptr;
        EXPECT_NE(object, nullptr);
        static const FakeAudioLibrary::Object none;
        return object ? *object : none;
    }
    // Frames of game time for the library, the entities and the manager together.
    void Run(double seconds, std::initializer_list<CEntity*> entities, double step = 0.25) {
        for (double t = 0; t < seconds - 1e-9; t += step) {
            fakes.audio->Advance(step);
            for (CEntity* entity : entities) entity->Update(static_cast<float>(step));
            manager->Update(static_cast<float>(step));
        }
    }

    testing::TempFolder temp;
    platform::FakeServices fakes{};
    std::unique_ptr<CAudioManager> manager;
};

TEST_F(SoundEntityTest, RequestsReachTheTrackAndTheCategoryVolumeCountsTwice) {
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    CSoundTrack* track = manager->FindSound("click");
    CSoundEntity entity("click");
    EXPECT_FALSE(entity.IsVisible());
    EXPECT_EQ(entity.GetTrack(), track);

    entity.SetFading(true);
    entity.SetFadeOnPlay(false);
    entity.SetFadeOnStop(false);
    entity.SetFadingRate(0.0f);
    entity.SetStreamResetOnPlay(true);
    EXPECT_TRUE(track->IsFading());
    EXPECT_FALSE(entity.IsFadeOnPlay());
    EXPECT_FALSE(entity.IsFadeOnStop());
    EXPECT_FLOAT_EQ(entity.GetFadingRate(), 0.01f);
    EXPECT_TRUE(track->GetStreamResetOnPlay());
    entity.SetStreamResetOnPlay(false);  // so that a paused sound resumes where it was
    EXPECT_FLOAT_EQ(entity.GetDuration(), 2.0f);

    // The volume stays within [0.001, 0.999]; the stored value again sends nothing.
    const std::pair<float, float> volumes[] = {{0.0f, 0.001f}, {1.0f, 0.999f}, {0.5f, 0.5f}};
    for (const auto& [given, stored] : volumes) {
        entity.SetVolume(given);
        EXPECT_FLOAT_EQ(entity.GetVolume(), stored) << given;
    }
    const size_t sent = Channel(track).volumes.size();
    entity.SetVolume(0.5f);
    EXPECT_EQ(Channel(track).volumes.size(), sent);

    entity.SetFading(false);
    entity.SetVolume(1.0f);  // 0.999
    manager->SetSoundVolume(0.5f);
    entity.PlaySound(false);
    EXPECT_FALSE(entity.IsStopped());
    EXPECT_TRUE(entity.IsPlaying());
    Run(0.25, {&entity});
    // floor(fade 0.999 x (0.999 x 0.5) x 0.5 x 100) / 100: the sound volume enters twice.
    EXPECT_FLOAT_EQ(Channel(track).volume, 0.24f);
    EXPECT_NEAR(entity.GetPosition(), 0.25f, 1e-3);

    entity.SetPosition(1.5f);
    EXPECT_NEAR(entity.GetPosition(), 1.5f, 1e-3);
    entity.SetPosition(2.5f);  // beyond the length: ignored
    EXPECT_NEAR(entity.GetPosition(), 1.5f, 1e-3);

    entity.PauseSound();
    EXPECT_TRUE(track->IsPaused());
    EXPECT_FALSE(entity.IsPlaying());
    EXPECT_TRUE(entity.IsStopped());
    entity.PlaySound(false);
    EXPECT_NEAR(entity.GetPosition(), 1.5f, 1e-3);  // resumed where it paused
    entity.StopSound();
    EXPECT_FALSE(entity.IsPlaying());
    EXPECT_TRUE(entity.IsStopped());
}

TEST_F(SoundEntityTest, ACyclicEntityReplaysItsSoundAndAScreenPauseHoldsIt) {
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    CSoundTrack* track = manager->FindSound("click");
    CSoundEntity entity("click");
    entity.PlaySound(true);
    EXPECT_FALSE(track->IsCyclic());  // the entity replays, not the track
    Run(2.5, {&entity});
    EXPECT_TRUE(entity.IsPlaying());
    EXPECT_LT(entity.GetPosition(), 1.0f);

    // The screen's Stop pauses the channel without stopping the entity; Go resumes there.
    entity.Stop();
    EXPECT_FALSE(entity.IsPlaying());
    EXPECT_FALSE(entity.IsPaused());
    const float held = entity.GetPosition();
    Run(3.0, {&entity});
    EXPECT_FALSE(entity.IsPlaying());  // not replayed while paused by the screen
    entity.Go();
    EXPECT_TRUE(entity.IsPlaying());
    EXPECT_NEAR(entity.GetPosition(), held, 1e-3);

    // A stopped entity is not brought back by Go, nor replayed.
    entity.Stop();
    entity.StopSound();
    entity.Go();
    Run(3.0, {&entity});
    EXPECT_FALSE(entity.IsPlaying());

    // Not cyclic: it ends and stays ended.
    entity.PlaySound(false);
    Run(2.5, {&entity});
    EXPECT_FALSE(entity.IsPlaying());
}

TEST_F(SoundEntityTest, AutoReleasedTracksGoWithTheirLastEntity) {
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    auto first = std::make_unique<CSoundEntity>("click");
    auto second = std::make_unique<CSoundEntity>("click");
    EXPECT_EQ(manager->FindSound("click")->GetEntityCount(), 2);
    first->PlaySound(false);
    first.reset();
    ASSERT_TRUE(manager->HasSound("click"));
    EXPECT_EQ(manager->FindSound("click")->GetEntityCount(), 1);
    second.reset();
    EXPECT_FALSE(manager->HasSound("click"));

    // A forgotten track is neither stopped nor released: it plays on and stays loaded.
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    CSoundTrack* track = manager->FindSound("click");
    auto forgetful = std::make_unique<CSoundEntity>("click");
    forgetful->PlaySound(false);
    forgetful->ReleaseTrack();
    EXPECT_FALSE(forgetful->IsPlaying());
    forgetful.reset();
    ASSERT_EQ(manager->FindSound("click"), track);
    EXPECT_TRUE(track->IsPlaying());
}

TEST_F(SoundEntityTest, ATrackRemovedUnderAnEntityIsNeverReachedNorReleased) {
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    auto stale = std::make_unique<CSoundEntity>("click");
    stale->PlaySound(true);
    manager->RemoveSound("click");
    EXPECT_EQ(stale->GetTrack(), nullptr);
    // Every request does nothing and the queries give their defaults.
    stale->PlaySound(false);
    stale->Update(0.1f);
    stale->Stop();
    stale->Go();
    stale->SetVolume(0.3f);
    EXPECT_FLOAT_EQ(stale->GetVolume(), 0.3f);
    EXPECT_FALSE(stale->IsPlaying());
    EXPECT_FALSE(stale->IsFading());
    EXPECT_TRUE(stale->IsFadeOnPlay());
    EXPECT_TRUE(stale->IsFadeOnStop());
    EXPECT_FLOAT_EQ(stale->GetFadingRate(), 1.0f);
    EXPECT_FLOAT_EQ(stale->GetDuration(), 0.0f);
    EXPECT_FLOAT_EQ(stale->GetPosition(), 0.0f);

    // A new track of that name is another's: the stale entity's end leaves its count alone.
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", true, 1.0f));
    auto fresh = std::make_unique<CSoundEntity>("click");
    stale.reset();
    ASSERT_TRUE(manager->HasSound("click"));
    EXPECT_EQ(manager->FindSound("click")->GetEntityCount(), 1);
    fresh.reset();
    EXPECT_FALSE(manager->HasSound("click"));

    // A name that finds nothing, and a manager-less world, make entities without a track.
    CSoundEntity nameless("nothing");
    CVoiceEntity voiceless("nothing");
    CMusicEntity silent("nothing");
    EXPECT_EQ(nameless.GetTrack(), nullptr);
    EXPECT_EQ(voiceless.GetTrack(), nullptr);
    EXPECT_EQ(silent.GetTrack(), nullptr);
    silent.PlayMusic(true);
    EXPECT_FALSE(silent.IsPlaying());
    EXPECT_FLOAT_EQ(silent.GetFadingRate(), 1.0f);
}

TEST_F(SoundEntityTest, AVoiceEntityReleasesItsVoiceAndNeverTheSoundOfTheSameName) {
    ASSERT_TRUE(manager->LoadSound("click.wav", "line", true, 1.0f));
    ASSERT_TRUE(manager->LoadVoice("line.ogg", "line", true, 1.0f));
    auto sound = std::make_unique<CSoundEntity>("line");
    auto voice = std::make_unique<CVoiceEntity>("line");
    EXPECT_EQ(voice->GetTrack(), manager->FindVoice("line"));
    EXPECT_EQ(manager->FindSound("line")->GetEntityCount(), 1);
    EXPECT_EQ(manager->FindVoice("line")->GetEntityCount(), 1);
    voice->PlaySound(false);
    voice.reset();
    EXPECT_FALSE(manager->HasVoice("line"));
    ASSERT_TRUE(manager->HasSound("line"));
    EXPECT_EQ(manager->FindSound("line")->GetEntityCount(), 1);
    sound.reset();
    EXPECT_FALSE(manager->HasSound("line"));
}

TEST_F(SoundEntityTest, AVoiceSetWhileMutedStaysSilentUntilItsVolumeChanges) {
    ASSERT_TRUE(manager->LoadVoice("line.ogg", "line", false, 0.3f));
    ASSERT_TRUE(manager->LoadSound("click.wav", "click", false, 1.0f));
    CVoiceTrack* voiceTrack = manager->FindVoice("line");
    CVoiceEntity voice("line");
    CSoundEntity sound("click");
    EXPECT_FLOAT_EQ(voiceTrack->GetVolume(), 1.0f);  // the constructor's 1.0, no category
    manager->SetVoiceVolume(0.5f);
    voice.PlaySound(false);
    sound.PlaySound(false);
    voice.SetVolume(0.8f);
    // floor(0.999 x (0.8 x 0.5) x 0.5 x 100) / 100: the voice volume twice too.
    EXPECT_FLOAT_EQ(Channel(voiceTrack).volume, 0.19f);
    voice.SetCyclic(true);  // a voice has no per-frame work: nothing replays it
    manager->SetMuted(true);
    voice.SetVolume(0.6f);
    EXPECT_FLOAT_EQ(voiceTrack->GetVolume(), 0.0f);
    manager->SetMuted(false);
    Run(0.5, {&voice, &sound});
    EXPECT_FLOAT_EQ(Channel(voiceTrack).volume, 0.0f);
    EXPECT_GT(Channel(manager->FindSound("click")).volume, 0.0f);  // a sound recovers by itself
    voice.SetVolume(0.6f);
    EXPECT_FLOAT_EQ(Channel(voiceTrack).volume, 0.0f);  // the same value changes nothing
    voice.SetVolume(0.7f);
    EXPECT_FLOAT_EQ(Channel(voiceTrack).volume, 0.17f);
    Run(3.5, {&voice});
    EXPECT_FALSE(voice.IsPlaying());
}

TEST_F(SoundEntityTest, MusicEntitiesPlayApartFromTheCurrentMusicAndStopWhenDestroyed) {
    ASSERT_TRUE(manager->LoadMusic("theme.ogg", "theme", 1.0f));
    CMusicTrack* track = manager->FindMusic("theme");
    auto music = std::make_unique<CMusicEntity>("theme");
    EXPECT_FALSE(music->IsVisible());
    music->PlayMusic(false);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(manager->GetCurrentMusic(), nullptr);
    Run(5.0, {music.get()});
    EXPECT_TRUE(music->IsPlaying());  // loops

    // The entity's pause leaves the music playing.
    music->Stop();
    EXPECT_TRUE(music->IsPaused());
    EXPECT_TRUE(music->IsPlaying());
    music->Go();

    music->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(track->GetVolume(), 0.5f);
    music->SetFadingRate(0.0f);
    EXPECT_FLOAT_EQ(music->GetFadingRate(), 0.01f);
    music->PauseMusic();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(track->IsPaused());

    int calls = 0;
    music->PlayMusic(false, [&calls] { ++calls; });
    EXPECT_FALSE(music->IsFading());
    Run(6.0, {music.get()});
    EXPECT_EQ(calls, 1);
    music->PlayMusic(false, [&calls] { ++calls; });
    music->StopMusic(false);
    Run(6.0, {music.get()});
    EXPECT_EQ(calls, 1);

    music->PlayMusic(true);
    EXPECT_TRUE(music->IsFading());
    Run(1.0, {music.get()});
    EXPECT_TRUE(track->IsPlaying());
    music.reset();
    ASSERT_TRUE(manager->HasMusic("theme"));
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_FALSE(track->IsFading());
}

}  // namespace
}  // namespace OstrinEngine
