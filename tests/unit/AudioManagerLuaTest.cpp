// The audio shortcuts that scripts call, run by the real script host on the recording audio
// library.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <memory>
#include <string>

#include "app/ScriptBindings.h"
#include "media/AudioManager.h"
#include "platform/fake/FakeServices.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Each test gets fake platform services, a fresh audio manager and the engine's script bindings.
// Files registered with the fake audio library carry a length in seconds: ten for most, one for
// short.ogg.
class AudioManagerLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath("");
        for (const char* name : {"hum.wav", "other.wav", "a.ogg", "b.ogg"}) fakes.audio->AddFile(name, 10.0);
        fakes.audio->AddFile("short.ogg", 1.0);
        manager = std::make_unique<CAudioManager>();
        // The script shortcuts act on whatever manager Current returns, so constructing one must
        // make it current before any script runs.
        ASSERT_EQ(CAudioManager::Current(), manager.get()) << "the shortcuts reach this manager";
        // The engine's own list of bindings, as the engine installs it.
        CScriptManager::SetBindings(&QueueScriptBindings);
    }
    void TearDown() override {
        manager.reset();  // its callbacks hold script objects
        CScriptManager::Shutdown();
        // The fakes are reset last, once nothing that uses them is left.
        platform::Reset();
    }
    static CScriptManager& Lua() { return CScriptManager::Instance(); }
    template <class T>
    static T Global(const std::string& name) {
        return luabind::object_cast<T>(Lua().GetGlobal(name));
    }
    // Steps the fake audio library and the manager together in quarter-second frames. Frames(3.0)
    // gives twelve frames, three seconds in all. The 1e-9 margin keeps a float sum that lands just
    // under the end from adding a thirteenth.
    void Frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.25) {
            fakes.audio->Advance(0.25);
            manager->Update(0.25f);
        }
    }

    platform::FakeServices fakes{};
    std::unique_ptr<CAudioManager> manager;
};

TEST_F(AudioManagerLuaTest, LoadsTakeTheNameFirstAndLoadANameOnce) {
    ASSERT_TRUE(manager->Init());
    Lua().DoString(
        "LoadSound('hum', 'hum.wav')\n"
        "LoadSound('hum', 'other.wav')\n"
        "LoadSound('kept', 'other.wav', false)\n"
        "LoadVoice('line', 'hum.wav')\n"
        "LoadMusic('a', 'a.ogg')\n"
        "LoadMusic('a', 'b.ogg')\n");
    // Three sample loads: hum.wav, other.wav under 'kept', and the voice. The second 'hum' and the
    // second 'a' load nothing, because a name already loaded keeps its first file.
    EXPECT_EQ(fakes.audio->CallCount("SampleLoad"), 3);
    EXPECT_EQ(fakes.audio->CallCount("StreamCreate"), 1);
    ASSERT_TRUE(manager->HasSound("hum"));
    EXPECT_EQ(fakes.audio->Find(manager->FindSound("hum")->GetSample())->fileName, "hum.wav");
    EXPECT_TRUE(manager->FindSound("hum")->IsAutoRelease());
    // A third argument of false turns off auto release; when it is left out, auto release is on.
    EXPECT_FALSE(manager->FindSound("kept")->IsAutoRelease());
    EXPECT_TRUE(manager->HasVoice("line"));

    // The handle is taken before the removal, so the test can see whether the removal reaches
    // existing holders.
    const TrackHandle<CSoundTrack> held = manager->FindSound("hum");
    Lua().DoString("PlaySound('hum') StopSound('hum') RemoveSound('hum') RemoveSound('nothing')");
    EXPECT_FALSE(held) << "a holder of a removed track sees it gone";
    // Removing an unknown name does nothing, and removing 'hum' leaves 'kept' loaded.
    EXPECT_TRUE(manager->HasSound("kept"));
}

TEST_F(AudioManagerLuaTest, CurrentMusicFunctions) {
    ASSERT_TRUE(manager->Init());
    Lua().DoString(
        "LoadMusic('a', 'a.ogg') LoadMusic('b', 'b.ogg')\n"
        "PlayMusic('a', false)\n"
        "SetMusicFadeRate('a', 0) SetMusicTrackVolume('a', 2)\n"
        "playing = GetCurrentMusicTrackName()\n"
        "duration = GetCurrentMusicTrackDuration()\n"
        "SetCurrentMusicTrackPosition(4)\n"
        "position = GetCurrentMusicTrackPosition()\n"
        "StopMusic('b', false)\n"
        "afterStop = GetCurrentMusicTrackName()\n"
        "noDuration = GetCurrentMusicTrackDuration()\n");
    EXPECT_EQ(Global<std::string>("playing"), "a");
    EXPECT_FLOAT_EQ(Global<float>("duration"), 10.0f);
    EXPECT_FLOAT_EQ(Global<float>("position"), 4.0f);
    EXPECT_EQ(Global<std::string>("afterStop"), "") << "stopping a music that is not current still clears it";
    EXPECT_FLOAT_EQ(Global<float>("noDuration"), 0.0f);
    CMusicTrack* a = manager->FindMusic("a");
    // The script asked for a fade rate of 0 and a volume of 2, yet the track holds 0.01 and 1.0.
    EXPECT_FLOAT_EQ(a->GetFadingRate(), 0.01f);
    EXPECT_FLOAT_EQ(a->GetVolume(), 1.0f);
    EXPECT_EQ(fakes.audio->Find(a->GetChannel())->state, platform::ChannelState::Playing);

    // Without fading, StopMusic stops at once; with it, the music fades out.
    Lua().DoString("PlayMusic('a', false) StopMusic('a', false)");
    // Stopped without fading, the channel is left paused rather than released.
    EXPECT_EQ(fakes.audio->Find(a->GetChannel())->state, platform::ChannelState::Paused);
    Lua().DoString("PlayMusic('b', true) StopMusic('b', true)");
    EXPECT_TRUE(manager->FindMusic("b")->IsFadingOut());
}

TEST_F(AudioManagerLuaTest, MusicCallsAFunctionOrAMethodOnceAtItsEnd) {
    ASSERT_TRUE(manager->Init());
    Lua().DoString(
        "ended = 0\n"
        "function OnEnd() ended = ended + 1 end\n"
        "jukebox = { count = 0 }\n"
        "function jukebox:Next() self.count = self.count + 1 end\n"
        "LoadMusic('short', 'short.ogg')\n"
        "PlayMusic('short', false, 'OnEnd')\n");
    // short.ogg lasts one second, so three seconds of frames pass its end. A count of 1 shows the
    // callback ran once, not again on each later frame.
    Frames(3.0);
    EXPECT_EQ(Global<int>("ended"), 1);
    // With a table as the fourth argument, the name is looked up as a method of that table and
    // called with it as self.
    Lua().DoString("PlayMusic('short', false, 'Next', jukebox)");
    Frames(3.0);
    Lua().DoString("count = jukebox.count");
    EXPECT_EQ(Global<int>("count"), 1);
    // ended stays 1, so the first play's callback is not carried into the second.
    EXPECT_EQ(Global<int>("ended"), 1);
}

TEST_F(AudioManagerLuaTest, WithoutADeviceTheShortcutsDoNothing) {
    fakes.audio->initFails = true;
    // With Init failing, the manager has no device.
    ASSERT_FALSE(manager->Init());
    Lua().DoString(
        "LoadSound('hum', 'hum.wav') PlaySound('hum') LoadMusic('a', 'a.ogg') PlayMusic('a', true)\n"
        "SetCurrentMusicTrackPosition(2)\n"
        "name = GetCurrentMusicTrackName() position = GetCurrentMusicTrackPosition() reached = true\n");
    // reached is set only if every shortcut before it returned without raising a script error.
    EXPECT_TRUE(Lua().IsGlobalTrue("reached"));
    EXPECT_EQ(Global<std::string>("name"), "");
    EXPECT_FLOAT_EQ(Global<float>("position"), 0.0f);
    EXPECT_EQ(fakes.audio->CallCount("SampleLoad"), 0);
}

}  // namespace
}  // namespace OstrinEngine
