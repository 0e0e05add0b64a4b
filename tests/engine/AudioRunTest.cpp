// The built program with OpenAL Soft's null device (no sound card): the audio device opens at
// start-up, a script loads and plays a sound and a music, and a file that cannot be loaded is
// logged with its name as the script gave it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "AudioTestSupport.h"
#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

// The fixture game defines only what the test needs: the engine's calls to the rest fail, as
// they should, and the game goes on.
class AudioRunTest : public testing::EngineRunFixture {
protected:
    AudioRunTest() { ExpectScriptErrors(); }
};

TEST_F(AudioRunTest, ScriptPlaysSoundAndMusicOnTheNullDevice) {
    Pack("", "audio");
    std::filesystem::create_directories(game / "Data/Sounds");
    std::filesystem::create_directories(game / "Data/Music");
    platform::WriteSound(game / "Data/Sounds/Hum.wav", platform::kWav, {0.5, 0.5, 5.0});
    platform::WriteSound(game / "Data/Music/Theme.ogg", platform::kOgg, {0.5, 0.5, 5.0});

    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; })) << Log();
    ASSERT_TRUE(run.WaitFor([&] { return testing::ReadFile(game / "trace.txt").find("playing") != std::string::npos; }));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::string trace = testing::ReadFile(game / "trace.txt");
    EXPECT_NE(trace.find("playing theme of 5.0\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("played true\n"), std::string::npos) << trace;
    const std::string log = Log();
    EXPECT_NE(log.find("\tInfo: Audio device successfully created."), std::string::npos) << log;
    EXPECT_EQ(log.find("Audio device was not created"), std::string::npos) << log;
    EXPECT_NE(log.find("\tWarning: Can't load music. file = Data\\Music\\Missing.ogg"), std::string::npos) << log;
    EXPECT_LT(log.find("Audio device successfully created."), log.find("Try to init in windowed mode"));
}

}  // namespace
}  // namespace OstrinEngine
