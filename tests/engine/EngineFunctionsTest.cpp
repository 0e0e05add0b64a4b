// The built program running a packed script that calls the engine-level functions: what they
// answered, and the log lines of the log functions.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

// Runs the built program on a game whose packed script calls engine-level functions and writes
// each answer to results.txt as a key and a value. The test waits for the "done" key, stops the
// program with SIGTERM, compares every key with the expected answers, and searches the log for the
// log functions' lines. Results rereads the file on each call, so it also serves as the polling
// condition.
class EngineFunctionsTest : public testing::EngineRunFixture {
protected:
    std::map<std::string, std::string> Results() const { return KeyValueLines("results.txt"); }
};

TEST_F(EngineFunctionsTest, ScriptsReachFlagsDisplayStringsTimersFocusAndTheLog) {
    Pack("", "enginefunctions");
    // Written before the run so the script's GetString and HasString can find GREETING; any other
    // key answers as missing.
    testing::WriteFile(game / "Data/Strings.txt", "[OSTSTRINGTABLE]\nGREETING = \"Hello, player\"\n");

    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    // The program does not end by itself: the wait lasts until "done" appears, then SIGTERM stops
    // it, and a clean stop must answer 0.
    ASSERT_TRUE(run.WaitFor([&] { return Results().count("done") == 1; })) << Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::map<std::string, std::string> expected = {
        {"flags", "false false false true true true"},
        {"device", "1024x768"},
        {"Engine.GetCursor", "Cursor"},
        {"Engine.SetCursor", "CursorGlass"},
        {"GetMousePos", "true"},
        {"Input_GetKeyState", "false"},
        {"GetRandomFloat", "true"},
        {"GetGameManager", "true"},
        {"GetString", "Hello, player"},
        {"HasString", "true false"},
        {"GetString.missing", "# NO STR #NOPE"},
        {"ExplodeString", "[a][b] [a][b][] []"},
        {"TimerDoString.noScreen", "std::runtime_error: 'TimerDoString: no timer given and no current screen'"},
        {"Timer.noScreen", "std::runtime_error: 'Timer: no timer given and no current screen'"},
        {"GetCurrentMusicTrackName", "[]"},
        {"GetCurrentMusicTrackPosition", "0"},
        {"GTimerPaused", "true"},
        {"GTimer.first", "false"},
        {"GTimer.second", "1"},
        // Called through pcall, the refusal still names the script line that made the call.
        {"ReleaseFocus.dead",
         "[string \"-- Calls the engine-level functions once th...\"]:14: RenderedEntity: the object was destroyed"},
        {"ReleaseFocus", "none"},
        {"SetFocusTo.nil", "none"},
        {"done", "true"},
    };
    EXPECT_EQ(Results(), expected);

    const std::string log = Log();
    // 0.1 is logged as 0.100000001, its single-precision value printed to nine digits.
    for (const char* line : {"Info: Lua: hello", "Info: Lua: 42", "Info: Lua: 0.100000001"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

}  // namespace
}  // namespace OstrinEngine
