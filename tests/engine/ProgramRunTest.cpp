// The helper that runs the built program: a wait ends as soon as the program logs a script error,
// so a broken game fails its tests at once instead of each one waiting out its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

TEST(ScriptErrorLines, OnlyFailedScriptsCount) {
    const struct {
        const char* line;
        bool failed;
    } cases[] = {
        {"12:00:00:000\tError: Lua error: Data/Scripts/InitGame.asc:21: attempt to index a nil value", true},
        {"12:00:00:000\tError: Lua call failed: event 'OnUpdate' of screen 'Menu'", true},
        {"12:00:00:000\tError: Lua panic: not enough memory", true},
        {"12:00:00:000\tError: Script pack Scripts.pak cannot be opened (missing or not a pack)", true},
        {"12:00:00:000\tError: Script Data\\Scripts\\InitGame.asc in Scripts.pak cannot be read: damaged", true},
        {"12:00:00:000\tError: The game cannot start: the script pack Scripts.pak is missing.", true},
        {"12:00:00:000\tError: Script keys: no such file; the built-in keys are used.", false},
        {"12:00:00:000\tError: The players list Players.xml cannot be read", false},
        {"12:00:00:000\tInfo: Lua error handler installed", false},
        {"12:00:00:000\tInfo: Initialization completed.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(testing::HasScriptError(std::string("Log entry:\n") + c.line + "\n"), c.failed) << c.line;
}

class ProgramRunTest : public testing::EngineRunFixture {};

// The start-up fixture's StartApplication fails and the game goes on running: a wait for what
// never comes ends on the error, not on its bound (far past the test's own time-out), and says
// why.
TEST_F(ProgramRunTest, AWaitEndsWhenTheProgramLogsAScriptError) {
    Pack();
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.Started());
    EXPECT_FALSE(run.WaitFor([] { return false; }, std::chrono::seconds(3600)));
    EXPECT_TRUE(test::ProgramRun::Failed()) << Log();
    EXPECT_FALSE(run.HasExited()) << Log();
    EXPECT_EQ(run.Wait(std::chrono::seconds(3600)), -1);
}

}  // namespace
}  // namespace OstrinEngine
