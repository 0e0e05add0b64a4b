// The custom cursors by name, the cursor display modes (what the engine draws, what the system
// shows) and the cursor while the mouse is off the window, on the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include <luabind/luabind.hpp>

#include "PictureFiles.h"
#include "UtilTestSupport.h"
#include "app/Cursor.h"
#include "app/GameApp.h"
#include "core/OST.h"
#include "core/gfx/Animation.h"
#include "core/res/BuiltInResources.h"
#include "core/res/ResourceManager.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptPackWriter.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// The application with the built-in cursors and two of the game's cursor resources.
class CursorApp final : public GameApp {
public:
    explicit CursorApp(const std::string& saveFolder) {
        saveFolder_ = saveFolder;
        builtInResourceScript_ = GetBuiltInResourceScript();
        builtInResourceScriptLength_ = static_cast<int>(GetBuiltInResourceScriptLength());
        cursorResourceIds_["CursorGlass"] = 106;
        cursorResourceIds_["CursorLeft"] = 103;
        cursorResourceIds_["CursorEmpty"] = 113;
    }
    bool Update(float dt) override {
        const bool result = GameApp::Update(dt);
        ++updates;
        if (afterUpdate) afterUpdate(updates);
        return result;
    }
    int updates = 0;
    std::function<void(int)> afterUpdate;
};

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        fakes = InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";
        fakes.clock->SetAutoAdvance(1);
        CLog::Instance().SetPath("");
        CScriptPackWriter writer(CScriptPackKeys::Defaults());
        std::string error;
        ASSERT_TRUE(writer.Open(temp / "Scripts.pak", &error)) << error;
        ASSERT_TRUE(writer.AddScript("Data\\Scripts\\InitGame.asc", "", &error)) << error;
        ASSERT_TRUE(writer.Close(&error)) << error;
        // The pictures the built-in cursors name; the glass's first two frames get colours of
        // their own, so a cursor made from the first frame can be told from one of the second.
        const std::string tool = std::string(OSTRIN_TOOLS_DIR) + "/ostrin-pictures";
        ASSERT_EQ(std::system(("\"" + tool + "\" \"" + temp.Path() + "\"").c_str()), 0);
        std::vector<uint32_t> glass(160 * 80);
        for (size_t i = 0; i < glass.size(); ++i) glass[i] = i % 160 < 80 ? 0xFF112233u : 0xFF445566u;
        ASSERT_TRUE(testing::WritePicture(temp / "Data/Textures/Cursors/MagnifyingGlass.png", 160, 80, glass));
    }
    void TearDown() override {
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        CLog::Instance().SetPath("");
        Reset();
        cwd.reset();
    }
    std::unique_ptr<CursorApp> Start() {
        auto app = std::make_unique<CursorApp>(temp.Path() + "/");
        EXPECT_TRUE(app->Init()) << Log();
        return app;
    }
    std::string Log() const { return testing::ReadFile(temp / "Log.txt"); }
    std::string CurrentName(const GameApp& app) const {
        return app.GetCurrentCursor() ? app.GetCurrentCursor()->name : std::string("(none)");
    }
    // Draws one frame and answers the quads drawn (the cursor is all the frame holds).
    std::vector<FakeGfxDevice::DrawCall> DrawFrame() {
        fakes.gfx->ForgetCalls();
        CEngine::RenderFunc();
        return fakes.gfx->draws;
    }
    // What shows over the client area: nothing, or a cursor shape.
    CursorHandle Shown() const { return fakes.window->systemCursorShown ? fakes.window->cursorShape : kNoCursor; }

    testing::TempFolder temp;
    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    FakeServices fakes{};
};

TEST_F(CursorTest, CursorsAreMadeOnceByNameWithTheirSystemCursors) {
    auto app = Start();
    ASSERT_NE(app->GetCurrentCursor(), nullptr);
    EXPECT_EQ(CurrentName(*app), "CursorDefault");
    EXPECT_EQ(app->GetCursorMode(), CURSOR_CUSTOM);
    EXPECT_FALSE(app->GetCurrentCursor()->besideArrow);
    EXPECT_EQ(app->GetCurrentCursor()->cursorHandle, kArrowCursor);
    EXPECT_TRUE(app->GetCurrentCursor()->animation->IsPlaying());

    app->SetCustomCursor("CursorGlass");
    std::shared_ptr<CCursor> glass = app->GetCurrentCursor();
    ASSERT_EQ(CurrentName(*app), "CursorGlass");
    EXPECT_TRUE(glass->besideArrow);
    ASSERT_EQ(fakes.window->cursorPictures.count(glass->cursorHandle), 1u);
    const auto& picture = fakes.window->cursorPictures.at(glass->cursorHandle);
    EXPECT_EQ(picture.width, 80);
    EXPECT_EQ(picture.height, 80);
    EXPECT_EQ(picture.hotX, 22);
    EXPECT_EQ(picture.hotY, 22);
    EXPECT_EQ(picture.texels, std::vector<uint32_t>(80 * 80, 0xFF112233u)) << "the first frame";

    // A derived declaration keeps its base's rectangle and hot spot.
    app->SetCustomCursor("CursorLeft");
    const auto& left = fakes.window->cursorPictures.at(app->GetCurrentCursor()->cursorHandle);
    EXPECT_EQ(left.width, 66);
    EXPECT_EQ(left.hotX, 33);
    app->SetCustomCursor("CursorActive");
    EXPECT_EQ(app->GetCurrentCursor()->cursorHandle, kHandCursor);
    app->SetCustomCursor("CursorDog");  // an animation without a cursor resource
    EXPECT_EQ(app->GetCurrentCursor()->cursorHandle, kArrowCursor);

    // Chosen again, a cursor is the one made before, its animation where it was.
    const size_t pictures = fakes.window->cursorPictures.size();
    app->SetCustomCursor("CursorGlass");
    EXPECT_EQ(app->GetCurrentCursor(), glass);
    EXPECT_EQ(fakes.window->cursorPictures.size(), pictures);

    // An unknown name is an error and changes nothing.
    app->SetCustomCursor("NoSuchCursor");
    EXPECT_EQ(app->GetCurrentCursor(), glass);
    EXPECT_NE(Log().find("Error: Cursor \"NoSuchCursor\" does not exist!"), std::string::npos) << Log();

    // The cursors' system pictures go with the application.
    glass.reset();
    app.reset();
    EXPECT_TRUE(fakes.window->cursorPictures.empty());
}

TEST_F(CursorTest, ACursorTurnsByItsDeclaredRotationAndWithoutAPictureShowsTheArrow) {
    // The left arrow's picture is missing: its cursor has no system picture.
    std::filesystem::remove(temp / "Data/Textures/Cursors/Left.png");
    auto app = Start();
    const std::string script = "Animation CursorTurned\n{\n texture = CursorActive\n rect = 0,0,70,70\n"
                               " hotspot = 22,22\n frames = 49\n fps = 28\n rotation = 90\n}\n";
    ASSERT_TRUE(app->GetResourceManager()->LoadScript(script.c_str(), static_cast<uint32_t>(script.size())));
    app->SetCustomCursor("CursorTurned");
    ASSERT_EQ(CurrentName(*app), "CursorTurned");
    EXPECT_NEAR(app->GetCurrentCursor()->angle, 3.1415927f / 2.0f, 1e-6f);
    // Turned a quarter: the first corner of the quad is below the mouse, left of it by the hot spot's y.
    app->SetCursorMode(CURSOR_CUSTOM);
    const auto turned = DrawFrame();
    app->SetCustomCursor("CursorActive");
    const auto upright = DrawFrame();
    ASSERT_EQ(turned.size(), 1u);
    ASSERT_EQ(upright.size(), 1u);
    const float scale = (upright[0].vertices[1].x - upright[0].vertices[0].x) / 70.0f;
    const float mouseX = upright[0].vertices[0].x + 22.0f * scale, mouseY = upright[0].vertices[0].y + 22.0f * scale;
    EXPECT_NEAR(turned[0].vertices[0].x, mouseX + 22.0f * scale, 0.01f);
    EXPECT_NEAR(turned[0].vertices[0].y, mouseY - 22.0f * scale, 0.01f);

    app->SetCursorMode(CURSOR_SYSTEM_CUSTOM);
    app->SetCustomCursor("CursorLeft");
    ASSERT_EQ(CurrentName(*app), "CursorLeft");
    EXPECT_EQ(app->GetCurrentCursor()->cursorHandle, kNoCursor);
    EXPECT_EQ(fakes.window->cursorShape, kArrowCursor);
    EXPECT_TRUE(fakes.window->systemCursorShown);
}

TEST_F(CursorTest, ADelayedCursorSwitchesInTheFrameThatUsesUpTheDelay) {
    auto app = Start();
    app->SetCustomCursor("CursorTalk", 0.05f);
    app->Update(0.02f);
    app->Update(0.02f);
    EXPECT_EQ(CurrentName(*app), "CursorDefault");
    app->Update(0.02f);
    EXPECT_EQ(CurrentName(*app), "CursorTalk");

    // Delay 0 switches in the next frame; a later call replaces the pending one.
    app->SetCustomCursor("CursorGlass", 0.0f);
    app->SetCustomCursor("CursorApply", 0.0f);
    EXPECT_EQ(CurrentName(*app), "CursorTalk");
    app->Update(0.001f);
    EXPECT_EQ(CurrentName(*app), "CursorApply");
    EXPECT_EQ(app->GetCurrentCursor()->animation->GetFrame(), 0);

    // The current cursor's animation plays with the frames.
    for (int i = 0; i < 10; ++i) app->Update(0.05f);
    EXPECT_GT(app->GetCurrentCursor()->animation->GetFrame(), 0);
}

TEST_F(CursorTest, TheModesDecideWhatTheEngineDrawsAndWhatTheSystemShows) {
    auto app = Start();
    app->SetCustomCursor("CursorActive");

    // Mode 1: the animation at the mouse at full size; mode 4: small, right of and below it.
    app->SetCursorMode(CURSOR_CUSTOM);
    const auto full = DrawFrame();
    ASSERT_EQ(full.size(), 1u);
    ASSERT_EQ(full[0].vertices.size(), 4u);
    app->SetCursorMode(CURSOR_BESIDE_ARROW);
    EXPECT_EQ(Shown(), kArrowCursor);
    const auto small = DrawFrame();
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(small[0].vertices.size(), 4u);
    // The hand is 70 pixels wide with its hot spot at (22, 22), whatever the screen's scale.
    const float scale = (full[0].vertices[1].x - full[0].vertices[0].x) / 70.0f;
    ASSERT_GT(scale, 0.0f);
    EXPECT_NEAR(small[0].vertices[1].x - small[0].vertices[0].x, 49.0f * scale, 0.01f);
    EXPECT_NEAR(small[0].vertices[0].x - full[0].vertices[0].x, (20.0f + 22.0f - 22.0f * 0.7f) * scale, 0.01f);
    EXPECT_NEAR(small[0].vertices[0].y - full[0].vertices[0].y, (15.0f + 22.0f - 22.0f * 0.7f) * scale, 0.01f);

    // The default cursor is never drawn beside the arrow.
    app->SetCustomCursor("CursorDefault");
    EXPECT_TRUE(DrawFrame().empty());

    app->SetCustomCursor("CursorGlass");
    const CursorHandle glass = app->GetCurrentCursor()->cursorHandle;
    struct Case {
        int mode;
        CursorHandle shown;  // over the active window
    };
    const Case cases[] = {
        {CURSOR_NONE, kNoCursor}, {CURSOR_SYSTEM, kArrowCursor}, {CURSOR_SYSTEM_CUSTOM, glass},
        {CURSOR_CUSTOM, kNoCursor}, {CURSOR_BESIDE_ARROW, kArrowCursor},
        {7, kArrowCursor},  // a value without a mode: stored, nothing else changes
    };
    app->afterUpdate = [&](int n) {
        if (n > 1) return;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.mode);
            app->SetCursorMode(c.mode);
            EXPECT_EQ(app->GetCursorMode(), c.mode);
            EXPECT_EQ(Shown(), c.shown);
            const size_t drawn = DrawFrame().size();
            EXPECT_EQ(drawn, c.mode == CURSOR_CUSTOM || c.mode == CURSOR_BESIDE_ARROW ? 1u : 0u);
        }
        // In mode 3 the system shows whichever cursor becomes current.
        app->SetCursorMode(CURSOR_SYSTEM_CUSTOM);
        app->SetCustomCursor("CursorActive");
        EXPECT_EQ(Shown(), kHandCursor);
        const size_t moves = fakes.window->cursorMoves.size();
        app->SetCustomCursor("CursorActive");
        EXPECT_EQ(fakes.window->cursorMoves.size(), moves) << "the current cursor again does nothing";
        fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
    };
    app->Run();  // the active window: the mouse is hidden where the mode says
    EXPECT_EQ(app->updates, 2);

    // Without the focus the custom cursor is not drawn.
    app->SetCursorMode(CURSOR_CUSTOM);
    app->OnFocusLost();
    EXPECT_TRUE(DrawFrame().empty());
    app->OnFocusGain();
    EXPECT_EQ(DrawFrame().size(), 1u);
}

// The mouse goes off the client area for two frames and comes back for two.
TEST_F(CursorTest, OffTheWindowTheArrowShowsAndTheModeReturnsWithTheMouse) {
    struct Case {
        int mode;
        const char* cursor;
        bool glass;  // the current cursor's own system cursor shows in the mode
    };
    const Case cases[] = {
        {CURSOR_NONE, "CursorDefault", false},
        {CURSOR_CUSTOM, "CursorDefault", false},
        {CURSOR_SYSTEM, "CursorDefault", false},
        {CURSOR_SYSTEM_CUSTOM, "CursorGlass", true},
        {7, "CursorDefault", false},
    };
    const bool over[] = {true, false, false, true, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fakes.window->cursorOver = over[0];
        auto app = Start();
        app->SetCustomCursor(c.cursor);
        app->SetCursorMode(c.mode);
        const CursorHandle inside = c.glass ? app->GetCurrentCursor()->cursorHandle
                                    : c.mode == CURSOR_SYSTEM ? kArrowCursor : kNoCursor;
        std::vector<std::pair<int, CursorHandle>> seen;
        app->afterUpdate = [&](int n) {
            seen.emplace_back(app->GetCursorMode(), Shown());
            if (n < static_cast<int>(std::size(over)))
                fakes.window->cursorOver = over[n];
            else
                fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        };
        app->Run();
        const std::vector<std::pair<int, CursorHandle>> expected = {
            {c.mode, inside}, {CURSOR_NONE, kArrowCursor}, {CURSOR_NONE, kArrowCursor},
            {c.mode, inside}, {c.mode, inside}};
        ASSERT_GE(seen.size(), expected.size());
        seen.resize(expected.size());
        EXPECT_EQ(seen, expected);

        app.reset();
        CGameManager::Destroy();
        CScriptManager::Shutdown();
    }
}

TEST_F(CursorTest, WithoutTrackingTheModeStaysWhenTheMouseLeaves) {
    auto app = Start();
    app->SetTrackMouseNotOverWindow(false);
    fakes.window->cursorOver = false;
    std::vector<std::pair<int, CursorHandle>> seen;
    app->afterUpdate = [&](int) {
        seen.emplace_back(app->GetCursorMode(), Shown());
        fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
    };
    app->Run();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], std::make_pair(static_cast<int>(CURSOR_CUSTOM), kNoCursor));
}

TEST_F(CursorTest, AddressesAndGameFilesGoToTheDesktopsOpener) {
    auto app = Start();
    testing::WriteFile(temp / "Link.txt", "\n  https://example.org/page?x=1 trailing words\n");
    testing::WriteFile(temp / "Dash.txt", "--help");
    testing::WriteFile(temp / "Empty.txt", "  \n ");
    testing::WriteFile(temp / "Data/Docs/Manual.pdf", "%PDF");
    app->OpenUrlFromFile("Link.txt");
    app->OpenUrlFromFile("Missing.txt");
    app->OpenUrlFromFile("Dash.txt");
    app->OpenUrlFromFile("Empty.txt");
    // Game paths in any case and with backslashes name the file in the game folder.
    app->RunFile("DATA\\docs\\MANUAL.PDF");
    app->RunFile("data/Docs/manual.pdf", "Data");
    const std::string manual = (std::filesystem::path(temp.Path()) / "Data/Docs/Manual.pdf").string();
    EXPECT_EQ(fakes.os->openedTargets, (std::vector<std::string>{"https://example.org/page?x=1", manual, manual}));
    EXPECT_NE(Log().find("Not opened: \"--help\" is not an address."), std::string::npos) << Log();
}

TEST_F(CursorTest, ScriptsFindNoApplicationOnceItIsGone) {
    auto app = Start();
    CScriptManager& scripts = CScriptManager::Instance();
    scripts.DoString("same = GetGameApp() == APP and APP ~= nil");
    EXPECT_TRUE(scripts.IsGlobalTrue("same"));
    app.reset();
    scripts.DoString("gone = GetGameApp() == nil and APP == nil");
    EXPECT_TRUE(scripts.IsGlobalTrue("gone"));
}

}  // namespace
}  // namespace OstrinEngine
