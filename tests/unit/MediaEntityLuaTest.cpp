// The Lua names of the sound, voice, music and video entities, run by the real script host on the
// recording audio library and the fake video kit.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <memory>
#include <string>

#include "app/ScriptBindings.h"
#include "media/AudioManager.h"
#include "platform/fake/FakeServices.h"
#include "scene/EntityManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

class MediaEntityLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes go in before the audio manager and the entity manager are made, so both work
        // against them.
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath("");
        // Fake files with lengths in seconds: two of 2 s and one of 1 s, which the durations and
        // endings below rely on.
        fakes.audio->AddFile("hum.wav", 2.0);
        fakes.audio->AddFile("line.ogg", 2.0);
        fakes.audio->AddFile("short.ogg", 1.0);
        audio = std::make_unique<CAudioManager>();
        // Sounds, voices and music only exist once the device is open.
        ASSERT_TRUE(audio->Init());
        entities = std::make_unique<CEntityManager>();
        // Set before any test runs Lua, so the scripts see the entity functions these tests call.
        CScriptManager::SetBindings(&QueueScriptBindings);
    }
    void TearDown() override {
        entities.reset();
        // The script host is shut down only after this, so the script objects held by those
        // callbacks are released while it still runs.
        audio.reset();  // its callbacks hold script objects
        CScriptManager::Shutdown();
        platform::Reset();
    }
    static CScriptManager& Lua() { return CScriptManager::Instance(); }
    template <class T>
    static T Global(const std::string& name) {
        return luabind::object_cast<T>(Lua().GetGlobal(name));
    }
    void Frames(double seconds) {
        // Quarter-second steps. The small margin keeps rounding from adding a step: 3.0 gives
        // exactly 12 steps. The fake audio moves first, then the entities and the manager see the
        // new time.
        for (double t = 0; t < seconds - 1e-9; t += 0.25) {
            fakes.audio->Advance(0.25);
            // The entity manager runs before the audio manager in each step.
            entities->Update(0.25f);
            audio->Update(0.25f);
        }
    }

    platform::FakeServices fakes{};
    std::unique_ptr<CAudioManager> audio;
    std::unique_ptr<CEntityManager> entities;
};

TEST_F(MediaEntityLuaTest, ScriptsDriveSoundAndVoiceEntities) {
    // Set before the script runs, so the voice entity's volume below is scaled by it.
    audio->SetVoiceVolume(0.5f);
    Lua().DoString(R"(
        LoadSound("line", "hum.wav", true)
        LoadVoice("line", "line.ogg", true)
        sound = CreateSoundEntity("line")
        voice = CreateVoiceEntity("line")
        sound:SetVolume(0)
        voice:SetVolume(0.8)
        sound:PlaySound(true)
        voice:PlaySound(false)
        assert(sound:IsPlaying() and voice:IsPlaying())
        assert(not sound:IsFading() and sound:IsFadeOnPlay() and sound:IsFadeOnStop())
        sound:SetFadingRate(0)
        assert(math.abs(sound:GetFadingRate() - 0.01) < 1e-6)
        assert(sound:GetDuration() == 2 and voice:GetDuration() == 2)
        sound:SetX(5)                        -- a CEntity method on the derived class
        assert(sound:GetX() == 5 and not sound:IsVisible())
        reached = true
    )");
    // The script's asserts raise a Lua error that stops the script, so only a run that passed them
    // all sets this flag.
    ASSERT_TRUE(Lua().IsGlobalTrue("reached"));
    // The voice's volume went through the voice volume: 0.8 x 0.5, not 0.8 x 1.
    EXPECT_FLOAT_EQ(audio->FindVoice("line")->GetVolume(), 0.4f);
    // Three seconds outlast both 2-second files: the looping sound still plays and the one-shot
    // voice has ended.
    Frames(3.0);
    Lua().DoString("cyclic = sound:IsPlaying() voiceDone = not voice:IsPlaying()");
    EXPECT_TRUE(Lua().IsGlobalTrue("cyclic"));
    EXPECT_TRUE(Lua().IsGlobalTrue("voiceDone"));

    // Destroyed: each releases its own track; the script's objects call nothing after that.
    Lua().DoString("voice:Destroy()");
    // One step lets the destroyed entity release its track.
    Frames(0.25);
    EXPECT_FALSE(audio->HasVoice("line"));
    EXPECT_TRUE(audio->HasSound("line"));
    Lua().DoString("sound:Destroy()");
    Frames(0.25);
    EXPECT_FALSE(audio->HasSound("line"));
    // pcall returns false when the call raises, so both calls must fail.
    Lua().DoString("dead = not pcall(sound.PlaySound, sound, true) and not pcall(sound.IsPlaying, sound)");
    EXPECT_TRUE(Global<bool>("dead")) << "a deleted entity refuses every call";
}

TEST_F(MediaEntityLuaTest, MusicEntitiesCallAFunctionOrAMethodAtTheirEnd) {
    // The music is loaded from a 1-second file, so each 2-second wait below runs it to its end.
    ASSERT_TRUE(audio->LoadMusic("short.ogg", "short", 1.0f));
    Lua().DoString(R"(
        ended = 0
        function OnEnd() ended = ended + 1 end
        jukebox = { count = 0 }
        function jukebox:Next() self.count = self.count + 1 end
        music = CreateMusicEntity("short")
        music:PlayMusic(false, "OnEnd")
        assert(music:IsPlaying() and not music:IsFading())
    )");
    // The one-second music ends within these two seconds, and the function is called once.
    Frames(2.0);
    EXPECT_EQ(Global<int>("ended"), 1);
    // With an object after the name, the end calls that object's method instead of a global
    // function.
    Lua().DoString("music:PlayMusic(false, 'Next', jukebox)");
    Frames(2.0);
    Lua().DoString("count = jukebox.count music:PlayMusic(true) music:SetVolume(0.5)");
    EXPECT_EQ(Global<int>("count"), 1);
    // Playing again in a loop with no callback leaves both counters where they were.
    EXPECT_EQ(Global<int>("ended"), 1);
    EXPECT_FLOAT_EQ(audio->FindMusic("short")->GetVolume(), 0.5f);
    Lua().DoString("music:Destroy()");
    Frames(0.25);
    // Destroying the entity stops the music, but the music itself stays loaded.
    EXPECT_FALSE(audio->FindMusic("short")->IsPlaying());
}

TEST_F(MediaEntityLuaTest, AVideoWithoutAClipAnswersItsDefaultsToScripts) {
    Lua().DoString(R"(
        video = CreateVideoEntity("Data\\Video\\missing.ogv", "hum.wav", "", false)
        video:PlayVideo()
        video:Update(0.1)
        video:SetLoop(true)
        video:SetSoftEdges(true)
        video:SetSoftSizeXY(0, 0)
        video:SetMask("mask")
        video:SetRenderBox(0, 0, 10, 10)
        assert(video:IsRenderBoxSet())
        video:HideOtherEntityWhenPlaying()
        done = video:IsDone()
        duration = video:GetDuration()
        position = video:GetTimePosition()
        nextTime = video:UpdateToNextFrame()
        width = video:GetWidth() + video:GetHight()
        playing = video:IsPlaying()
        paused = video:IsPaused()
        video:DestroyAll()
        video:DestroyAll()
        reached = true
    )");
    // The flag is set only if every call above ran without a Lua error.
    ASSERT_TRUE(Lua().IsGlobalTrue("reached"));
    EXPECT_TRUE(Global<bool>("done"));
    EXPECT_FLOAT_EQ(Global<float>("duration"), 0.0f);
    EXPECT_FLOAT_EQ(Global<float>("position"), 0.0f);
    EXPECT_FLOAT_EQ(Global<float>("nextTime"), 0.0f);
    EXPECT_EQ(Global<int>("width"), 0);
    EXPECT_FALSE(Global<bool>("playing"));
    // Without a clip, the entity reports paused, not playing.
    EXPECT_TRUE(Global<bool>("paused"));
    // The missing file never opened a clip, so none is alive.
    EXPECT_EQ(fakes.video->LiveClipCount(), 0);
}

}  // namespace
}  // namespace OstrinEngine
