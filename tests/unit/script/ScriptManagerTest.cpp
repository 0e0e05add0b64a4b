#include "script/ScriptManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <luabind/tag_function.hpp>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ScriptManagerTest : public testing::ScriptTest {};

TEST_F(ScriptManagerTest, RunsChunksAndSetsAndReadsGlobals) {
    Host().SetGlobalNumber("SCR_W", 1024);
    Host().SetGlobal("SCR_H", 768.0f);
    Host().SetGlobalString("NAME", "it's \"quoted\"");
    Host().DoString("area = SCR_W * SCR_H; copy = NAME");
    EXPECT_EQ(GlobalNumber("area"), 1024.0 * 768.0);
    EXPECT_EQ(GlobalText("copy"), "it's \"quoted\"");

    // Lua truth: nil and false are false, everything else true.
    Host().DoString("f = false; t = true; zero = 0; empty = ''; tbl = {}");
    struct Case {
        const char* name;
        bool truth;
    };
    for (const Case& c : {Case{"unset", false}, Case{"f", false}, Case{"t", true}, Case{"zero", true},
                          Case{"empty", true}, Case{"tbl", true}})
        EXPECT_EQ(Host().IsGlobalTrue(c.name), c.truth) << c.name;
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(ScriptManagerTest, ChunkStopsAtItsFirstNul) {
    Host().DoString(std::string("before = 1\0after = 1", 20));
    EXPECT_TRUE(Host().IsGlobalTrue("before"));
    EXPECT_FALSE(Host().IsGlobalTrue("after"));
}

TEST_F(ScriptManagerTest, SyntaxErrorFromEngineCodeIsReportedOnceAsError) {
    std::vector<std::string> console;
    Host().SetConsolePrinter([&](const std::string& line) { console.push_back(line); });
    Host().DoString("x = = 1");
    ASSERT_EQ(console.size(), 2u);
    EXPECT_THAT(console[0], HasSubstr("unexpected symbol near '='"));
    EXPECT_EQ(console[1], console[0]);
    EXPECT_EQ(LogEntries("Info"), console);
    EXPECT_EQ(LogEntries("Error"), (std::vector<std::string>{"Lua error: " + console[0]}));
}

TEST_F(ScriptManagerTest, RuntimeErrorIsReportedAndTheStackRestored) {
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    Host().DoString("local t = nil; done = false; local x = t.field; done = true");
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_FALSE(Host().IsGlobalTrue("done"));
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], StartsWith("Lua error: [string \"local t = nil"));
    EXPECT_THAT(errors[0], HasSubstr("attempt to index local 't' (a nil value)"));
    // The state stays usable.
    Host().DoString("after = 2");
    EXPECT_EQ(GlobalNumber("after"), 2.0);
}

TEST_F(ScriptManagerTest, ErrorValuesThatAreNotStringsAreReportedToo) {
    Host().DoString("error({code = 7})");
    Host().DoString("error(42, 0)");
    Host().DoString("function throws() error(setmetatable({}, {})) end");
    ::testing::internal::CaptureStderr();
    Host().CallFunction("throws");
    // What was called is named for the author on standard error; the log keeps the reports.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Error: Lua call failed: global function 'throws'\n"));
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Lua error: (error object is a table value)");
    EXPECT_EQ(errors[1], "Lua error: 42");
    EXPECT_THAT(errors[2], StartsWith("Lua error: (error object is a table value)"));
}

TEST_F(ScriptManagerTest, RunFileHandsThePathToDofileUnchanged) {
    // Quotes and brackets in a path cannot change what runs.
    const std::string path = "Data/Scripts/it's ]] a') os.exit(3) --.lua";
    Host().DoString("calls = {}; function dofile(p) calls[#calls + 1] = p end");
    Host().RunFile(path);
    Host().DoString("count = #calls; first = calls[1]");
    EXPECT_EQ(GlobalNumber("count"), 1.0);
    EXPECT_EQ(GlobalText("first"), path);

    Host().DoString("function dofile(p) error('cannot run ' .. p) end");
    Host().RunFile("Data/Scripts/Missing.lua");
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("cannot run Data/Scripts/Missing.lua"));
}

TEST_F(ScriptManagerTest, StrictGlobalsCannotPanicTheEngine) {
    Host().DoString(
        "setmetatable(_G, {__newindex = function(_, k) error('assignment to undeclared ' .. k, 2) end,"
        "                  __index = function(_, k) error('undeclared ' .. k, 2) end})");
    Host().SetGlobalNumber("SCR_W", 1024);
    EXPECT_FALSE(Host().IsGlobalTrue("GILDED_EDITION"));
    ::testing::internal::CaptureStderr();
    Host().CallFunction("StartApplication");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Error: Lua call failed: global function 'StartApplication'\n"));
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("assignment to undeclared SCR_W"));
    EXPECT_THAT(errors[1], HasSubstr("undeclared GILDED_EDITION"));
    EXPECT_THAT(errors[2], HasSubstr("undeclared StartApplication"));
}

TEST_F(ScriptManagerTest, CloseHandlersRunBeforeTheStateCloses) {
    std::vector<std::string> order;
    luabind::object* held = new luabind::object;
    Host().DoString("kept = {}");
    *held = Host().GetGlobal("kept");
    Host().AddCloseHandler([&] { order.push_back("first added"); });
    Host().AddCloseHandler([&, held] {
        // The state is still open: the reference can be released properly.
        order.push_back(luabind::type(*held) == LUA_TTABLE ? "released live reference" : "?");
        delete held;
    });
    CScriptManager::Shutdown();
    EXPECT_EQ(order, (std::vector<std::string>{"released live reference", "first added"}));
    EXPECT_FALSE(CScriptManager::Exists());
    // A fresh state with every binding again.
    Host().DoString("fresh = kept == nil and type(IsFileExists) == 'function'");
    EXPECT_TRUE(Host().IsGlobalTrue("fresh"));
}

// The quit interrupt as the signal handler calls it while a script runs: that script ends with an
// error naming its line, then the script that called it through the engine; nothing is left for
// the next script, even when the request came after the last instruction of a script.
TEST_F(ScriptManagerTest, QuitInterruptEndsOnlyTheScriptsThatRun) {
    luabind::module(L())[
        luabind::def("Interrupt", luabind::tag_function<void()>([] { CScriptManager::InterruptForQuit(); })),
        luabind::def("CallInner", luabind::tag_function<void()>([] { CScriptManager::Instance().CallFunction("Inner"); }))
    ];
    Host().DoString("function Inner()\n  Interrupt()\n  innerDone = true\nend", "=inner");
    Host().DoString("CallInner()\nouterDone = true", "=outer");
    EXPECT_FALSE(Host().IsGlobalTrue("innerDone"));
    EXPECT_FALSE(Host().IsGlobalTrue("outerDone"));
    EXPECT_THAT(LogEntries("Error"), ElementsAre(StartsWith("Lua error: inner:2: interrupted: the game is quitting"),
                                                 "Lua error: outer:1: interrupted: the game is quitting"));

    CScriptManager::InterruptForQuit();
    {
        CScriptRun run(L());
        CScriptManager::InterruptForQuit();
    }
    Host().DoString("after = true");
    EXPECT_TRUE(Host().IsGlobalTrue("after"));
    EXPECT_EQ(LogEntries("Error").size(), 2u);
}

}  // namespace
}  // namespace OstrinEngine
