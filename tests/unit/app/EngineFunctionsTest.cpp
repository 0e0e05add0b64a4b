// The scripts' engine-level functions on a real Lua state with the engine's bindings: the text
// splitting, the device size and log numbers as tables of cases, and what the functions do when
// there is no engine, no screen, no entity manager or no such list element.
#include "app/EngineFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/res/StringManager.h"
#include "profile/PlayerGameOptions.h"
#include "profile/PlayerProfilesManager.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "util/TextSplit.h"
#include "util/Timer.h"

namespace OstrinEngine {
namespace {

using Pieces = std::vector<std::string>;

// Each character of the first argument is a delimiter. Empty pieces are dropped, but an empty
// piece at the end is kept, so "a,b," gives "a", "b", "" while ",a" gives only "a". Empty text
// gives one empty piece. With no delimiters the text comes back whole.
TEST(ExplodeStringTest, DropsEmptyPiecesButTheLast) {
    struct Case {
        std::string delimiters, text;
        Pieces pieces;
    };
    const Case cases[] = {
        {",", "a,,b", {"a", "b"}},
        {",", "a,b,", {"a", "b", ""}},
        {",", "", {""}},
        {"a,,b", ",", {""}},  // arguments swapped: the comma is a delimiter of the set
        {",", ",a", {"a"}},
        {" ;", "go  north;now", {"go", "north", "now"}},
        {"", "a,b", {"a,b"}},
    };
    // The message shows both arguments, so a failing case can be told apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(ExplodeString(c.delimiters, c.text), c.pieces) << "'" << c.delimiters << "' '" << c.text << "'";
}

// Each piece ends just after a separator, and the piece's leading space stays with it. Only the
// ends of the whole text are trimmed, and text of spaces alone gives no pieces. Where separators
// start at the same place, the longer one wins, so "Wait..." is cut after the dots. An empty
// separator is ignored.
TEST(SplitKeepingSeparatorsTest, CutsAfterTheEarliestAndLongestSeparator) {
    struct Case {
        Pieces separators;
        std::string text;
        Pieces pieces;
    };
    // In the ".." case, the first ".." cuts "a..". The search then restarts after it, so the third
    // dot alone makes ".", and "b.." follows.
    const Case cases[] = {
        {{".", "!"}, "  One. Two! Three  ", {"One.", " Two!", " Three"}},
        {{".", "..."}, "Wait... Go.", {"Wait...", " Go."}},
        {{"..."}, "a.b...", {"a.b..."}},
        {{"."}, "   ", {}},
        {{".", ""}, "no stop", {"no stop"}},
        // Each separator found again after the pieces pass where it was found.
        {{"?", ".", "..."}, "a.b...c?d.e", {"a.", "b...", "c?", "d.", "e"}},
        {{"..", "."}, "a...b..", {"a..", ".", "b.."}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitKeepingSeparators(c.separators, c.text), c.pieces) << c.text;
}

// A windowed device takes the wide size or the plain screen size, following the widescreen flag. A
// full-screen device always takes the desktop size, whatever the flag.
TEST(DeviceSizeTest, FullScreenIsTheDesktopAWideWindowTheWideSize) {
    const DeviceSize desktop{1920, 1080}, wide{1366, 768}, screen{1024, 768};
    struct Case {
        bool windowed, widescreen;
        float width, height;
    };
    const Case cases[] = {
        {true, false, 1024, 768},
        {true, true, 1366, 768},
        {false, false, 1920, 1080},
        {false, true, 1920, 1080},
    };
    for (const Case& c : cases) {
        const DeviceSize size = ChooseDeviceSize(c.windowed, c.widescreen, desktop, wide, screen);
        EXPECT_EQ(size.width, c.width) << c.windowed << c.widescreen;
        EXPECT_EQ(size.height, c.height) << c.windowed << c.widescreen;
    }
}

// Nine significant digits show the single-precision error: 0.1f prints as 0.100000001. Trailing
// zeros are dropped ("1366", "0"). Large values switch to exponent form ("1e+10").
TEST(LogFloatTest, NineSignificantDigitsOfTheSinglePrecisionValue) {
    const std::pair<float, std::string> cases[] = {
        {0.5f, "0.5"}, {0.1f, "0.100000001"}, {-2.25f, "-2.25"}, {1366.0f, "1366"}, {1e10f, "1e+10"}, {0.0f, "0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatLogFloat(value), text);
}

// Each test gets a pack with an empty InitGame.lua. Teardown clears the screen timer source and
// the string table so that no later test sees this test's timer or strings.
class EngineFunctionsLuaTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- nothing"}});
    }
    void TearDown() override {
        SetCurrentScreenTimerSource(nullptr);
        CStringManager::Instance().Clear();
        ScriptTest::TearDown();
    }
    // The error text of a failed chunk, or "ok".
    std::string Outcome(const std::string& chunk) {
        // The pcall keeps a failed chunk out of the log and turns its error into the global
        // "outcome".
        Host().DoString("local ok, e = pcall(function() " + chunk + " end)\noutcome = ok and 'ok' or tostring(e)");
        return GlobalText("outcome");
    }
    // Static, so the capture-less lambda given as the timer source can reach the timer.
    static Timer* screenTimer;
};

Timer* EngineFunctionsLuaTest::screenTimer = nullptr;

// Without a timer argument and with no current screen, both functions raise a Lua error naming
// themselves. Once a source gives the screen's timer, they queue their actions on it.
TEST_F(EngineFunctionsLuaTest, ATimerWithoutAScreenIsALuaErrorAndAScreenTimerRunsTheChunk) {
    EXPECT_NE(Outcome("TimerDoString('fired = true', 1, nil)").find("TimerDoString: no timer given and no current screen"),
              std::string::npos);
    EXPECT_NE(Outcome("Timer('Fire', 1, nil)").find("Timer: no timer given and no current screen"), std::string::npos);

    Timer timer;
    screenTimer = &timer;
    SetCurrentScreenTimerSource([] { return screenTimer; });
    Host().DoString(R"(
        function Fire() calls = (calls or 0) + 1 end
        local text = 'chunks = (chunks or 0) + 1'
        TimerDoString(text, 1.5, nil)
        text = 'chunks = 100'               -- the chunk was copied
        Timer('Fire', 1.5, nil)
        Timer('NoSuchFunction', 0.5, nil)
    )");
    // Three actions: the chunk, Fire and the call of the missing function.
    EXPECT_EQ(timer.GetActionCount(), 3u);
    // After 1.0 of the 1.5 seconds, the chunk has not run.
    timer.Update(1.0f);
    EXPECT_FALSE(Host().IsGlobalTrue("chunks"));
    // Collects the failed-call lines written while the lambda runs, for the check on standard
    // error further down.
    const auto named = FailedCallsNamed([&] {
        timer.Update(0.6f);
        timer.Update(5.0f);
    });
    // The chunk ran once, with the text as it was when given, not the later 'chunks = 100'.
    EXPECT_EQ(GlobalNumber("chunks"), 1.0);
    EXPECT_EQ(GlobalNumber("calls"), 1.0);
    timer.Update(0.1f);  // one-shot actions leave on the update after their run
    EXPECT_TRUE(timer.IsEmpty());
    // The missing function is reported as any call of a missing function is: one console line
    // and two log entries (Info, Error).
    const std::vector<std::string> entries = LogEntries();
    ASSERT_EQ(entries.size(), 2u) << LogText();
    EXPECT_EQ(entries[0].rfind("Info: ", 0), 0u) << entries[0];
    EXPECT_NE(entries[1].find("Error: Lua error: attempt to call a nil value"), std::string::npos) << entries[1];
    // What the engine called, and the line that set the timer, go to standard error alone.
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].rfind("Lua call failed: timer callback 'NoSuchFunction' (registered at ", 0), 0u) << named[0];

    // A timer given by the script wins over the screen's.
    Timer own;
    // A script's own timer reaches Lua as a weak handle.
    Host().SetGlobal("own", CWeakHandle<Timer>(&own));
    Host().DoString("TimerDoString('ownFired = true', 0, own)");
    EXPECT_EQ(own.GetActionCount(), 1u);
    // The screen's timer received nothing, because the timer given as an argument is used instead.
    EXPECT_TRUE(timer.IsEmpty());
    own.Update(0.1f);
    own.Update(0.1f);
    EXPECT_TRUE(Host().IsGlobalTrue("ownFired"));
}

// With no engine, every query answers a default: a nil engine, the mouse at 0,0, no key down, the
// random float at its lower bound 2 and a 1024 x 768 device. The focus calls given nil log no
// error.
TEST_F(EngineFunctionsLuaTest, WithoutAnEngineTheQueriesAnswerDefaults) {
    Host().DoString(R"(
        local p = GetMousePos()
        answers = table.concat({tostring(GetEngine()), p.x .. "," .. p.y, tostring(Input_GetKeyState(32)),
                                GetRandomFloat(2, 3), GetDeviceWidth() .. "x" .. GetDeviceHeight()}, "|")
        SetFocusTo(nil)
        ReleaseFocus(nil)
    )");
    EXPECT_EQ(GlobalText("answers"), "nil|0,0|false|2|1024x768") << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

// An index outside the list raises a Lua error that states the valid range, 0 to size minus one.
// For an empty list that range reads 0..-1.
TEST_F(EngineFunctionsLuaTest, ListIndexesOutsideTheListAreLuaErrorsOrNil) {
    Host().DoString("list = ExplodeString(',', 'a,b')");
    const std::pair<std::string, std::string> errors[] = {
        {"list:get(-1)", "vector_string index -1 outside 0..1"},
        {"list:get(2)", "vector_string index 2 outside 0..1"},
        {"list:erase(2)", "vector_string index 2 outside 0..1"},
        {"ExplodeString(',', ''):erase(1)", "vector_string index 1 outside 0..0"},
        {"ParseToolsDirectory('Data\\\\NoTools'):get(0)", "vector_tool_info index 0 outside 0..-1"},
    };
    for (const auto& [chunk, error] : errors) EXPECT_NE(Outcome(chunk).find(error), std::string::npos) << chunk;
    // The players' list is the exception: an index outside it answers nil instead of raising an
    // error.
    EXPECT_EQ(Outcome("assert(vector_players():get(0) == nil and vector_players():get(-1) == nil)"), "ok");
    // Erasing index 0 moves "b" down to index 0.
    EXPECT_EQ(Outcome("list:erase(0); assert(list:size() == 1 and list:get(0) == 'b')"), "ok");
}

// Focus is a stack of entities. Releasing one that is not on top only removes it, and a destroyed
// entity leaves the stack once the manager deletes it.
TEST_F(EngineFunctionsLuaTest, FocusGoesToLivingEntitiesOnly) {
    auto manager = std::make_unique<CEntityManager>();
    auto focusNames = [&] {
        std::string names;
        for (const CEntity* entity : manager->GetFocusStack()) names += entity->GetName() + " ";
        return names;
    };
    Host().DoString(R"(
        screen = CreateRenderedEntity(); screen:SetName("screen")
        dialog = CreateRenderedEntity(); dialog:SetName("dialog")
        doomed = CreateRenderedEntity(); doomed:SetName("doomed")
        SetFocusTo(screen)
        SetFocusTo(dialog)
        SetFocusTo(doomed)
        ReleaseFocus(dialog)                  -- not on top: only taken out
    )");
    EXPECT_EQ(focusNames(), "screen doomed ");
    Host().DoString("doomed:Destroy()");
    manager->Update(0.01f);  // deletes the destroyed entity, which leaves the stack
    EXPECT_EQ(focusNames(), "screen ");
    Host().DoString(R"(
        -- dead: refused, nothing happens
        refused = tostring(pcall(SetFocusTo, doomed)) .. " " .. tostring(pcall(ReleaseFocus, doomed))
        ReleaseFocus(screen)
    )");
    EXPECT_EQ(focusNames(), "");
    // For a dead entity, both calls fail inside pcall and change nothing on the stack.
    EXPECT_EQ(GlobalText("refused"), "false false");
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
    // The manager is destroyed here, in the test body, while the fixture's script host still
    // exists.
    manager.reset();
}

// With no current player, every setter is ignored and the getters answer defaults: 0.5 for each
// volume and true for each flag.
TEST_F(EngineFunctionsLuaTest, WithoutACurrentPlayerTheOptionsAnswerDefaultsAndSetNothing) {
    PlayerProfilesManager& players = PlayerProfilesManager::Instance();
    players.SetPlayersFile(Folder().Path() + "/", PlayerProfilesManager::kPlayersFile);
    PlayerGameOptions options(players);
    // The options object lives on this stack frame, so the game manager's pointer to it is cleared
    // again before the test ends.
    CGameManager::Instance().SetOptions(&options);
    EXPECT_EQ(Outcome(R"(
        assert(PlayerProfilesManager:GetCurrPlayer() == nil)
        GM:SetMusicVolume(0.2); GM:SetSoundVolume(1.5); GM:SetVoiceVolume(0)
        GM:SetFullScreen(false); GM:SetWideScreen(false); GM:SetShowCustomCursor(false)
        local got = {GM:GetMusicVolume(), GM:GetSoundVolume(), GM:GetVoiceVolume(), tostring(GM:GetFullScreen()),
                     tostring(GM:GetWideScreen()), tostring(GM:GetShowCustomCursor())}
        assert(table.concat(got, " ") == "0.5 0.5 0.5 true true true", table.concat(got, " "))
    )"),
              "ok");
    CGameManager::Instance().SetOptions(nullptr);
    PlayerProfilesManager::Destroy();
}

// Every Log function writes an Info entry prefixed "Lua: ". LogFloat uses the nine-digit format,
// so 0.1 appears as 0.100000001.
TEST_F(EngineFunctionsLuaTest, LogStringsAndBuildFlags) {
    CStringManager::Instance().AddString("HELLO", "Hello there");
    Host().DoString(R"(
        Log("plain text")
        LogInt(-7)
        LogFloat(0.1)
        LogFloat(0.5)
        answers = table.concat({GetString("HELLO"), tostring(HasString("HELLO")), tostring(HasString("NOPE")),
                                GetString("NOPE"), tostring(IsDebugMode()), tostring(IsMacOSX()),
                                tostring(IsSurveyBuild()), tostring(IsBuildForCustomerMode()),
                                tostring(IsReleaseCandidateBuild()), tostring(IsPackedLuaScripts())}, "|")
    )");
    // A missing string key answers "# NO STR #" followed by the key. The build flags appear in the
    // order they are queried.
    EXPECT_EQ(GlobalText("answers"), "Hello there|true|false|# NO STR #NOPE|false|false|false|true|true|true");
    EXPECT_EQ(LogEntries("Info"),
              (std::vector<std::string>{"Lua: plain text", "Lua: -7", "Lua: 0.100000001", "Lua: 0.5"}));
}

}  // namespace
}  // namespace OstrinEngine
