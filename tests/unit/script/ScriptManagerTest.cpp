#include "script/ScriptManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <luabind/tag_function.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

using ::testing::AllOf;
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

// The quit interrupt as the signal handler calls it while a script runs.
// A request stands until its host closes, each script after it held to a grace of its own.
class QuitInterruptTest : public ScriptManagerTest {
protected:
    void SetUp() override {
        ScriptManagerTest::SetUp();
        Bind();
    }
    void TearDown() override {
        CScriptManager::SetQuitGrace(std::chrono::seconds(1));
        ScriptManagerTest::TearDown();
    }
    // A case of its own: a host that no request has reached yet.
    void NewHost() {
        CScriptManager::Shutdown();
        Bind();
    }
    // A grace that no script of a test outlasts, for the scripts after one that was ended (reading
    // a global is one): each has a grace of its own.
    static void Spare() { CScriptManager::SetQuitGrace(std::chrono::hours(1)); }

private:
    void Bind() {
        luabind::module(L())[
            luabind::def("Interrupt", luabind::tag_function<void()>([] { CScriptManager::InterruptForQuit(); })),
            luabind::def("CallInner", luabind::tag_function<void()>([] { CScriptManager::Instance().CallFunction("Inner"); }))
        ];
    }
};

// Past the grace (none here) the script that keeps running ends with an error naming its line,
// then the script that called it through the engine. The request stands for each later script,
// even one that came between scripts or after the last instruction of one: the next script has a
// grace of its own and is not cut within it; one that runs past its own ends.
TEST_F(QuitInterruptTest, EndsTheScriptsThatRunAndHoldsEachLaterOneToAGraceOfItsOwn) {
    CScriptManager::SetQuitGrace(std::chrono::seconds(0));
    Host().DoString("function Inner()\n  Interrupt()\n  while true do end\nend", "=inner");
    Host().DoString("CallInner()\nouterDone = true", "=outer");
    Spare();
    EXPECT_FALSE(Host().IsGlobalTrue("outerDone"));
    EXPECT_THAT(LogEntries("Error"), ElementsAre(StartsWith("Lua error: inner:3: interrupted: the game is quitting"),
                                                 "Lua error: outer:2: interrupted: the game is quitting"));

    for (bool between : {true, false}) {
        SCOPED_TRACE(between ? "a request between scripts" : "a request after a script's last instruction");
        NewHost();
        if (between) {
            CScriptManager::InterruptForQuit();
        } else {
            CScriptRun run(L());
            CScriptManager::InterruptForQuit();
        }
        const size_t before = LogEntries("Error").size();
        Spare();
        EXPECT_TRUE(Host().DoString("for i = 1, 1000000 do end\nafter = true"));
        EXPECT_TRUE(Host().IsGlobalTrue("after"));
        // The loop is long rather than endless: a request that is gone fails the test without hanging it.
        CScriptManager::SetQuitGrace(std::chrono::seconds(0));
        EXPECT_FALSE(Host().DoString("for i = 1, 3e8 do end\nlater = true", "=later"));
        Spare();
        EXPECT_FALSE(Host().IsGlobalTrue("later"));
        const auto errors = LogEntries("Error");
        ASSERT_EQ(errors.size(), before + 1);
        EXPECT_THAT(errors.back(), StartsWith("Lua error: later:1: interrupted: the game is quitting"));
    }
}

// However the script loops: a pcall takes the error, and the next instruction raises it again;
// the thread running when the request comes is watched, a coroutine or not, and so is each one
// that starts or goes on running while it stands.
TEST_F(QuitInterruptTest, ReachesLoopsInsidePcallsAndCoroutines) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"pcall", "while true do pcall(function() while true do end end) end"},
        {"nested pcalls", "while true do pcall(pcall, pcall, function() while true do end end) end"},
        {"coroutine", "coroutine.wrap(function() while true do end end)()"},
        {"coroutine made before", "coroutine.resume(early)\nwhile true do end"},
        {"coroutines in a pcall loop", "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"coroutine in a coroutine",
         "coroutine.wrap(function() while true do coroutine.resume(coroutine.create(function() while true do end end)) end end)()"},
        {"request inside a coroutine", "coroutine.wrap(function() Interrupt() while true do end end)()"},
        {"request two coroutines deep",
         "coroutine.wrap(function() coroutine.wrap(function() Interrupt() while true do end end)() end)()"},
        {"request in a coroutine that yields to a loop",
         "local co = coroutine.wrap(function() Interrupt() coroutine.yield() end) co() while true do end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewHost();
        Host().DoString("early = coroutine.create(function() while true do end end)");
        CScriptManager::SetQuitGrace(std::chrono::seconds(0));
        const size_t before = LogEntries("Error").size();
        EXPECT_FALSE(Host().DoString(std::string("Interrupt()\n") + c.script + "\nended = true", "=loop"));
        Spare();
        EXPECT_FALSE(Host().IsGlobalTrue("ended"));
        const auto errors = LogEntries("Error");
        ASSERT_EQ(errors.size(), before + 1);
        EXPECT_THAT(errors.back(), AllOf(StartsWith("Lua error: loop:"), HasSubstr("interrupted: the game is quitting")));
    }
    // The threads left raising at every instruction are set back for the next script, which has a
    // grace of its own.
    Host().DoString("for i = 1, 10000 do end\nco = coroutine.wrap(function() for i = 1, 10000 do end return 'done' end)\nresult = co()");
    EXPECT_EQ(GlobalText("result"), "done");
}

// The signal comes while a coroutine runs after a call into the engine that resumed another
// coroutine: the engine's call gave the running thread back to the coroutine, so its loop ends. The
// loop is long rather than endless, so a request that misses it fails the test without hanging it.
TEST_F(QuitInterruptTest, ReachesACoroutineWhoseCallIntoTheEngineResumedAnother) {
    const struct {
        const char* name;
        const char* inner;
    } cases[] = {
        {"resume", "function Inner() coroutine.resume(coroutine.create(function() end)) end"},
        {"wrap", "function Inner() coroutine.wrap(function() coroutine.yield() end)() end"},
        {"yield back from a resumed coroutine", "function Inner() local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) coroutine.resume(co) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewHost();
        Host().DoString(c.inner);
        CScriptManager::SetQuitGrace(std::chrono::seconds(0));
        const size_t before = LogEntries("Error").size();
        EXPECT_FALSE(Host().DoString("coroutine.wrap(function()\n  CallInner()\n  Interrupt()\n  for i = 1, 3e8 do end\nend)()\nended = true", "=outer"));
        Spare();
        EXPECT_FALSE(Host().IsGlobalTrue("ended"));
        const auto errors = LogEntries("Error");
        ASSERT_EQ(errors.size(), before + 1);
        EXPECT_THAT(errors.back(), AllOf(StartsWith("Lua error: outer:"), HasSubstr("outer:4: interrupted: the game is quitting")));
    }
}

// Past the grace a coroutine made or resumed raises at its first instruction: retry loops nested
// a few deep end at once instead of running each new coroutine's full count. `made` counts the
// coroutines; the limit ends the loops of a request that misses them.
TEST_F(QuitInterruptTest, PastTheGraceANewCoroutineStopsAtOnce) {
    for (int depth : {3, 4}) {
        SCOPED_TRACE(depth);
        NewHost();
        Host().DoString(R"(
            function Retrying(depth)
                if depth == 0 then return function() while true do end end end
                local inner = Retrying(depth - 1)
                return function()
                    while made < 100000 do
                        made = made + 1
                        pcall(coroutine.resume, coroutine.create(inner))
                    end
                end
            end
            made = 0
        )");
        CScriptManager::SetQuitGrace(std::chrono::seconds(0));
        EXPECT_FALSE(Host().DoString("Interrupt()\nRetrying(" + std::to_string(depth) + ")()\nended = true", "=retry"));
        Spare();
        EXPECT_FALSE(Host().IsGlobalTrue("ended"));
        EXPECT_LE(GlobalNumber("made"), 2.0 * depth) << "coroutines made after the grace";
    }
}

// A coroutine made while a request stands inherits its hook and keeps it in the next script; the
// threads of the next host carry none.
TEST_F(QuitInterruptTest, AQuitHookLastsAsLongAsTheRequestItsHostHolds) {
    Spare();
    const std::string script = "co = coroutine.create(function() inside = debug.gethook() or 'none' end)\n"
                               "made = debug.gethook(co) or 'none'";
    Host().DoString("Interrupt()\n" + script);
    EXPECT_EQ(GlobalText("made"), "external hook");
    Host().DoString("coroutine.resume(co)");
    EXPECT_EQ(GlobalText("inside"), "external hook");
    NewHost();
    Host().DoString(script + "\ncoroutine.resume(co)");
    EXPECT_EQ(GlobalText("made"), "none");
    EXPECT_EQ(GlobalText("inside"), "none");
}

// Once the close is taken a request, even one that comes between scripts, stands for every later
// script, which ends past the grace (none here); the next host owes nothing to it. The close alone
// (the player's own quit) bounds no script.
TEST_F(QuitInterruptTest, OnceTheCloseIsTakenEveryLaterScriptRunsUnderTheRequest) {
    CScriptManager::SetQuitGrace(std::chrono::seconds(0));
    CScriptManager::KeepQuitRequest();
    EXPECT_TRUE(Host().DoString("for i = 1, 1000000 do end\nclosed = true"));
    EXPECT_TRUE(Host().IsGlobalTrue("closed"));
    CScriptManager::InterruptForQuit();
    for (const char* script : {"while true do end", "while true do end", "coroutine.wrap(function() while true do end end)()"}) {
        SCOPED_TRACE(script);
        EXPECT_FALSE(Host().DoString(std::string(script) + "\nended = true", "=after close"));
        EXPECT_FALSE(Host().IsGlobalTrue("ended"));
    }
    CScriptManager::Shutdown();
    EXPECT_TRUE(Host().DoString("for i = 1, 1000000 do end\nended = true"));
    EXPECT_TRUE(Host().IsGlobalTrue("ended"));
}

// Between requests no thread is watched, so coroutines run at full speed; the library's
// answers stay as they were.
TEST_F(QuitInterruptTest, IdleThreadsCarryNoHookAndCoroutinesBehaveAsBefore) {
    Host().DoString(R"(
        local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)
        local w = coroutine.wrap(function() return debug.gethook() end)
        local ok1, sum = coroutine.resume(co, 1, 2)
        local ok2, double = coroutine.resume(co, 5)
        local ok3, dead = coroutine.resume(co)
        local ok4, message = pcall(coroutine.wrap(function() error("boom") end))
        local ok5, bad = pcall(coroutine.resume, 42)
        local ok6, placed = pcall(function() return coroutine.wrap(function() error("deep") end)() end)
        answers = table.concat({tostring(debug.gethook(co)), tostring(w()), tostring(debug.gethook()),
                                tostring(ok1), sum, tostring(ok2), double, tostring(ok3), dead,
                                tostring(ok4), message, tostring(ok5), bad, tostring(ok6), placed}, "|")
    )", "=idle");
    EXPECT_EQ(GlobalText("answers"), "nil|nil|nil|true|3|true|10|false|cannot resume dead coroutine|false|"
                                     "idle:7: boom|false|bad argument #1 to '?' (coroutine expected)|false|idle:9: idle:9: deep")
        << LogText();
}

// Within the grace a script that returns on its own is not cut; the request stands for the next
// script, which ends past its own grace (none here).
TEST_F(QuitInterruptTest, LetsAScriptThatReturnsWithinTheGraceFinish) {
    CScriptManager::SetQuitGrace(std::chrono::hours(1));
    Host().DoString("Interrupt()\nlocal sum = 0\nfor i = 1, 1000000 do sum = sum + i end\nfinished = sum");
    EXPECT_EQ(GlobalNumber("finished"), 500000500000.0);
    EXPECT_TRUE(LogEntries("Error").empty());
    CScriptManager::SetQuitGrace(std::chrono::seconds(0));
    EXPECT_FALSE(Host().DoString("for i = 1, 3e8 do end\nlater = true", "=later"));
    Spare();
    EXPECT_FALSE(Host().IsGlobalTrue("later"));
    EXPECT_THAT(LogEntries("Error"), ElementsAre(StartsWith("Lua error: later:1: interrupted: the game is quitting")));
}

}  // namespace
}  // namespace OstrinEngine
