// The built program on a game whose scripts never return: SIGTERM or SIGINT ends the script that
// runs with a Lua error, reported like any other, and the game then closes as usual, its close
// script ended the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <lua.hpp>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

constexpr char kScript[] = OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/runaway/Data/Scripts/InitGame.lua";

// Lua's name of a chunk whose name is its own text.
std::string ChunkOf(const std::string& text) {
    lua_State* L = luaL_newstate();
    std::string chunk;
    lua_Debug info;
    if (luaL_loadbuffer(L, "", 0, text.c_str()) == 0 && lua_getinfo(L, ">S", &info)) chunk = info.short_src;
    lua_close(L);
    return chunk;
}

// "Lua error: <chunk>:<line>: ..." for the line of the fixture's script that holds `text`; the
// packed script's chunk is named by its text.
std::string InterruptionAt(const std::string& text) {
    std::ifstream script(kScript);
    const std::string whole{std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>()};
    std::istringstream lines(whole);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.find(text) != std::string::npos)
            return "\tError: Lua error: " + ChunkOf(whole) + ":" + std::to_string(number) +
                   ": interrupted: the game is quitting";
    }
    ADD_FAILURE() << "no line holds " << text;
    return {};
}

class RunawayScriptTest : public testing::EngineRunFixture {
protected:
    // The runaway script ends with a Lua error, and the game goes on to close.
    RunawayScriptTest() { ExpectScriptErrors(); }
    void SetUp() override { Pack("", "runaway"); }
    std::string Progress() const { return testing::ReadFile(game / "progress.txt"); }
};

// One signal ends both: once the close is taken, its own script runs under the request too.
TEST_F(RunawayScriptTest, OneQuitSignalEndsScriptsThatNeverReturn) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progress() == "RunAway\n"; })) << Progress() << Log();
        run.Signal(signal);
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
        EXPECT_EQ(Progress(), "RunAway\nPerformExit\n");

        testing::ExpectInOrder(Log(), {
            "\tInfo: Initialization completed.",
            InterruptionAt("-- the timer's loop"),
            InterruptionAt("-- the close script's loop"),
            "\tInfo: EntityManager is destroyed.",
            "\tInfo: AudioManager is destroyed.",
            "\tInfo: Finishing starting.",
            "\tInfo: Finishing complete.",
            "\tInfo: Graphic engine is shutdown.",
        });
        std::remove((game / "progress.txt").c_str());
        std::remove(LogPath().c_str());
    }
}

}  // namespace
}  // namespace OstrinEngine
