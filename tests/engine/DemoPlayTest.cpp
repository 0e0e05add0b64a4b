// The sample game played through to its end, in-process and headless: the fake window takes the
// mouse and the keys a player gives, while the game's own pack, pictures, font, sounds, particle
// file and video are read from a copy of the built game folder (the video decoded for real). The
// game's log tells what happened; a second start finds the player's progress.
#include <gtest/gtest.h>
#include <luabind/luabind.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "GameAppFixture.h"
#include "PlayedSteps.h"
#include "app/Cursor.h"
#include "app/GameApp.h"
#include "core/res/BuiltInResources.h"
#include "platform/Platform.h"
#include "platform/WindowMessages.h"
#include "platform/fake/FakeServices.h"
#include "platform/theora/TheoraVideoKit.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "script/GameManager.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

using DemoApp = testing::ProgramResourcesApp;

// Where the sample game's scripts put things, in its 1024 x 768 screen.
struct Spot {
    int x, y;
};
constexpr Spot kNameField{280, 196}, kMusicAt80{831, 196}, kSoundAt20{658, 296}, kFullScreen{624, 370}, kPlay{744, 500}, kDoor{200, 400}, kKey{680, 600}, kLamp{860, 450},
    kBook{480, 560}, kWall{440, 300};

// The game folder is the fixture's temporary folder, holding a copy of the built game.
class DemoPlayTest : public testing::ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        std::filesystem::copy(OSTRIN_DEMO_DIR, temp.Path(), std::filesystem::copy_options::recursive);
    }

    // One frame's input each; the game sees it in the next frame.
    void Move(Spot at) {
        Do([this, at] {
            mouse = at;
            fakes.window->Inject(WM_MOUSEMOVE, 0, At(at));
        });
    }
    void Click(Spot at) {
        Move(at);
        Do([this] {
            fakes.window->held.insert(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONDOWN, 0, At(mouse));
        });
        Do([this] {
            fakes.window->held.erase(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONUP, 0, At(mouse));
        });
    }
    void Type(const std::string& text) {
        for (char c : text) {
            Do([this, c] {
                fakes.window->characters[kTypedKey] = c;
                fakes.window->Inject(WM_KEYDOWN, kTypedKey);
                fakes.window->Inject(WM_KEYUP, kTypedKey, 0xC0000001);
            });
        }
    }
    void Key(int key) {
        Do([this, key] {
            fakes.window->Inject(WM_KEYDOWN, key);
            fakes.window->Inject(WM_KEYUP, key, 0xC0000001);
        });
    }
    // Waits, frame after frame, until the game's log holds the line's text.
    void Await(const std::string& text) { steps.Await(text); }
    void Do(std::function<void()> action) { steps.Do(std::move(action)); }
    // A check in the frame it comes to.
    void Check(std::function<void()> check) { Do(std::move(check)); }

    // Starts the game on fresh fakes (a run leaves its own in the state of its end) and plays
    // the steps; the game is closed as a window is once they are done, or when a wait lasts too
    // long.
    void Play() {
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";  // the game folder is the program's folder
        // Full screen takes the game's own size, and a window of it fits the desktop.
        fakes.display->SetDesktop(1280, 1024, {{1280, 1024, 32, 60}, {1024, 768, 32, 60}});
        fakes.clock->SetAutoAdvance(1);
        platform::Get().video = std::make_unique<TheoraVideoKit>(testing::kGenerousWait);
        // The application dies before the script host, as in the program: its screens hold
        // references into the Lua state.
        auto owned = std::make_unique<DemoApp>(temp.Path() + "/");
        DemoApp& app = *owned;
        app_ = &app;
        ASSERT_TRUE(app.Init()) << Log();
        app.onUpdate = [&](int frame) {
            steps.OnFrame(frame, [&] { return Log(); }, [&] { fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE); });
        };
        app.Run();
        app_ = nullptr;
        owned.reset();
        EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
        EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
        CGameManager::Destroy();
        CScriptManager::Shutdown();
    }

    // A value the scripts compute, as text.
    static std::string Lua(const std::string& expression) {
        CScriptManager& host = CScriptManager::Instance();
        host.DoString("probe = tostring(" + expression + ")");
        return luabind::object_cast<std::string>(host.GetGlobal("probe"));
    }
    std::string Profile() const { return testing::ReadFile(temp / "Saves/Anna_profile.xml"); }
    // Whether the game draws a shown entity of that name.
    static bool Drawn(const std::string& name) {
        for (const CEntity* entity : CEntityManager::Current()->GetRenderList())
            if (entity->GetName() == name && !entity->IsDestroyed() && entity->IsVisible() && !entity->IsHidden()) return true;
        return false;
    }
    // The name of the cursor the game shows.
    std::string Cursor() const {
        const auto& cursor = app_ ? app_->GetCurrentCursor() : nullptr;
        return cursor ? cursor->name : "";
    }
    static intptr_t At(Spot at) { return static_cast<intptr_t>(at.x | (at.y << 16)); }

    static constexpr int kTypedKey = 0xBA;  // a key whose character each typed letter chooses
    testing::PlayedSteps steps{"Sample game: "};
    Spot mouse{0, 0};
    DemoApp* app_ = nullptr;
};

TEST_F(DemoPlayTest, APlayerNamesThemselfSolvesTheRoomAndFindsTheProgressOnTheNextStart) {
    Await("menu shown");
    Check([this] {
        EXPECT_EQ(Lua("GM:GetCurrentScreen():GetName()"), "CMainMenu");
        EXPECT_EQ(Cursor(), "CursorDefault");
    });
    // A name that cannot be a file stays in the field, and the menu says so; dots elsewhere are
    // a name like any other.
    Click(kNameField);
    Type("..");
    Key(VK_RETURN);
    Await("name refused: ..");
    Check([] {
        EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().name:GetText()"), "..");
        EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().message:GetText()"),
                  "That name cannot be a file name: try another.");
    });
    Type("\b\bWait...");
    Key(VK_RETURN);
    Await("player Wait...");
    Check([] {
        EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().message:GetText()"), "");
        EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().players:GetSelectedName()"), "Wait...");
    });
    Type("Anna");
    Key(VK_RETURN);
    Await("player Anna");
    Check([] { EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().players:GetSelectedName()"), "Anna"); });
    // The options: a slider takes the value where it is released; the check box leaves full screen.
    Click(kMusicAt80);
    Await("music volume 0.8");
    Click(kSoundAt20);
    Await("sound volume 0.2");
    Click(kFullScreen);
    Await("full screen false");
    Check([] { EXPECT_EQ(Lua("GM:GetFullScreen()"), "false"); });
    Click(kPlay);
    Await("room entered by Anna");
    Click(kDoor);
    Await("the door is locked");
    // Under the mouse an object grows and the cursor is a hand; the object shrinks back once the
    // mouse leaves it, and away from everything the cursor is the arrow again.
    Move(kLamp);
    Move(kLamp);
    Check([this] {
        EXPECT_EQ(Lua("string.format('%.2f', play_field:GetObject('lamp'):GetScale())"), "1.10");
        EXPECT_EQ(Cursor(), "CursorActive");
    });
    Move(kBook);
    Move(kBook);
    Check([] {
        EXPECT_EQ(Lua("play_field:GetObject('lamp'):GetScale()"), "1");
        EXPECT_EQ(Lua("string.format('%.2f', play_field:GetObject('book'):GetScale())"), "1.10");
    });
    Move(kWall);
    Move(kWall);
    Check([this] { EXPECT_EQ(Cursor(), "CursorDefault"); });
    for (const auto& [item, spot] : {std::pair{"key", kKey}, {"lamp", kLamp}, {"book", kBook}}) {
        Click(spot);
        Await(std::string("took the ") + item);
    }
    Check([] {
        EXPECT_EQ(Lua("play_field:HasObject('key')"), "false");
        EXPECT_EQ(Lua("table.concat(GM:GetCurrentScreen():GetInventory():GetAssociatedLuaObject().items, ',')"),
                  "key,lamp,book");
    });
    Click(kDoor);
    Await("the door opens");
    Await("cutscene started");
    Check([] { EXPECT_EQ(Lua("GM:GetCurrentScreen():GetCutscene():GetAssociatedLuaObject().subtitle:GetText()"),
                         "Hello there, traveller."); });
    Await("video started");
    Await("cutscene over");
    Await("room solved");
    // The door has gone; the doorway stays, the night outside in it.
    Check([] {
        EXPECT_EQ(Lua("play_field:GetObject('door'):IsVisible()"), "false");
        EXPECT_TRUE(Drawn("doorway"));
    });
    Play();
    const std::string log = Log();
    EXPECT_NE(log.find("Sample game: goodbye"), std::string::npos) << log;
    for (const char* state : {"key", "lamp", "book", "visited", "solved"})
        EXPECT_NE(Profile().find(std::string("<GameState Key=\"") + state + "\" Value=\"yes\"/>"), std::string::npos)
            << state << "\n" << Profile();
    std::filesystem::rename(temp / "Log.txt", temp / "FirstLog.txt");

    // The next start: Anna is the current player, the menu offers to continue, and the room is
    // as she left it.
    Await("menu shown");
    Check([] {
        EXPECT_EQ(Lua("Game.Player().name"), "Anna");
        EXPECT_EQ(Lua("string.format('%.1f %.1f', GM:GetMusicVolume(), GM:GetSoundVolume())"), "0.8 0.2");
        EXPECT_EQ(Lua("GM:GetFullScreen()"), "false");
        EXPECT_EQ(Lua("Game.menu:GetAssociatedLuaObject().play:GetTitle()"), "Continue");
    });
    Click(kPlay);
    Await("room entered by Anna");
    Await("inventory: key, lamp, book");
    Check([] {
        EXPECT_EQ(Lua("play_field:HasObject('key') or play_field:HasObject('lamp') or play_field:HasObject('book')"),
                  "false");
        EXPECT_EQ(Lua("table.concat(GM:GetCurrentScreen():GetInventory():GetAssociatedLuaObject().items, ',')"),
                  "key,lamp,book");
        EXPECT_EQ(Lua("play_field:HasObject('door')"), "false") << "the door stays open";
        EXPECT_TRUE(Drawn("doorway"));
    });
    Play();
    for (const std::string& log : {testing::ReadFile(temp / "FirstLog.txt"), Log()}) {
        EXPECT_EQ(log.find("stale"), std::string::npos) << log;
        EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace OstrinEngine
