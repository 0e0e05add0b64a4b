// The screen-mode policy: the start-up checks over fake desktops and mode lists, the warnings,
// and the game's reactions to a mode change (Lua "DisplayMessage", "FullScreenChange",
// "WideScreenChange").
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include "GameAppFixture.h"
#include "UtilTestSupport.h"
#include "app/GameApp.h"
#include "core/OST.h"
#include "core/res/StringManager.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// The application before its window exists, with the requested modes and the desktop a test
// gives it.
class PolicyApp final : public CApplication {
public:
    // The constructor copies the fake desktop's screen size and full-screen client size into the
    // base class's fields. Each PolicyApp must therefore be built after SetDesktop, as the case
    // loop does, or it would judge the previous case's desktop.
    PolicyApp(bool windowed, bool widescreen) {
        displayWidth_ = static_cast<float>(platform::Display().ScreenWidth());
        displayHeight_ = static_cast<float>(platform::Display().ScreenHeight());
        // The widescreen logical screen is fixed at 1366 x 768, and the table's outcomes are
        // measured against it. For example, a 1280 x 1024 desktop is narrower than 1366, so a
        // widescreen window there falls back to the normal one.
        wideLogicalWidth_ = 1366.0f;
        wideLogicalHeight_ = 768.0f;
        workAreaWidth_ = platform::Display().FullScreenClientWidth();
        workAreaHeight_ = platform::Display().FullScreenClientHeight();
        ost_->System_SetStateBool(OST_WINDOWED, windowed);
        ost_->System_SetStateBool(OST_WIDESCREEN, widescreen);
        // The mode query finds the application through CEngine::Current when it is called, not
        // through a captured pointer. It answers false whenever no CApplication is current.
        ost_->System_SetStateFunc(OST_MODEQUERYFUNC, [] {
            auto* app = dynamic_cast<CApplication*>(CEngine::Current());
            return app && app->CanSwitchMode();
        });
    }
    // Only counts the calls instead of switching anything, so each case can check how often the
    // policy changed the widescreen state (0, 1 or 2 in the table).
    void WideScreenChange() override { ++wideScreenChanges; }
    // Both getters read the OST state back, so they show what the policy wrote rather than the
    // constructor's arguments.
    bool Windowed() const { return ost_->System_GetStateBool(OST_WINDOWED); }
    bool Widescreen() const { return ost_->System_GetStateBool(OST_WIDESCREEN); }
    int wideScreenChanges = 0;
};

class ScreenModePolicyTest : public ::testing::Test {
protected:
    // The log goes to the temp folder and is read back by Log(). The string defaults are loaded so
    // that Text() resolves the keys the policy shows.
    void SetUp() override {
        fakes = InstallFakes();
        CLog::Instance().SetPath(temp / "Log.txt");
        CLog::Instance().WriteHeader();
        CStringManager::Instance().AddDefaults();
    }
    void TearDown() override {
        // The log path is cleared before Reset, so nothing written later lands in this test's temp
        // folder.
        CLog::Instance().SetPath("");
        Reset();
    }
    // Expectations compare the resolved text, not the key, because message boxes and the log carry
    // the text itself.
    static std::string Text(const char* key) { return CStringManager::Instance().GetString(key); }
    // Keeps the boxes in the order they were shown, so a missing or extra warning, or a wrong
    // order, fails the comparison.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : fakes.os->messageBoxes) texts.push_back(box.text);
        return texts;
    }
    std::string Log() const { return testing::ReadFile(temp / "Log.txt"); }

    testing::TempFolder temp;
    FakeServices fakes{};
};

// Holds the normal 1024 x 768 mode and a mode of the 1920 x 1080 desktop used by most cases.
const std::vector<DisplayMode> kNormalAndWide = {{1024, 768, 32, 60}, {1920, 1080, 32, 60}};

TEST_F(ScreenModePolicyTest, StartUpChecksOverDesktopsAndModeLists) {
    struct Case {
        const char* what;
        int desktopWidth, desktopHeight;
        std::vector<DisplayMode> modes;
        bool windowed, widescreen;
        // Expected after the checks.
        bool windowedAfter, widescreenAfter, forced;
        std::vector<const char*> messages;
        int wideScreenChanges;
    };
    // Example row: the only mode is 800 x 600, so full screen has neither a normal nor a
    // desktop-sized mode. The app is forced into a window, widescreen is dropped, one
    // FORCING_WINDOW box appears, and two widescreen changes are counted.
    const Case cases[] = {
        {"a desktop the logical screen fits, full screen with both modes: nothing changes", 1920, 1080,
         kNormalAndWide, false, true, false, true, false, {}, 0},
        {"a work area lower than 768 forces full screen", 1024, 768, kNormalAndWide, true, false, false, false, true,
         {"FORCING_FULLSCREEN"}, 0},
        {"no 1024 x 768 mode selects widescreen", 1920, 1080, {{1920, 1080, 32, 60}}, false, false, false, true,
         false, {}, 1},
        {"no mode of the desktop's size selects normal", 1920, 1080, {{1024, 768, 32, 60}}, false, true, false,
         false, false, {}, 1},
        {"no full-screen mode at all forces the window", 1920, 1080, {{800, 600, 32, 60}}, false, true, true, false,
         false, {"FORCING_WINDOW"}, 2},
        {"a widescreen window wider than the desktop becomes the normal window", 1280, 1024, kNormalAndWide, true,
         true, true, false, false, {}, 1},
        {"a widescreen window that fits stays", 1920, 1080, kNormalAndWide, true, true, true, true, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the boxes are cleared between cases. The log keeps growing, and the checks after
        // the loop rely on that.
        fakes.os->messageBoxes.clear();
        fakes.display->SetDesktop(c.desktopWidth, c.desktopHeight, c.modes);
        PolicyApp app(c.windowed, c.widescreen);
        // An ASSERT inside the loop ends the whole test, not only the current case.
        ASSERT_TRUE(app.CheckScreenModesAtStartup());
        EXPECT_EQ(app.Windowed(), c.windowedAfter);
        EXPECT_EQ(app.Widescreen(), c.widescreenAfter);
        EXPECT_EQ(app.IsFullScreenForced(), c.forced);
        std::vector<std::string> expected;
        for (const char* key : c.messages) expected.push_back(Text(key));
        EXPECT_EQ(MessageTexts(), expected);
        EXPECT_EQ(app.wideScreenChanges, c.wideScreenChanges);
    }
    // Headless, the warnings are kept in the log, their "Warning" caption not written twice.
    const std::string log = Log();
    // Only the first line of each warning text is looked for, since the log line is the tab, the
    // caption and that first line.
    for (const char* key : {"FORCING_WINDOW", "FORCING_FULLSCREEN"}) {
        const std::string text = Text(key);
        EXPECT_NE(log.find("\tWarning: " + text.substr(0, text.find('\n'))), std::string::npos) << key << "\n" << log;
    }
    EXPECT_EQ(log.find("Warning: " + Text("WARNING")), std::string::npos) << log;
}

TEST_F(ScreenModePolicyTest, UnsupportedResolutionIsReportedAndStopsTheStartUp) {
    // An 800 x 600 desktop offering only 640 x 480 allows neither the window nor full screen, so
    // the start-up check fails and the windowed request is left as it was.
    fakes.display->SetDesktop(800, 600, {{640, 480, 32, 60}});
    PolicyApp app(true, false);
    EXPECT_FALSE(app.CheckScreenModesAtStartup());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text("RESOLUTION_NOT_SUPPORTED")});
    EXPECT_NE(Log().find("Error: Resolution is not supported."), std::string::npos) << Log();
    // Headless, the warning is kept in the log too.
    EXPECT_NE(Log().find("Warning: " + Text("ERRORS") + ": " + Text("RESOLUTION_NOT_SUPPORTED")), std::string::npos);
    EXPECT_TRUE(app.Windowed());
}

TEST_F(ScreenModePolicyTest, ForcedFullScreenRefusesEveryWayBackToAWindow) {
    // The 1024 x 768 desktop forces full screen, as in the table's second row.
    fakes.display->SetDesktop(1024, 768, kNormalAndWide);
    PolicyApp app(true, false);
    ASSERT_TRUE(app.CheckScreenModesAtStartup());
    ASSERT_FALSE(app.Windowed());
    fakes.os->messageBoxes.clear();

    app.SetFullScreen(false, false);
    EXPECT_FALSE(app.Windowed());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text("CANNOT_SWITCH_WINDOWED")});
    // With quiet set, the refusal still happens but adds no box. CanSwitchMode then refuses again
    // and shows the same warning, which makes two boxes.
    app.SetFullScreen(false, true);  // quiet: refused without a word
    EXPECT_EQ(fakes.os->messageBoxes.size(), 1u);
    EXPECT_FALSE(app.CanSwitchMode());
    EXPECT_EQ(fakes.os->messageBoxes.size(), 2u);
}

TEST_F(ScreenModePolicyTest, FullScreenWithoutAnyModeIsRefusedQuietlyOrWithItsWarning) {
    // A 1920 x 1080 desktop with only an 800 x 600 mode: every request for full screen is refused,
    // and the second argument decides whether a box is shown.
    fakes.display->SetDesktop(1920, 1080, {{800, 600, 32, 60}});
    PolicyApp app(true, false);
    app.SetFullScreen(true, true);
    EXPECT_TRUE(app.Windowed());
    EXPECT_TRUE(fakes.os->messageBoxes.empty());
    app.SetFullScreen(true, false);
    EXPECT_TRUE(app.Windowed());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{Text("FULLSCREEN_NOT_SUPPORTED")});
}

// The game started for real on the fake platform, with scripts that record the callbacks.
class GameScreenModeTest : public testing::ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        // The script appends one string per callback to the global "calls", and DisplayMessage
        // records its caption and text.
        WriteFirstScript(R"(
            calls = {}
            local function record(text) calls[#calls + 1] = text end
            function FullScreenChange() record("FullScreenChange") end
            function WideScreenChange() record("WideScreenChange") end
            function DisplayMessage(caption, text) record("DisplayMessage " .. caption .. ": " .. text) end
        )");
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        for (luabind::iterator i(CScriptManager::Instance().GetGlobal("calls")), end; i != end; ++i)
            calls.push_back(luabind::object_cast<std::string>(*i));
        return calls;
    }
    // Replaces the table from Lua, so callbacks made during Init are not counted.
    void ClearCalls() { CScriptManager::Instance().DoString("calls = {}"); }
};

TEST_F(GameScreenModeTest, AToggleCallsTheScriptsButASwitchThroughSetFullScreenDoesNot) {
    GameApp app;
    ASSERT_TRUE(app.Init());
    OST* ost = app.GetOST();
    ASSERT_FALSE(ost->System_GetStateBool(OST_WINDOWED));
    ClearCalls();

    // A toggle calls FullScreenChange and then WideScreenChange, while the direct SetFullScreen
    // below calls neither.
    ASSERT_TRUE(ost->System_ToggleWindowed());  // Alt+Enter
    EXPECT_TRUE(ost->System_GetStateBool(OST_WINDOWED));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FullScreenChange", "WideScreenChange"}));

    ClearCalls();
    app.SetFullScreen(true, false);
    EXPECT_FALSE(ost->System_GetStateBool(OST_WINDOWED));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GameScreenModeTest, WarningsAfterTheStartUpGoToTheScriptsNotToABox) {
    fakes.display->SetDesktop(1024, 768, kNormalAndWide);  // the logical screen does not fit a window
    GameApp app;
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.IsFullScreenForced());
    fakes.os->messageBoxes.clear();
    ClearCalls();

    // Once the game runs, both refused switches, the toggle and SetFullScreen, send one
    // DisplayMessage each to the scripts instead of opening a box.
    EXPECT_FALSE(app.GetOST()->System_ToggleWindowed());
    app.SetFullScreen(false, false);
    EXPECT_FALSE(app.GetOST()->System_GetStateBool(OST_WINDOWED));
    const std::string warning = "DisplayMessage " + CStringManager::Instance().GetString("WARNING") + ": " +
                                CStringManager::Instance().GetString("CANNOT_SWITCH_WINDOWED");
    EXPECT_EQ(Calls(), (std::vector<std::string>{warning, warning}));
    EXPECT_TRUE(fakes.os->messageBoxes.empty());
}

}  // namespace
}  // namespace OstrinEngine
