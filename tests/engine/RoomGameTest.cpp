// The tutorial's room chapter (examples/room-game, docs/FIRST-GAME.md), played to its end
// in-process on the fake window with a player's clicks: the title with its check box, its
// composition and the start that leads to the hall, the locked door, the key and the lamp
// into the inventory, the door that opens with a glow, the garden beyond; then started again,
// where the saved flag keeps the door open and the inventory full.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "EngineRunFixture.h"
#include "GameAppFixture.h"
#include "PlayedSteps.h"
#include "platform/Platform.h"
#include "platform/WindowMessages.h"
#include "platform/fake/FakeServices.h"
#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

struct Spot {
    int x, y;
};
constexpr Spot kKey{680, 600}, kLamp{860, 450}, kDoor{200, 400}, kHints{412, 510}, kStart{512, 600};

class RoomGameTest : public testing::ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        std::filesystem::copy(OSTRIN_BUILD_DIR "/examples/room-game", temp.Path(), std::filesystem::copy_options::recursive);
        const std::string pack = OSTRIN_PACK_TOOL " " + temp / "Scripts" + " " + temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
    }

    void Click(Spot at) {
        Do([this, at] { fakes.window->Inject(WM_MOUSEMOVE, 0, At(at)); });
        Do([this, at] {
            fakes.window->held.insert(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONDOWN, 0, At(at));
        });
        Do([this, at] {
            fakes.window->held.erase(VK_LBUTTON);
            fakes.window->Inject(WM_LBUTTONUP, 0, At(at));
        });
    }
    void Await(const std::string& text) { steps.Await(text); }
    void Do(std::function<void()> action) { steps.Do(std::move(action)); }

    // Starts the game on fresh fakes and plays the steps; the game is closed as a window is once
    // they are done, or when a wait lasts too long. Answers whether the game's music played.
    bool Play() {
        fakes = platform::InstallFakes();
        fakes.os->moduleFileName = temp / "ostrin";
        fakes.display->SetDesktop(1280, 1024, {{1280, 1024, 32, 60}, {1024, 768, 32, 60}});
        fakes.clock->SetAutoAdvance(1);
        for (const char* sound : {"Data\\Sounds\\Click.wav", "Data\\Sounds\\PickUp.wav", "Data\\Music\\Theme.wav"})
            fakes.audio->AddFile(platform::Os().ResolvePath(sound), 2.0);
        auto owned = std::make_unique<testing::ProgramResourcesApp>(temp.Path() + "/");
        testing::ProgramResourcesApp& app = *owned;
        EXPECT_TRUE(app.Init()) << Log();
        app.onUpdate = [&](int frame) {
            steps.OnFrame(frame, [&] { return Log(); }, [&] { fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE); });
        };
        app.Run();
        owned.reset();
        const bool music = fakes.audio->CallCount("StreamCreate") > 0;
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        return music;
    }

    static intptr_t At(Spot at) { return static_cast<intptr_t>(at.x | (at.y << 16)); }

    testing::PlayedSteps steps{"Room game: "};
};

TEST_F(RoomGameTest, TakesTwoThingsOpensTheDoorWithTheKeyAndTheSavedFlagKeepsItOpen) {
    Await("started, the door is locked");
    Await("title shown");
    Await("the book is in place");
    Click(kHints);
    Await("hints on");
    Click(kStart);
    Await("title left");
    Await("hall entered, inventory: ");
    Click(kDoor);
    Await("the door is locked");
    Click(kKey);
    Await("took the key, inventory: key");
    Click(kLamp);
    Await("took the lamp, inventory: key, lamp");
    Click(kDoor);
    Await("the door opens");
    Click(kDoor);
    Await("garden entered, visit 1, inventory: key, lamp");
    Await("hall left");
    EXPECT_TRUE(Play()) << "the music was loaded and played";
    const std::string first = Log();
    testing::ExpectInOrder(first, {"Room game: title shown", "Room game: the book is in place", "Room game: hints on",
                                   "Room game: title left", "Room game: hall entered, inventory: ",
                                   "Room game: the door is locked", "Room game: took the key, inventory: key",
                                   "Room game: took the lamp, inventory: key, lamp", "Room game: a glow where the door was",
                                   "Room game: the door opens", "Room game: through the door",
                                   "Room game: garden entered, visit 1, inventory: key, lamp", "Room game: goodbye"});
    EXPECT_EQ(first.find("Error:"), std::string::npos) << first;
    EXPECT_EQ(first.find("Warning:"), std::string::npos) << first;

    // The next start: the door stands open, the things taken are in the inventory.
    Await("started, the door is open");
    Await("title shown");
    Click(kStart);
    Await("hall entered, inventory: key, lamp");
    Click(kDoor);
    Await("garden entered, visit 2, inventory: key, lamp");
    Play();
    EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

}  // namespace
}  // namespace OstrinEngine
