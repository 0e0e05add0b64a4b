// The developer console in a started game: creation and its Lua object, typed lines reaching
// the scripts' "ProcessConsoleCommand", the history and output rules, the commands file, and
// script errors printed to it once it exists.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include "GameAppFixture.h"
#include "app/Console.h"
#include "app/GameApp.h"
#include "core/OST.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

const char* const kScripts = R"(
    function InitResources() end
    function StartApplication() end
    received = {}
    function RegisterConsoleCommands()
        Console:RegisterCommand("help")
        Console:RegisterCommand("give")
        Console:RegisterCommand("help")
        registeredVisible = Console:IsVisible()
    end
    function ProcessConsoleCommand(console, line)
        received[#received + 1] = line
        if line == "quiet" then return "" end
        return "did " .. line
    end
)";

class ConsoleTest : public testing::ScriptedGameTest {
protected:
    void Start(const std::string& scripts = kScripts) {
        WriteFirstScript(scripts);
        app = std::make_unique<GameApp>();
        ASSERT_TRUE(app->Init());
        console = CConsole::Existing();
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        app.reset();
        ScriptedGameTest::TearDown();
    }
    std::vector<std::string> Received() {
        std::vector<std::string> lines;
        for (luabind::iterator i(CScriptManager::Instance().GetGlobal("received")), end; i != end; ++i)
            lines.push_back(luabind::object_cast<std::string>(*i));
        return lines;
    }
    // Runs the game's loop over these key presses, then closes the window.
    void RunWithKeys(const std::vector<int>& keys) {
        for (const int key : keys) fakes.window->Inject(platform::WM_KEYDOWN, key);
        fakes.window->Inject(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
        app->Run();
    }
    void Type(const std::string& keys) {
        for (const char c : keys) {
            ostInputEvent event;
            event.type = OSTINP_KEYDOWN;
            event.chr = static_cast<unsigned char>(c);
            console->OnKeyEvent(event);
        }
    }

    std::unique_ptr<GameApp> app;
    CConsole* console = nullptr;
};

TEST_F(ConsoleTest, IsCreatedHiddenAndPausedWithTheScriptsCommands) {
    Start();
    EXPECT_EQ(console->GetName(), "app_console");
    EXPECT_FALSE(console->IsVisible());
    EXPECT_TRUE(console->IsPaused());
    EXPECT_EQ(console->GetCommandNames(), (std::vector<std::string>{"help", "give"}));
    EXPECT_FALSE(CScriptManager::Instance().IsGlobalTrue("registeredVisible"));
    CScriptManager::Instance().DoString("Console:Log('from lua'); Console:SetHeight(240)");
    EXPECT_EQ(console->GetOutput(), std::vector<std::string>{"from lua"});
    EXPECT_EQ(console->GetHeight(), 240u);
}

TEST_F(ConsoleTest, TypedLinesReachTheScripts) {
    Start();
    // Backspace edits; tab, tilde and codes outside the printable range are ignored.
    Type("gixe\b\bve 3\t~\x7f\x01 gold  \r");
    Type("   \r");    // blanks only: nothing is entered
    Type("quiet\r");  // an empty answer adds no line
    EXPECT_EQ(Received(), (std::vector<std::string>{"give 3 gold", "quiet"}));
    EXPECT_EQ(console->GetOutput(), std::vector<std::string>{"did give 3 gold"});
    EXPECT_EQ(console->GetCommandLine(), "");
}

TEST_F(ConsoleTest, HistoryOutputAndCommandNames) {
    Start();
    for (const char* line : {"a", "a", "b", "a"}) EXPECT_TRUE(console->ProcessConsoleCommand(line));
    EXPECT_FALSE(console->ProcessConsoleCommand(""));
    EXPECT_EQ(console->GetHistory(), (std::vector<std::string>{"a", "b", "a"}));
    console->ClearHistory();
    EXPECT_TRUE(console->GetHistory().empty());

    for (int i = 0; i < 30; ++i) console->AddLine("line " + std::to_string(i));
    ASSERT_EQ(console->GetOutput().size(), CConsole::kMaxLines);
    EXPECT_EQ(console->GetOutput().front(), "line 5");
    EXPECT_EQ(console->GetOutput().back(), "line 29");
}

TEST_F(ConsoleTest, CompletionCyclesThroughMatchingCommandNames) {
    Start();
    CScriptManager::Instance().DoString("Console:RegisterCommand('hello')");
    Type("he");
    console->Autocomplete();
    EXPECT_EQ(console->GetCommandLine(), "help ");
    console->Autocomplete();
    EXPECT_EQ(console->GetCommandLine(), "hello ");
    console->Autocomplete();
    EXPECT_EQ(console->GetCommandLine(), "help ");
}

TEST_F(ConsoleTest, TheCommandsFileIsEnteredLineByLine) {
    Start();
    testing::WriteFile(temp / "Commands.txt", "; a comment\r\ngive 1\r\n\r\nhelp\n;give 2\nquiet");
    EXPECT_EQ(console->GetCommandsFile(), "Commands.txt");  // the save folder is the working folder here
    EXPECT_TRUE(console->ExecuteCommandsFile(console->GetCommandsFile()));
    EXPECT_EQ(Received(), (std::vector<std::string>{"give 1", "help", "quiet"}));

    EXPECT_FALSE(console->ExecuteCommandsFile("Missing.txt"));
    EXPECT_EQ(console->GetOutput().back(), "Error");
}

TEST_F(ConsoleTest, WithoutAScriptFunctionTheLineIsReportedAndAddsNoAnswer) {
    Start("function InitResources() end function StartApplication() end function RegisterConsoleCommands() end");
    EXPECT_TRUE(console->ProcessConsoleCommand("anything"));
    EXPECT_EQ(console->GetHistory(), std::vector<std::string>{"anything"});
    // The missing function's report is the only output line: the console prints script errors.
    ASSERT_EQ(console->GetOutput().size(), 1u);
    EXPECT_NE(console->GetOutput()[0].find("nil"), std::string::npos) << console->GetOutput()[0];
    EXPECT_NE(Log().find("Error: Lua error: "), std::string::npos);
}

TEST_F(ConsoleTest, ErrorsBeforeAndDuringItsCreationGoToTheLog) {
    Start(R"(
        function InitResources() end
        function StartApplication() end
        function RegisterConsoleCommands() error("while registering") end
        error("in the first script")
    )");
    EXPECT_NE(Log().find("in the first script"), std::string::npos) << Log();
    EXPECT_NE(Log().find("while registering"), std::string::npos) << Log();
    EXPECT_TRUE(console->GetOutput().empty());
    // Once it exists, script errors reach it as well as the log.
    CScriptManager::Instance().DoString("error('after the creation')");
    ASSERT_FALSE(console->GetOutput().empty());
    for (const std::string& line : console->GetOutput())
        EXPECT_NE(line.find("after the creation"), std::string::npos) << line;
}

TEST_F(ConsoleTest, TheConsoleKeyOnlyResumesTheHiddenConsole) {
    Start();
    fakes.window->Inject(platform::WM_KEYDOWN, 192);
    fakes.window->Inject(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
    app->Run();
    EXPECT_FALSE(console->IsPaused());
    EXPECT_FALSE(console->IsVisible());
}

TEST_F(ConsoleTest, IsAnEntityOfTheManagerDrawnAboveTheGame) {
    Start();
    CEntityManager* manager = app->GetEntityManager();
    ASSERT_NE(manager, nullptr);
    auto* game = new CEntity();
    game->SetName("game");
    game->SetLayer(50.0f);
    game->SetZ(20000.0f);
    CEntityManager::Enqueue(game);
    RunWithKeys({});
    EXPECT_EQ(manager->FindEntityByName("app_console"), console);
    EXPECT_EQ(console->GetLayer(), CConsole::kLayer);
    EXPECT_EQ(console->GetZ(), CConsole::kZ);
    // The application keeps it hidden: not drawn, whatever its visible flag says.
    EXPECT_TRUE(console->IsHidden());
    auto inRenderList = [&] {
        const std::vector<CEntity*>& list = manager->GetRenderList();
        return std::find(list.begin(), list.end(), console) != list.end();
    };
    EXPECT_FALSE(inRenderList());
    console->SetVisible(true);
    EXPECT_FALSE(inRenderList());

    console->Show();
    ASSERT_TRUE(inRenderList());
    manager->Render();
    EXPECT_EQ(manager->GetRenderList().back(), console);  // its layer wins over any depth below it
}

TEST_F(ConsoleTest, TheEntityManagerRunsItWhileItIsShownAndRunning) {
    Start();
    // Hidden and paused, as the application leaves it: the game's keys are not its.
    RunWithKeys({'A', platform::VK_RETURN});
    EXPECT_TRUE(Received().empty());

    console->Show();
    console->SetVisible(true);
    RunWithKeys({'A', platform::VK_RETURN});
    EXPECT_TRUE(Received().empty()) << "paused";

    console->Go();
    RunWithKeys({'H', 'I', platform::VK_SPACE, '2', platform::VK_RETURN});
    EXPECT_EQ(Received(), std::vector<std::string>{"hi 2"});
    // Earlier lines are the reports of the game functions this small game leaves out.
    ASSERT_FALSE(console->GetOutput().empty());
    EXPECT_EQ(console->GetOutput().back(), "did hi 2");
}

TEST_F(ConsoleTest, ABlockedScriptWaitsForTheConfirmation) {
    Start();
    lua_State* L = CScriptManager::Instance().GetState();
    lua_pushcfunction(L, [](lua_State*) -> int {
        CConsole::Existing()->PromptScriptBlocked();
        return 0;
    });
    lua_setglobal(L, "block");
    OST* core = app->GetOST();
    const ostCallback frame = core->System_GetStateFunc(OST_FRAMEFUNC);
    // Only "y" is taken; the refused line is not entered.
    for (const int key : {int{'N'}, platform::VK_RETURN, int{'Y'}, platform::VK_RETURN}) fakes.window->Inject(platform::WM_KEYDOWN, key);
    CScriptManager::Instance().DoString("local before = 1\nblock()\nafter = true");
    EXPECT_TRUE(CScriptManager::Instance().IsGlobalTrue("after"));
    EXPECT_FALSE(console->IsConfirmationPending());
    ASSERT_EQ(console->GetOutput().size(), 1u);
    const std::string& prompt = console->GetOutput()[0];
    EXPECT_EQ(prompt.rfind("Script execution blocked at ", 0), 0u) << prompt;
    EXPECT_NE(prompt.find(" line: 2. Continue?"), std::string::npos) << prompt;
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(console->GetHistory().empty());
    // The game's loop and the hidden, paused console are back.
    EXPECT_EQ(core->System_GetStateFunc(OST_FRAMEFUNC), frame);
    EXPECT_TRUE(console->IsHidden());
    EXPECT_TRUE(console->IsPaused());
    RunWithKeys({'A', platform::VK_RETURN});
    EXPECT_TRUE(Received().empty());
}

TEST_F(ConsoleTest, GoesAwayWithTheApplicationAndItsLuaGlobal) {
    Start();
    CScriptManager& scripts = CScriptManager::Instance();
    scripts.DoString("kept = Console");
    app.reset();
    EXPECT_EQ(CConsole::Existing(), nullptr);
    EXPECT_FALSE(scripts.IsGlobalTrue("Console"));
    // A script that kept it holds a dead handle: its calls are refused, not made on freed memory.
    scripts.DoString("visible = kept:IsVisible()");
    EXPECT_FALSE(scripts.IsGlobalTrue("visible"));
    EXPECT_NE(Log().find("Console:IsVisible: the object was destroyed"), std::string::npos) << Log();
    // No printer reaches it any more.
    scripts.DoString("error('after the console')");
}

}  // namespace
}  // namespace OstrinEngine
