// The application object's start-up, frame and close on the fake platform.
#include <gtest/gtest.h>

#include "GameAppFixture.h"
#include "UtilTestSupport.h"
#include "app/GameApp.h"
#include "core/OST.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptPackWriter.h"

#include <luabind/luabind.hpp>
#include <luabind/tag_function.hpp>
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

using testing::CountingApp;

class ApplicationTest : public testing::GameAppFixture {};

TEST_F(ApplicationTest, CloseCommandEndsTheLoopAfterAnUndrawnFrame) {
    {
        // The save folder is the temporary folder with a trailing slash.
        CountingApp app(temp.Path() + "/");
        ASSERT_TRUE(app.Init());
        EXPECT_NE(Log().find("Info: Initialization completed."), std::string::npos);
        // The callback gets the number of the update just run; after the third, a close command is
        // queued on the window.
        app.onUpdate = [&](int n) {
            if (n == 3) fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        };
        app.Run();
        EXPECT_TRUE(app.IsQuitting());
        // Four updates but three scenes: the update that handles the close does not draw.
        EXPECT_EQ(app.updates, 4);
        EXPECT_EQ(fakes.gfx->beginScenes, 3);  // the frame after the close is updated, not drawn
        EXPECT_TRUE(fakes.window->Exists());   // the close itself was refused
        ASSERT_FALSE(fakes.gfx->clears.empty());
        // The last clear is opaque black.
        EXPECT_EQ(fakes.gfx->clears.back(), 0xFF000000u);
        // The application is current while it lives, and current is null again once it is
        // destroyed.
        EXPECT_EQ(CEngine::Current(), &app);
    }
    EXPECT_EQ(CEngine::Current(), nullptr);
    EXPECT_FALSE(fakes.window->Exists());
    // A singleton used after the application is gone does not reach it.
    CLog::Instance().SetPath("");
    CLog::Instance().Info("after the application");
}

// An application that leaves the widescreen size unset (-1) hands the core -1, which the core
// takes for the screen's size; never 0.
TEST_F(ApplicationTest, AnUnsetWidescreenSizeReachesTheCoreAsUnset) {
    class UnsetWideApp final : public GameApp {
    public:
        // The protected fields are set before Init, which hands them to the core.
        explicit UnsetWideApp(const std::string& saveFolder) {
            saveFolder_ = saveFolder;
            wideLogicalWidth_ = -1.0f;
            wideLogicalHeight_ = -1.0f;
        }
    };
    UnsetWideApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    // -1 is replaced with the screen's size, 1024 x 768, not 0.
    EXPECT_EQ(app.GetOST()->System_GetStateInt(OST_WIDEWIDTH), 1024);
    EXPECT_EQ(app.GetOST()->System_GetStateInt(OST_WIDEHEIGHT), 768);
}

TEST_F(ApplicationTest, StartsFullScreenWidescreenWithoutAPlayersList) {
    // On the default fake display, whose desktop the log below gives as 1920 x 1080.
    CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    OST* ost = app.GetOST();
    EXPECT_FALSE(ost->System_GetStateBool(OST_WINDOWED));
    EXPECT_TRUE(ost->System_GetStateBool(OST_WIDESCREEN));
    EXPECT_EQ(ost->System_GetStateInt(OST_FPS), 400);
    EXPECT_EQ(ost->System_GetStateInt(OST_SCREENWIDTH), 1024);
    // The widescreen width is 1366 while the screen width stays 1024.
    EXPECT_EQ(ost->System_GetStateInt(OST_WIDEWIDTH), 1366);
    EXPECT_EQ(ost->System_GetStateInt(OST_DISPLAYWIDTH), 1920);
    EXPECT_FALSE(ost->System_GetStateBool(OST_USESOUND));
    EXPECT_TRUE(ost->System_GetStateBool(OST_DONTSUSPEND));
    EXPECT_TRUE(ost->System_GetStateBool(OST_HIDEMOUSE));
    EXPECT_NE(Log().find("Info: Try to init in windowed mode = 0 and widescreen mode = 1"), std::string::npos);
    EXPECT_NE(Log().find("Info: Resolution selected: 1920 x 1080"), std::string::npos);
}

TEST_F(ApplicationTest, UnsupportedResolutionFailsBeforeTheWindowExists) {
    // The desktop is 800 x 600, but the fake offers only a 640 x 480 mode, so the resolution check
    // fails.
    fakes.display->SetDesktop(800, 600, {{640, 480, 32, 60}, {800, 600, 32, 60}});
    fakes.display->modes = {{640, 480, 32, 60}};
    CountingApp app(temp.Path() + "/");
    EXPECT_FALSE(app.Init());
    // The failure comes before any window is created, and it is shown once in a message box.
    EXPECT_EQ(fakes.window->createCount, 0);
    EXPECT_NE(Log().find("Error: Resolution is not supported."), std::string::npos);
    ASSERT_EQ(fakes.os->messageBoxes.size(), 1u);
    EXPECT_EQ(fakes.os->messageBoxes[0].text,
              "Your current screen resolution is not supported. The game will be closed.");
}

TEST_F(ApplicationTest, WindowTitleComesFromTheStringTable) {
    // The title is UTF-8 in the file. The window gets it as UTF-16, and the log keeps the UTF-8
    // bytes.
    testing::WriteFile(temp / "Data/Strings.txt", "[OSTSTRINGTABLE]\nGAMETITLE = \"Title \xC3\xA9\"\n");
    CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(fakes.window->title, u"Title \u00e9");
    // The version part of the log line is empty apart from the build kind.
    EXPECT_NE(Log().find("Info: Application name: Title \xC3\xA9 (version:  Release)"), std::string::npos) << Log();
}

// A script that asks to exit from inside "PerformExit" does not run it again.
TEST_F(ApplicationTest, PerformExitIsNotReenteredFromItsOwnScript) {
    CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    lua_State* L = CScriptManager::Instance().GetState();
    // A Lua function that calls PerformExit again, so the script's own PerformExit re-enters it.
    luabind::module(L)[luabind::def("TestExit", luabind::tag_function<void()>([&app] { app.PerformExit(); }))];
    // The script counts its runs and asks to exit from inside itself.
    CScriptManager::Instance().DoString("calls = 0\nfunction PerformExit() calls = calls + 1; TestExit() end");
    // The nested call from TestExit is refused, so this call counts once.
    app.PerformExit();
    app.PerformExit();  // a later exit runs it again: only nesting is refused
    EXPECT_EQ(luabind::object_cast<int>(CScriptManager::Instance().GetGlobal("calls")), 2);
    EXPECT_TRUE(app.IsQuitting());
}

TEST_F(ApplicationTest, AScriptPackThatCannotRunTheGameFailsTheStartUp) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string reason;
    };
    // Each case breaks Scripts.pak in its own way, and each expects its own reason in both the log
    // and the message box.
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(temp / "Scripts.pak"); },
         "The game cannot start: the script pack Scripts.pak is missing."},
        {"not a pack", [&] { testing::WriteFile(temp / "Scripts.pak", "not a zip archive"); },
         "The game cannot start: the script pack Scripts.pak cannot be opened (damaged, or not a pack)."},
        {"without the first script", [&] { WritePack({{"Data\\Scripts\\Other.asc", ""}}); },
         "The game cannot start: the script pack Scripts.pak holds no Data/Scripts/InitGame.lua."},
        {"an entry that does not decrypt",
         [&] {
             // Broken.asc goes in the helper's second list, and its content is plain text; the
             // reason expected for this case says the script cannot be read.
             WritePack({{"Data\\Scripts\\InitGame.asc", "initGameRan = true"}},
                       {{"Data\\Scripts\\Broken.asc", "not encrypted at all"}});
         },
         "The game cannot start: the script Data\\Scripts\\Broken.asc in Scripts.pak cannot be read (damaged, or "
         "packed with other keys)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // The log, the log path and the message boxes are reset, so each case sees only its own
        // output.
        std::filesystem::remove(temp / "Log.txt");
        CLog::Instance().SetPath("");
        fakes.os->messageBoxes.clear();
        {
            CountingApp app(temp.Path() + "/");
            EXPECT_FALSE(app.Init());
            // The flag would be set only if InitGame ran, so no script runs from a pack that
            // fails.
            EXPECT_FALSE(CScriptManager::Instance().IsGlobalTrue("initGameRan")) << "no script of a bad pack runs";
            EXPECT_FALSE(CGameManager::Exists());
            EXPECT_EQ(fakes.window->createCount, 0);
        }
        EXPECT_NE(Log().find("Error: " + c.reason), std::string::npos) << Log();
        ASSERT_EQ(fakes.os->messageBoxes.size(), 1u);
        EXPECT_EQ(fakes.os->messageBoxes[0].caption, "Error");
        EXPECT_EQ(fakes.os->messageBoxes[0].text, c.reason);
        EXPECT_EQ(fakes.os->messageBoxes[0].kind, MessageBoxKind::Error);
        // The script host is shut down, so the next case starts with a fresh one.
        CScriptManager::Shutdown();
    }
}

TEST_F(ApplicationTest, AMissingDisplayIsTheReasonGivenNotTheResolution) {
    // When the display cannot be opened, this reason is the one reported.
    fakes.display->unavailable = "no window can be opened on the display DISPLAY=:99 (x11 not available)";
    CountingApp app(temp.Path() + "/");
    EXPECT_FALSE(app.Init());
    const std::string reason = "Can't open a window: no window can be opened on the display DISPLAY=:99 (x11 not "
                               "available).";
    EXPECT_NE(Log().find("Error: " + reason), std::string::npos) << Log();
    // Nothing about the resolution is logged, because the check never runs without a display.
    EXPECT_EQ(Log().find("Resolution"), std::string::npos) << Log();
    ASSERT_EQ(fakes.os->messageBoxes.size(), 1u);
    EXPECT_EQ(fakes.os->messageBoxes[0].text, reason);
    EXPECT_EQ(fakes.window->createCount, 0);
}

TEST_F(ApplicationTest, WindowCreationFailureNamesTheSystemsReason) {
    // The system's text for the failure is carried into both the log and the message box.
    fakes.window->createError = "Couldn't find matching GLX visual";
    CountingApp app(temp.Path() + "/");
    EXPECT_FALSE(app.Init());
    EXPECT_NE(Log().find("Info: Can't create window: Couldn't find matching GLX visual"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Error: Error while graphic engine init."), std::string::npos);
    ASSERT_EQ(fakes.os->messageBoxes.size(), 1u);
    EXPECT_EQ(fakes.os->messageBoxes[0].text, "Can't create window: Couldn't find matching GLX visual\nThe game will be shutdown.");
}

TEST_F(ApplicationTest, AnUnknownProgramFileLogsTheSystemsErrorCode) {
    // An empty program file name with error 13 is only logged; Init still succeeds.
    fakes.os->moduleFileName = "";
    fakes.os->moduleFileNameError = 13;
    CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init());
    EXPECT_NE(Log().find("Info: Error checking filename. Returns 13\r\n"), std::string::npos) << Log();
}

TEST_F(ApplicationTest, GraphicsFailureIsLoggedAndInitFails) {
    // When the graphics device cannot be created, Init fails before the completion message is
    // logged.
    fakes.gfx->failCreate = true;
    CountingApp app(temp.Path() + "/");
    EXPECT_FALSE(app.Init());
    EXPECT_NE(Log().find("Error: Error while graphic engine init."), std::string::npos);
    EXPECT_EQ(Log().find("Initialization completed."), std::string::npos);
}

}  // namespace
}  // namespace OstrinEngine
