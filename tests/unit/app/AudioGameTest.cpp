// The game on the fake window with the real audio library (OpenAL Soft's null device where there
// is no sound card): a script plays a sound and music, and the window losing the focus pauses the
// music and mutes everything until the focus comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "AudioTestSupport.h"
#include "GameAppFixture.h"
#include "UtilTestSupport.h"
#include "core/OST.h"
#include "media/AudioManager.h"
#include "platform/openal/AlAudioLibrary.h"
#include "script/ScriptManager.h"

#include <luabind/luabind.hpp>

namespace OstrinEngine {
namespace {

using namespace platform;

class AudioGameTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        Get().audio = std::make_unique<AlAudioLibrary>();
        std::filesystem::create_directories(temp / "Data/Sounds");
        std::filesystem::create_directories(temp / "Data/Music");
        WriteSound(temp / "Data/Sounds/Hum.wav", kWav, {0.5, 0.5, 20.0});
        WriteSound(temp / "Data/Music/Theme.ogg", kOgg, {0.5, 0.5, 20.0});
    }
    static float ChannelVolume(const CTrack* track) {
        float volume = -1.0f;
        Audio().ChannelGetAttribute(track->GetChannel(), ChannelAttribute::Volume, &volume);
        return volume;
    }

    testing::ScopedEnv drivers{"ALSOFT_DRIVERS", std::string("null")};
};

TEST_F(AudioGameTest, ScriptPlaysSoundAndLosingTheFocusPausesAndMutesIt) {
    testing::CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    const std::string log = Log();
    EXPECT_NE(log.find("Info: Audiosystem is initialised."), std::string::npos) << log;
    EXPECT_NE(log.find("Info: Audio device successfully created."), std::string::npos) << log;
    CAudioManager* audio = app.GetAudioManager();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->IsInited());

    CScriptManager::Instance().DoString(
        "LoadSound('hum', 'data\\\\sounds\\\\hum.wav')\n"
        "LoadMusic('theme', 'Data\\\\Music\\\\Theme.ogg')\n"
        "PlaySound('hum')\n"
        "PlayMusic('theme', false)\n");
    CSoundTrack* hum = audio->FindSound("hum");
    CMusicTrack* theme = audio->FindMusic("theme");
    ASSERT_NE(hum, nullptr) << "content names find the file whatever their case";
    ASSERT_NE(theme, nullptr);
    CScriptManager::Instance().DoString("current = GetCurrentMusicTrackName()");
    EXPECT_EQ(luabind::object_cast<std::string>(CScriptManager::Instance().GetGlobal("current")), "theme");

    float pausedAt = -1.0f;
    std::chrono::steady_clock::time_point resumedBy;
    app.onUpdate = [&](int n) {
        if (n == 3) {
            EXPECT_TRUE(hum->IsPlaying());
            EXPECT_TRUE(theme->IsPlaying());
            // No player yet: the sound category stands at the players' default 0.5.
            EXPECT_FLOAT_EQ(ChannelVolume(hum), 0.49f);
            // The device plays in real time, on its own thread.
            EXPECT_TRUE(testing::WaitUntil([&] { return theme->GetPosition() > 0.1f; }));
            fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
        } else if (n == 4) {
            EXPECT_TRUE(audio->IsMuted());
            EXPECT_FLOAT_EQ(ChannelVolume(hum), 0.0f);
            EXPECT_FLOAT_EQ(ChannelVolume(theme), 0.0f);
            EXPECT_FALSE(theme->IsPlaying());
            EXPECT_TRUE(theme->IsPaused());
            pausedAt = theme->GetPosition();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FLOAT_EQ(theme->GetPosition(), pausedAt) << "a paused music keeps its place";
            fakes.window->Inject(WM_ACTIVATE, 1);  // active
            resumedBy = std::chrono::steady_clock::now();
        } else if (n == 6) {
            EXPECT_FALSE(audio->IsMuted());
            EXPECT_TRUE(theme->IsPlaying());
            // It can have played no longer than the time since it was resumed, however long the
            // frames took.
            const float since = std::chrono::duration<float>(std::chrono::steady_clock::now() - resumedBy).count();
            EXPECT_GE(theme->GetPosition(), pausedAt);
            EXPECT_LT(theme->GetPosition(), pausedAt + since + 0.1f) << "resumed where it was, not restarted or skipped";
            EXPECT_FLOAT_EQ(ChannelVolume(hum), 0.49f);
            fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        }
    };
    app.Run();
    EXPECT_GE(app.updates, 6);
    EXPECT_GT(pausedAt, 0.0f);
}

}  // namespace
}  // namespace OstrinEngine
