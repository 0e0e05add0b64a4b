// The built program, headless, in a fresh folder: start-up, a close request, teardown.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

// Positions of `lines` in `text`, which must appear in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log ---\n" << text;
        at = found + line.size();
    }
}

class StartupTest : public testing::EngineRunFixture {};

TEST_F(StartupTest, StartsAndStopsInOrderOnSigterm) {
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; }))
        << Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::string log = Log();
    EXPECT_EQ(log.find('\n'), log.find("\r\n") + 1) << "line ends are CR LF on disk";
    ExpectInOrder(log, {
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

TEST_F(StartupTest, AFailedStartExitsNonZeroWithTheReasonInTheLog) {
    // No usable video driver: the window cannot be made.
    auto env = Environment();
    env["SDL_VIDEODRIVER"] = "no-such-driver";
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), env);
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_NE(Log().find("Error: Error while graphic engine init."), std::string::npos) << Log();
}

}  // namespace
}  // namespace OstrinEngine
