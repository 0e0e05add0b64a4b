/*
 * Tests how the engine calls into Lua: global functions by name, methods that get their Lua object
 * as self, and stored callbacks that can be copied and run later. Each test uses the script host
 * from ScriptTest, then reads back Lua globals, the engine's log entries by level, and the failure
 * names that FailedCallsNamed collects from standard error. The failure tests check that a broken
 * call leaves the Lua stack at its old height. They also check that it writes a console line, an
 * Info entry and an Error entry, and that it is named on standard error after its report.
 */
#include "script/ScriptCalls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptMethodCallback.h"

namespace OstrinEngine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Adds nothing to ScriptTest; the tests use its Host(), L(), Global(), LogEntries() and clock
// fake.
class ScriptCallsTest : public testing::ScriptTest {};

TEST_F(ScriptCallsTest, CallsGlobalFunctionsWithUpToTwoArgumentsAndResults) {
    Host().DoString(R"(
        function f0() got0 = true end
        function f1(a) got1 = a end
        function f2(a, b) got2 = a .. '|' .. tostring(b) end
        function twice(n) return n * 2, 'second result' end
        function greet(who, punct) return 'hello ' .. who .. punct end
        function nothing() end
        function number() return 7 end
    )");
    Host().CallFunction("f0");
    Host().CallFunction("f1", std::string("one"));
    // tostring(2.5) in f2 gives "2.5", so got2 becomes "two|2.5".
    Host().CallFunction("f2", "two", 2.5f);
    EXPECT_TRUE(Host().IsGlobalTrue("got0"));
    EXPECT_EQ(GlobalText("got1"), "one");
    EXPECT_EQ(GlobalText("got2"), "two|2.5");

    // twice returns two values; only the number 21 * 2 = 42 is checked here, and the second result
    // is left out.
    luabind::object result = Host().CallFunctionWithResult("twice", 21);
    ASSERT_EQ(luabind::type(result), LUA_TNUMBER);
    EXPECT_EQ(luabind::object_cast<int>(result), 42);
    EXPECT_EQ(Host().CallStringFunction("greet", std::string("Ann"), std::string("!")), "hello Ann!");
    // Only a Lua string counts as a text result.
    EXPECT_EQ(Host().CallStringFunction("nothing"), "");
    EXPECT_EQ(Host().CallStringFunction("number"), "");
    // None of the calls above may leave an Error log entry.
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(ScriptCallsTest, MissingFunctionIsReportedOnceAndTheEngineCarriesOn) {
    std::vector<std::string> console;
    Host().SetConsolePrinter([&](const std::string& line) { console.push_back(line); });
    lua_State* L = this->L();
    // The stack height taken here checks that failed calls pop their error message and anything
    // else they pushed.
    const int top = lua_gettop(L);
    const auto named = FailedCallsNamed([&] {
        Host().CallFunction("InitResources");
        // A failed call gives an invalid object, not a Lua nil.
        EXPECT_FALSE(Host().CallFunctionWithResult("GetAutocompletion", std::string("x")).is_valid());
    });
    EXPECT_EQ(lua_gettop(L), top);
    ASSERT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], "attempt to call a nil value");
    // The Info entries are the console lines exactly, one per failure.
    EXPECT_EQ(LogEntries("Info"), console);
    // Each failure: one console line and two log entries; what the engine called is named on
    // standard error only.
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], StartsWith("Lua error: attempt to call a nil value\nstack traceback:"));
    // Four in all: two Info entries and two Error entries, so nothing else is logged.
    EXPECT_EQ(LogEntries().size(), 4u);
    EXPECT_THAT(named, ElementsAre("Lua call failed: global function 'InitResources'",
                                   "Lua call failed: global function 'GetAutocompletion'"));
}

TEST_F(ScriptCallsTest, RuntimeErrorInsideTheFunctionIsReportedWithItsStack) {
    // The chunk is named by its first line, which Lua shortens with "..." in the message checked
    // below.
    Host().DoString(
        "function inner() error('boom') end\n"
        "function PerformExit() inner(); reached = true end\n"
        "function Broken() return inner() end\n");
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    const auto named = FailedCallsNamed([&] {
        Host().CallFunction("PerformExit");
        EXPECT_EQ(Host().CallStringFunction("Broken"), "");
    });
    EXPECT_EQ(lua_gettop(L), top);
    // error('boom') in inner stops PerformExit before it sets reached.
    EXPECT_FALSE(Host().IsGlobalTrue("reached"));
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], StartsWith("Lua error: [string \"function inner() error('boom') end...\"]:1: boom\n"
                                      "stack traceback:\n"));
    EXPECT_THAT(errors[0], HasSubstr("in function 'inner'"));
    EXPECT_THAT(named, ElementsAre("Lua call failed: global function 'PerformExit'",
                                   "Lua call failed: global function 'Broken'"));
}

TEST_F(ScriptCallsTest, MethodGetsItsObjectAsSelfAndTheArgumentsInOrder) {
    // OnObjectMouseDown is found through the metatable's __index, while OnUpdate and OnLoaded sit
    // on the instance, so both lookups are used.
    Host().DoString(R"(
        Level = {}
        Level.__index = Level
        function Level:OnObjectMouseDown(a, b) self.log = self.log .. 'down(' .. tostring(a) .. ',' .. tostring(b) .. ')' end
        level = setmetatable({log = ''}, Level)
        function level:OnUpdate(dt) self.log = self.log .. 'update(' .. dt .. ')' end
        function level:OnLoaded() self.log = self.log .. 'loaded;' .. tostring(self == level) .. ';' end
    )");
    luabind::object level = Global("level");
    // The target goes in as the first argument, so self == level is true inside OnLoaded.
    CallScriptMethod("OnLoaded", level);
    CallScriptMethod("OnUpdate", level, 0.5f);
    CallScriptMethod("OnObjectMouseDown", level, std::string("door"), 1);
    Host().DoString("log = level.log");
    // The log's order shows the calls ran in sequence and that each got its arguments in order;
    // tostring turns 1 into "1".
    EXPECT_EQ(GlobalText("log"), "loaded;true;update(0.5)down(door,1)");
}

TEST_F(ScriptCallsTest, MethodOnNothingOrAMissingMethodIsReportedNotFatal) {
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    const auto named = FailedCallsNamed([&] {
        // With a nil target, looking up OnUpdate fails as "attempt to index a nil value".
        CallScriptMethod("OnUpdate", luabind::object(), 0.1f);
        // A number target fails the same way, as "attempt to index a number value".
        CallScriptMethod("OnUpdate", luabind::object(L, 5));
        Host().DoString("screen = {}");
        // screen has no OnMissing, so the lookup yields nil and calling it fails as "attempt to
        // call a nil value".
        CallScriptMethod("OnMissing", Global("screen"));
    });
    EXPECT_EQ(lua_gettop(L), top);
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], HasSubstr("attempt to index a nil value"));
    EXPECT_THAT(errors[1], HasSubstr("attempt to index a number value"));
    EXPECT_THAT(errors[2], HasSubstr("attempt to call a nil value"));
    EXPECT_THAT(named, ElementsAre("Lua call failed: method 'OnUpdate'", "Lua call failed: method 'OnUpdate'",
                                   "Lua call failed: method 'OnMissing'"));
}

// The two bindings differ only in whether the script error goes on to the Lua code that called
// them.
void RaiseDropped(const luabind::object& target) { CallScriptMethod("OnLoaded", target); }
void RaisePassedOn(const luabind::object& target) { CallScriptMethodPassingErrors("OnLoaded", target); }

TEST_F(ScriptCallsTest, PassedOnErrorsReachTheCallingScriptDroppedOnesDoNot) {
    // Both are made Lua globals so the script can run them under pcall.
    luabind::module(L())[luabind::def("RaiseDropped", &RaiseDropped), luabind::def("RaisePassedOn", &RaisePassedOn)];
    const auto named = FailedCallsNamed([&] {
        Host().DoString(R"(
            level = {}
            function level:OnLoaded() error('level script broken') end
            okDropped = pcall(RaiseDropped, level)
            okPassed, message = pcall(RaisePassedOn, level)
            continued = true
        )");
    });
    // pcall returns true for RaiseDropped because its error ends after it is reported.
    EXPECT_TRUE(Host().IsGlobalTrue("okDropped"));
    EXPECT_FALSE(Host().IsGlobalTrue("okPassed"));
    EXPECT_THAT(GlobalText("message"), HasSubstr("level script broken"));
    EXPECT_TRUE(Host().IsGlobalTrue("continued"));
    // The passed-on error reaches pcall but is still logged only once.
    EXPECT_EQ(LogEntries("Error").size(), 2u) << "each failure reported once";
    EXPECT_THAT(named, ElementsAre("Lua call failed: method 'OnLoaded'", "Lua call failed: method 'OnLoaded'"))
        << "and each named once, on standard error";
    // Raised by the engine itself, the error is dropped after its report.
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    // With no script calling, the passed-on error has nowhere to go; the call must not throw, and
    // it still logs a third error.
    EXPECT_NO_THROW(CallScriptMethodPassingErrors("OnLoaded", Global("level")));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(LogEntries("Error").size(), 3u);
}

// Lets Remember, a free function bound into Lua, reach the test's vector; it points there only
// during that test.
std::vector<ScriptMethodCallback>* g_stored = nullptr;
void Remember(const std::string& method, const luabind::object& target) {
    // Runs inside the coroutine, so the target it gets belongs to the coroutine's Lua state.
    g_stored->push_back(ScriptMethodCallback(method, target));
}

TEST_F(ScriptCallsTest, StoredCallbacksSurviveCopiesAndTheCoroutineThatMadeThem) {
    std::vector<ScriptMethodCallback> stored;
    g_stored = &stored;
    luabind::module(L())[luabind::def("Remember", &Remember)];
    // The weak-keyed threads table lets the test see when the coroutine, dropped by co = nil, has
    // been collected.
    Host().DoString(R"(
        local co = coroutine.create(function()
            local target = {n = 0}
            function target:Tick() self.n = self.n + 1; ticks = self.n end
            Remember('Tick', target)
        end)
        assert(coroutine.resume(co))
        threads = setmetatable({}, {__mode = 'k'})
        threads[co] = true
        co = nil
    )");
    // Full collections free the unreferenced coroutine; the assertion below checks that it is
    // gone.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    Host().DoString("coroutine_collected = next(threads) == nil");
    ASSERT_TRUE(Host().IsGlobalTrue("coroutine_collected"));
    ASSERT_EQ(stored.size(), 1u);
    // The coroutine's own state is gone: the callback must hold its reference through the main
    // state (Lua itself cannot tell a dangling state from a live one).
    EXPECT_EQ(stored[0].GetTarget().interpreter(), L());
    // Copies made and the earlier ones dropped: the last still reaches the same object.
    std::function<void()> copy = stored[0];
    {
        // Three more copies are made, the originals are cleared, and more[2] runs Tick once (ticks
        // 1); copy() then makes it 2.
        std::vector<std::function<void()>> more(3, copy);
        stored.clear();
        more[2]();
    }
    copy();
    EXPECT_EQ(GlobalNumber("ticks"), 2.0);

    Host().DoString("function Later() later = (later or 0) + 1 end");
    // Each call runs the global Later, so two calls take later from nil to 2.
    std::function<void()> byName = MakeScriptFunctionCallback("Later");
    byName();
    byName();
    EXPECT_EQ(GlobalNumber("later"), 2.0);
    copy = nullptr;
    // Otherwise g_stored would still point at a vector that ends with this test.
    g_stored = nullptr;
    EXPECT_TRUE(LogEntries("Error").empty());
}

std::string g_position;
// Called from a bound function, ScriptPosition gives the running script's file and line.
void RememberPosition() { g_position = CScriptManager::ScriptPosition(); }

TEST_F(ScriptCallsTest, AFailedCallIsNamedAfterItsReportWithTheLineThatRegisteredIt) {
    // Where a script asked: the engine takes the calling script's line.
    luabind::module(L())[luabind::def("RememberPosition", &RememberPosition)];
    EXPECT_EQ(CScriptManager::ScriptPosition(), "") << "between scripts there is no line";
    ASSERT_TRUE(Host().DoString("local a = 1\n\nRememberPosition()\n", "@Data/Scripts/Game.asc"));
    EXPECT_EQ(g_position, "Data/Scripts/Game.asc:3");

    Host().DoString(R"(
        screen = {}
        function screen:OnUpdate(dt) error('broken update') end
        sequence = {}
    )");
    ::testing::internal::CaptureStderr();
    // Pairs a failing call with the name it must print on standard error.
    struct Case {
        std::function<void()> call;
        std::string named;
    };
    // Covers RegisteredAt, Of with one and with two arguments (the second quoted), a bare
    // ScriptCallee, the "global function" and "method" defaults for plain names, and ChunkName for
    // a run chunk.
    const Case cases[] = {
        {[&] { Host().CallFunction(ScriptCallee("timer callback", "Late").RegisteredAt(g_position)); },
         "Lua call failed: timer callback 'Late' (registered at Data/Scripts/Game.asc:3)"},
        {[&] { CallScriptMethod(ScriptCallee("end action", "OnEnd").Of("a composition sequence"), Global("sequence")); },
         "Lua call failed: end action 'OnEnd' of a composition sequence"},
        {[&] {
             CallScriptMethod(ScriptCallee("event", "OnUpdate").Of("the screen object made by", "CMenuScreen"),
                              Global("screen"), 0.5f);
         },
         "Lua call failed: event 'OnUpdate' of the screen object made by 'CMenuScreen'"},
        {[&] { CallScriptMethod(ScriptCallee("event", "OnMouseMove"), luabind::object()); },
         "Lua call failed: event 'OnMouseMove'"},
        {[&] { Host().CallFunction("StartApplication"); }, "Lua call failed: global function 'StartApplication'"},
        {[&] { CallScriptMethod("OnLoaded", Global("screen")); }, "Lua call failed: method 'OnLoaded'"},
        {[&] { Host().DoString("nothing()", ScriptCallee("timer chunk", ScriptCallee::ChunkName("nothing()"))); },
         "Lua call failed: timer chunk 'nothing()'"},
    };
    // Each case must add at least two log entries beyond this count.
    size_t before = LogEntries().size();
    for (const Case& c : cases) {
        // A second apart: the same console line in a row would be counted, not written.
        fakes_.clock->Advance(1000);
        c.call();
        const std::vector<std::string> entries = LogEntries();
        // The console line and its report, unchanged, come last; the name goes to standard error
        // alone.
        EXPECT_GE(entries.size(), before + 2) << c.named;
        // Stops the loop so the indices below cannot go before this case's entries.
        if (entries.size() < before + 2) break;
        EXPECT_THAT(entries[entries.size() - 2], StartsWith("Info: "));
        EXPECT_THAT(entries.back(), StartsWith("Error: Lua error: "));
        for (size_t i = before; i < entries.size(); ++i) EXPECT_THAT(entries[i], Not(HasSubstr("Lua call failed")));
        before = entries.size();
    }
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(standardError, HasSubstr("]:3: broken update\n"));
    // Each name follows its report there.
    size_t at = 0;
    for (const Case& c : cases) {
        // Each search starts where the last name was found, so the names must appear in case
        // order, each after a report.
        const size_t report = standardError.find("Error: Lua error: ", at);
        at = standardError.find("Error: " + c.named + "\n", report);
        EXPECT_NE(at, std::string::npos) << c.named;
        if (at == std::string::npos) break;
    }

    // A call that works writes nothing.
    Host().DoString("function Fine() end");
    Host().CallFunction(ScriptCallee("timer callback", "Fine"));
    // Fine succeeds, so the log has not grown since the last case.
    EXPECT_EQ(LogEntries().size(), before);
    EXPECT_EQ(ScriptCallee::ChunkName("first line\nsecond"), "first line...");
    // A 60-character line is cut to 48 characters plus "...".
    EXPECT_EQ(ScriptCallee::ChunkName(std::string(60, 'x')), std::string(48, 'x') + "...");
}

}  // namespace
}  // namespace OstrinEngine
