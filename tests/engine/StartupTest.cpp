// The built program, headless, in a fresh game folder: start-up, a close request, teardown, and
// the start-ups that cannot have a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

class StartupTest : public testing::EngineRunFixture {
protected:
    // The fixture's StartApplication fails on purpose, and the game goes on.
    StartupTest() { ExpectScriptErrors(); }
    void SetUp() override { Pack(); }
};

TEST_F(StartupTest, StartsAndStopsInOrderOnSigterm) {
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; }))
        << Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::string log = Log();
    EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1) << "line ends are CR LF on disk";
    testing::ExpectInOrder(log, {
        "----------------------------------------------------------------------\r\nLog entry:\r\nDate: ",
        "\r\nName: ", "\r\nOS: ", "\r\nCPU: ", "\r\nMemory: ", "\r\nVideo device: ",
        "\tInfo: Executable file: ",
        "\tInfo: Application name: Duskvane: Thornquell (version: 16 July 2018 Release)",
        "\tInfo: Audiosystem is initialised.",
        "\tInfo: Try to init in windowed mode = 0 and widescreen mode = 1",
        "\tInfo: Start init graphic engine.",
        "\tInfo: Graphic engine init complete in windowed = ",
        "\tInfo: Resolution selected: ",
        "\tInfo: Initialization completed.",
        "\tInfo: EntityManager is destroyed.",
        "\tInfo: AudioManager is destroyed.",
        "\tInfo: Finishing starting.",
        "\tInfo: Finishing complete.",
        "\tInfo: Graphic engine is shutdown.",
    });
}

TEST_F(StartupTest, SigintTakesTheSameClosePath) {
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; }));
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_NE(Log().find("Info: Graphic engine is shutdown."), std::string::npos);
}

// A display number no X server here answers to; the window tests' private servers take the
// lowest free numbers, so one far above them stays free.
std::string UnusedDisplay() {
    for (int number = 900 + ::getpid() % 1000;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

// No window can be had: the program says why, on standard error as there is no display to show
// a box on, logs it, and ends with status 1 rather than drawing nowhere.
TEST_F(StartupTest, NoWindowMeansAFailedStartThatSaysWhy) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string reason;
    };
    const std::string nowhere = UnusedDisplay();
    const Case cases[] = {
        {"a display that is not there",
         {{"DISPLAY", nowhere}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "Can't open a window: no window can be opened on the display DISPLAY=" + nowhere + " ("},
        {"no display, headless not asked for",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
         "Can't open a window: there is no display"},
        {"a video driver that does not exist",
         {{"SDL_VIDEODRIVER", "no-such-driver"}},
         "Can't open a window: the video driver SDL_VIDEODRIVER=no-such-driver cannot be started ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(LogPath().c_str());
        auto env = Environment();
        for (const auto& [key, value] : c.env) env[key] = value;
        const std::string errors = home / "stderr.txt";
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), env, errors);
        EXPECT_EQ(run.Wait(), 1);
        const std::string log = Log();
        EXPECT_NE(log.find("\tError: " + c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("Resolution"), std::string::npos) << log;
        EXPECT_EQ(log.find("Start init graphic engine."), std::string::npos) << log;
        const std::string stderrText = testing::ReadFile(errors);
        EXPECT_NE(stderrText.find("Message box [Error]: " + c.reason), std::string::npos) << stderrText;
    }
}

}  // namespace
}  // namespace OstrinEngine
