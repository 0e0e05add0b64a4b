// What an author reads when a script fails: the engine's failed calls name what was called and
// the script line that registered it (a screen's event, a timer callback, a composition's end
// action) on standard error, a destroyed object's use names the class, the method and the line,
// the errors reach standard error as well, and a failure hundreds of times a second cannot flood
// the log.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameAppFixture.h"
#include "platform/WindowMessages.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

// The game's first script, a line each: the line numbers are what the log names.
const char* const kInitGame[] = {
    "function CMenuScreen(name, screen)",                                                         // 1
    "    return { OnUpdate = function() updates = (updates or 0) + 1; error('broken update') end }",  // 2
    "end",                                                                                        // 3
    "function StartApplication()",                                                                // 4
    "    GM:SetCurrentScreen(CreateScriptedScreen('Data/Scripts/Menu.lua', 'CMenuScreen'))",       // 5
    "    Timer('Late', 0.01, nil)",                                                               // 6
    "    local sequence = CreateCompositionSequence()",                                           // 7
    "    sequence:AttachTo(GM:GetCurrentScreen())",                                               // 8
    "    sequence:SetDuration(0.01)",                                                             // 9
    "    sequence:SetEndAction('OnEnd')",                                                         // 10
    "    sequence:Play()",                                                                        // 11
    "    gone = CGameObject('gone', CreateAnimationByTextureName('none.png'), 0, 0, 0, 0, 1, 1)", // 12
    "    gone:Destroy()",                                                                         // 13
    "end",                                                                                        // 14
    "function PokeGone() gone:SetX(1) end",                                                       // 15
    "function PokeThroughPcall() local ok, message = pcall(gone.SetX, gone, 1); caught = message end",  // 16
    "function InitResources() end",
    "function RegisterConsoleCommands() end",
    "function PerformExit() end",
    "function Flood() error('flooding') end",                                                     // 20
};

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class ScriptErrorReportTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        std::string script;
        for (const char* line : kInitGame) script += std::string(line) + "\n";
        WritePack({{"Data\\Scripts\\InitGame.asc", script}, {"Data\\Scripts\\Menu.asc", "-- CMenuScreen is in InitGame"}});
    }
};

using AuthorNotesTest = testing::GameAppFixture;

TEST_F(ScriptErrorReportTest, FailedCallsAreNamedOnStandardErrorAndAFloodIsBounded) {
    testing::CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    CScriptManager& host = CScriptManager::Instance();
    constexpr int kFrames = 400;
    app.onUpdate = [&](int frame) {
        if (frame == 3) {
            host.DoString("PokeGone()");
            host.DoString("PokeThroughPcall()");
        }
        if (frame == 5) {
            // A flood: a failing global called a thousand times within a millisecond.
            fakes.clock->SetAutoAdvance(0);
            for (int i = 0; i < 1000; ++i) host.CallFunction("Flood");
            fakes.clock->SetAutoAdvance(1);
        }
        if (frame == kFrames) fakes.window->Inject(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    };
    ::testing::internal::CaptureStderr();
    app.Run();
    CLog::Instance().FlushRepeats();
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    const std::string log = Log();

    const std::string screen = "of the screen object made by 'CMenuScreen' (registered at Data/Scripts/InitGame.asc:5)";
    for (const std::string& named : {"Lua call failed: event 'OnUpdate' " + screen,
                                     "Lua call failed: event 'OnMouseMove' " + screen,
                                     std::string("Lua call failed: timer callback 'Late' (registered at Data/Scripts/InitGame.asc:6)"),
                                     std::string("Lua call failed: end action 'OnEnd' of a composition sequence "
                                                 "(registered at Data/Scripts/InitGame.asc:10)")}) {
        EXPECT_NE(standardError.find("Error: " + named + "\n"), std::string::npos) << named << "\n" << standardError;
    }
    // The log names the packed script as Lua does, by its first line; standard error by its file.
    const std::string chunk = "[string \"function CMenuScreen(name, screen)...\"]";
    EXPECT_NE(log.find(chunk + ":15: CGameObject:SetX: the object was destroyed"), std::string::npos) << log;
    EXPECT_NE(standardError.find("Data/Scripts/InitGame.asc:15: CGameObject:SetX: the object was destroyed"),
              std::string::npos);
    EXPECT_NE(log.find("Lua error: " + chunk + ":2: broken update"), std::string::npos) << log;
    EXPECT_NE(standardError.find("Lua error: Data/Scripts/InitGame.asc:2: broken update"), std::string::npos);
    EXPECT_EQ(standardError.find("[string"), std::string::npos) << standardError;
    // Called through pcall, the use still names the script's line (and the class).
    const std::string caught = luabind::object_cast<std::string>(host.GetGlobal("caught"));
    EXPECT_EQ(caught.rfind(chunk + ":16: CGameObject", 0), 0u) << caught;
    EXPECT_NE(caught.find("the object was destroyed"), std::string::npos) << caught;

    // What the engine called is named on standard error alone.
    EXPECT_EQ(log.find("Lua call failed"), std::string::npos) << log;

    // Every frame's failure: whatever was written in full and whatever was counted add up.
    const auto written = [](const std::string& text, const std::string& entry, const std::string& end) {
        int total = CountOf(text, "Error: " + entry + end);
        const std::regex counted("Error: repeated ([0-9]+) times: " +
                                 std::regex_replace(entry, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), counted); it != std::sregex_iterator(); ++it)
            total += std::stoi((*it)[1].str());
        return total;
    };
    const double updates = luabind::object_cast<double>(host.GetGlobal("updates"));
    ASSERT_GT(updates, kFrames / 2);
    EXPECT_EQ(written(standardError, "Lua call failed: event 'OnUpdate' " + screen, "\n"), static_cast<int>(updates));

    // The flood: in the log written in full up to the bound and the rest counted; on standard
    // error written once and the rest counted.
    const std::string report = "Lua error: " + chunk + ":20: flooding";
    EXPECT_EQ(CountOf(log, "\tError: " + report + "\r\n"), CLog::kFloodCopies) << log;
    EXPECT_EQ(written(log, report, "\r\n"), 1000);
    EXPECT_EQ(CountOf(standardError, "Error: Lua call failed: global function 'Flood'\n"), 1);
    EXPECT_EQ(written(standardError, "Lua call failed: global function 'Flood'", "\n"), 1000);
    EXPECT_EQ(CountOf(standardError, "Error: Lua call failed: event 'OnUpdate' " + screen + "\n"), 1);
    EXPECT_LT(CountOf(log, "\tError: "), 2 * CLog::kFloodCopies + 4 * static_cast<int>(updates) + 50);
}

// What an author meets most often has its reason on standard error with the script's line, once:
// a screen whose class function made no object (its events then fail every frame) and a picture
// file that is not there. The log keeps its own lines, without these notes; a screen without its
// object has none there (its later failures are reported as any failed call is).
TEST_F(AuthorNotesTest, AScreenWithoutItsObjectAndAMissingPictureAreToldOnceWithTheLine) {
    const char* const script =
        "function CBroken(name, screen) end\n"                                                     // 1
        "function StartApplication()\n"                                                            // 2
        "    GM:SetCurrentScreen(CreateScriptedScreen('Data/Scripts/Broken.lua', 'CBroken'))\n"    // 3
        "    lamp = CreateAnimationByTextureName('Data\\\\Textures\\\\Lmp.png')\n"                 // 4
        "end\n"
        "function InitResources() end\n"
        "function RegisterConsoleCommands() end\n"
        "function PerformExit() end\n";
    WritePack({{"Data\\Scripts\\InitGame.asc", script}, {"Data\\Scripts\\Broken.asc", "-- CBroken is in InitGame"}});
    testing::CountingApp app(temp.Path() + "/");
    ::testing::internal::CaptureStderr();
    const bool started = app.Init();
    app.onUpdate = [&](int frame) {
        if (frame == 50) fakes.window->Inject(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    };
    if (started) app.Run();
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string log = Log();
    ASSERT_TRUE(started) << log;
    const std::string screen = "Data/Scripts/InitGame.asc:3: Screen \"CBroken\" (Data/Scripts/Broken.lua): its function "
                               "made no object; every event of the screen fails.";
    const std::string picture = "Data/Scripts/InitGame.asc:4: CreateAnimationByTextureName(\"Data\\Textures\\Lmp.png\"): "
                                "no picture of that name";
    for (const std::string& line : {screen, picture}) {
        EXPECT_EQ(CountOf(told, line), 1) << line << "\n" << told;
        EXPECT_EQ(log.find(line), std::string::npos) << "the log keeps its own texts: " << line;
    }
    EXPECT_EQ(log.find("its function made no object"), std::string::npos) << "no line of the log: " << log;
}

// One mistake, one message: a misspelt call in a screen's class function is told first with its
// file and line, then the note; every event of the screen then fails every frame, and standard
// error shows each failure once and counts its repeats, so the first message stays in sight.
TEST_F(AuthorNotesTest, AMisspeltCallInAScreenFunctionIsToldOnceWhileItsEventsFailEveryFrame) {
    const char* const title =
        "-- The title screen\n"                  // 1
        "function CTitle(name, screen)\n"        // 2
        "    screen:SetBackgrond('Title.png')\n"  // 3
        "    return {}\n"
        "end\n";
    const char* const script =
        "function StartApplication()\n"
        "    GM:SetCurrentScreen(CreateScriptedScreen('Data/Scripts/Title.lua', 'CTitle'))\n"
        "end\n"
        "function InitResources() end\n"
        "function RegisterConsoleCommands() end\n"
        "function PerformExit() end\n";
    WritePack({{"Data\\Scripts\\InitGame.asc", script}, {"Data\\Scripts\\Title.asc", title}});
    testing::CountingApp app(temp.Path() + "/");
    ::testing::internal::CaptureStderr();
    const bool started = app.Init();
    app.onUpdate = [&](int frame) {
        fakes.window->Inject(platform::WM_MOUSEMOVE, 0, 100 + frame % 50 + (200 << 16));
        if (frame == 300) fakes.window->Inject(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    };
    if (started) app.Run();
    CLog::Instance().FlushRepeats();
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << Log();

    const std::string mistake = "Lua error: Data/Scripts/Title.asc:3: attempt to call method 'SetBackgrond' (a nil value)";
    EXPECT_EQ(told.find("Error: "), told.find("Error: " + mistake)) << "the mistake comes first:\n" << told;
    EXPECT_EQ(CountOf(told, mistake), 1) << told;
    const size_t note = told.find("CTitle raised an error before its return (reported above) or returned nothing");
    EXPECT_NE(note, std::string::npos) << told;
    EXPECT_GT(note, told.find(mistake));
    // Each entry, with its stack lines, is written once; its repeats are counted.
    std::istringstream lines(told);
    std::vector<std::string> written;
    bool inEntry = false;
    for (std::string line; std::getline(lines, line);) {
        if (inEntry && (line.rfind("stack", 0) == 0 || line.rfind("\t", 0) == 0)) {
            written.back() += "\n" + line;
            continue;
        }
        inEntry = line.rfind("Error: ", 0) == 0 && line.rfind("Error: repeated ", 0) != 0;
        if (inEntry) written.push_back(line);
    }
    const std::set<std::string> entries(written.begin(), written.end());
    EXPECT_GT(CountOf(told, "Error: Lua call failed: event 'OnUpdate'"), 0) << told;
    EXPECT_EQ(written.size(), entries.size()) << told;
    EXPECT_GT(CountOf(told, "Error: repeated "), 0) << told;
}

}  // namespace
}  // namespace OstrinEngine
