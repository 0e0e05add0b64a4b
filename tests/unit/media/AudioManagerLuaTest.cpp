// The audio shortcuts that scripts call, run by the real script host on the recording audio
// library.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <memory>
#include <string>

#include "MediaLuaFixture.h"

namespace OstrinEngine {
namespace {

// Runs the script-facing audio calls through the Lua host against the recording fake audio
// library, then checks what reached the library and the manager. SetUp registers fake files with
// their lengths: 10 s each, and 1 s for short.ogg so that end-of-music callbacks come within a few
// seconds of frames. Each test first calls Init, or makes it fail, before running any script,
// because loads only happen once the device is open. Standard error is captured to check the
// message for a name no load gave, which is told once per script line and never for a known name.
class AudioManagerLuaTest : public testing::MediaLuaFixture {
protected:
    void SetUp() override {
        // The base fixture must run first so that the fakes exist before files are added to them.
        MediaLuaFixture::SetUp();
        for (const char* name : {"hum.wav", "other.wav", "a.ogg", "b.ogg"}) fakes.audio->AddFile(name, 10.0);
        fakes.audio->AddFile("short.ogg", 1.0);
    }
};

// Script loads take the name before the file. A second load under the same name is skipped: hum
// twice, kept and the voice line give three samples, and music a twice gives one stream.
TEST_F(AudioManagerLuaTest, LoadsTakeTheNameFirstAndLoadANameOnce) {
    ASSERT_TRUE(audio->Init());
    Lua().DoString(
        "LoadSound('hum', 'hum.wav')\n"
        "LoadSound('hum', 'other.wav')\n"
        "LoadSound('kept', 'other.wav', false)\n"
        "LoadVoice('line', 'hum.wav')\n"
        "LoadMusic('a', 'a.ogg')\n"
        "LoadMusic('a', 'b.ogg')\n");
    // Three samples, for hum, kept and line: voices load as samples too, and the repeated hum adds
    // nothing.
    EXPECT_EQ(fakes.audio->CallCount("SampleLoad"), 3);
    EXPECT_EQ(fakes.audio->CallCount("StreamCreate"), 1);
    ASSERT_TRUE(audio->HasSound("hum"));
    // The first file given under a name is the one kept: hum.wav, not other.wav.
    EXPECT_EQ(fakes.audio->Find(audio->FindSound("hum")->GetSample())->fileName, "hum.wav");
    // Left out, the third argument leaves auto release on; false turns it off.
    EXPECT_TRUE(audio->FindSound("hum")->IsAutoRelease());
    EXPECT_FALSE(audio->FindSound("kept")->IsAutoRelease());
    EXPECT_TRUE(audio->HasVoice("line"));

    // The weak handle is taken before removal, so the removal can be seen through it.
    const CWeakHandle<CSoundTrack> held = audio->FindSound("hum");
    Lua().DoString("PlaySound('hum') StopSound('hum') RemoveSound('hum') RemoveSound('nothing')");
    EXPECT_FALSE(held) << "a holder of a removed track sees it gone";
    // Removing hum and an unknown name leaves the other sound in place.
    EXPECT_TRUE(audio->HasSound("kept"));
}

// A sound call whose name no load gave does nothing, and the author learns why on standard error
// with the script's line, once per line; the log keeps its own texts.
TEST_F(AudioManagerLuaTest, ANameNoLoadGaveIsToldOnStandardErrorWithTheScriptLine) {
    // Makes an entity manager present before the script's entity-creating calls run.
    entities = std::make_unique<CEntityManager>();
    ASSERT_TRUE(audio->Init());
    ::testing::internal::CaptureStderr();
    Lua().DoString(
        "LoadSound('click', 'hum.wav') LoadMusic('theme', 'a.ogg') LoadVoice('hello', 'hum.wav')\n"
        "PlaySound('click') PlayMusic('theme', true) StopMusic('theme', false) CreateVoiceEntity('hello')\n"
        "for i = 1, 3 do PlaySound('clik') end\n"
        "PlayMusic('theem', true)\n"
        "StopSound('clik') StopMusic('theem', true) CreateSoundEntity('clak') CreateVoiceEntity('helo')\n");
    const std::string told = ::testing::internal::GetCapturedStderr();
    const struct {
        const char* line;
        const char* call;
    } cases[] = {
        {":3: ", "PlaySound(\"clik\"): no LoadSound loaded that name"},
        {":4: ", "PlayMusic(\"theem\"): no LoadMusic loaded that name"},
        {":5: ", "StopSound(\"clik\"): no LoadSound loaded that name"},
        {":5: ", "StopMusic(\"theem\"): no LoadMusic loaded that name"},
        {":5: ", "CreateSoundEntity(\"clak\"): no LoadSound loaded that name"},
        {":5: ", "CreateVoiceEntity(\"helo\"): no LoadVoice loaded that name"},
    };
    for (const auto& expected : cases) {
        const std::string text = std::string(expected.line) + expected.call;
        // If the text is missing, at is npos and at + 1 wraps to 0, so the second search also
        // fails and adds no failure of its own.
        const size_t at = told.find(text);
        EXPECT_NE(at, std::string::npos) << text << "\n" << told;
        EXPECT_EQ(told.find(text, at + 1), std::string::npos) << "told once: " << text << "\n" << told;
    }
    // The quoted correct names must never appear, so valid calls stay silent.
    for (const char* known : {"\"click\"", "\"theme\"", "\"hello\""})
        EXPECT_EQ(told.find(known), std::string::npos) << known << "\n" << told;
}

// Without a sound device nothing is loaded, so no name is a mistake.
TEST_F(AudioManagerLuaTest, WithoutASoundDeviceNoNameIsTold) {
    // A failed Init means nothing loads, so no name counts as unloaded and nothing is reported.
    fakes.audio->initFails = true;
    ASSERT_FALSE(audio->Init());
    ::testing::internal::CaptureStderr();
    Lua().DoString("LoadSound('click', 'hum.wav') PlaySound('click') PlaySound('clik')");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(AudioManagerLuaTest, CurrentMusicFunctions) {
    ASSERT_TRUE(audio->Init());
    // Fade rate 0 and volume 2 are clamped. StopMusic on b, which is not current, still clears the
    // current music. The 10 s duration comes from SetUp.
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
    CMusicTrack* a = audio->FindMusic("a");
    // A zero fade rate is raised to the 0.01 minimum.
    EXPECT_FLOAT_EQ(a->GetFadingRate(), 0.01f);
    EXPECT_FLOAT_EQ(a->GetVolume(), 1.0f);
    // Clearing the current name did not stop a; its channel still plays.
    EXPECT_EQ(fakes.audio->Find(a->GetChannel())->state, platform::ChannelState::Playing);

    // Without fading, StopMusic stops at once; with it, the music fades out.
    Lua().DoString("PlayMusic('a', false) StopMusic('a', false)");
    // The fake reports a non-fading stop as Paused.
    EXPECT_EQ(fakes.audio->Find(a->GetChannel())->state, platform::ChannelState::Paused);
    Lua().DoString("PlayMusic('b', true) StopMusic('b', true)");
    EXPECT_TRUE(audio->FindMusic("b")->IsFadingOut());
}

TEST_F(AudioManagerLuaTest, MusicCallsAFunctionOrAMethodOnceAtItsEnd) {
    ASSERT_TRUE(audio->Init());
    // 'OnEnd' names a global function, and the 1 s short.ogg ends well inside the three seconds of
    // frames that follow.
    Lua().DoString(
        "ended = 0\n"
        "function OnEnd() ended = ended + 1 end\n"
        "jukebox = { count = 0 }\n"
        "function jukebox:Next() self.count = self.count + 1 end\n"
        "LoadMusic('short', 'short.ogg')\n"
        "PlayMusic('short', false, 'OnEnd')\n");
    Frames(3.0);
    // One call, although the frames ran two seconds past the end.
    EXPECT_EQ(Global<int>("ended"), 1);
    // The method form passes the method's name and then the table, which is called as self.
    Lua().DoString("PlayMusic('short', false, 'Next', jukebox)");
    Frames(3.0);
    // The count is copied into a global because Global reads only globals.
    Lua().DoString("count = jukebox.count");
    EXPECT_EQ(Global<int>("count"), 1);
    // ended stays at 1: the second play dropped the earlier function callback.
    EXPECT_EQ(Global<int>("ended"), 1);
}

TEST_F(AudioManagerLuaTest, WithoutADeviceTheShortcutsDoNothing) {
    fakes.audio->initFails = true;
    ASSERT_FALSE(audio->Init());
    Lua().DoString(
        "LoadSound('hum', 'hum.wav') PlaySound('hum') LoadMusic('a', 'a.ogg') PlayMusic('a', true)\n"
        "SetCurrentMusicTrackPosition(2)\n"
        "name = GetCurrentMusicTrackName() position = GetCurrentMusicTrackPosition() reached = true\n");
    // reached proves the script ran to its last statement without an error.
    EXPECT_TRUE(Lua().IsGlobalTrue("reached"));
    EXPECT_EQ(Global<std::string>("name"), "");
    EXPECT_FLOAT_EQ(Global<float>("position"), 0.0f);
    // No sample was ever loaded from the library.
    EXPECT_EQ(fakes.audio->CallCount("SampleLoad"), 0);
}

}  // namespace
}  // namespace OstrinEngine
