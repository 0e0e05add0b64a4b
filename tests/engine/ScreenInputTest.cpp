// The game on the fake window, its scripts packed by the pack builder: mouse and key messages
// reach controls, whose actions switch screens through the game manager; a recorder in the game
// writes every event it sees, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameAppFixture.h"
#include "core/OST.h"
#include "gui/GUIControl.h"
#include "platform/WindowMessages.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Packs the screens fixture scripts, then drives a counting app frame by frame from onUpdate:
// mouse and key messages injected into the fake window reach two controls placed relative to the
// engine's own mouse position, and the events file the game's Lua recorder writes is compared with
// the expected order at the end. Button keeps the fake window's held-key set in step with the
// injected button message.
class ScreenInputTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/screens " +
                                    temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Packs the point as a mouse message's lParam, x in the low 16 bits and y above them: At(200,
    // 150) is 200 | (150 << 16) = 9830600.
    static intptr_t At(int x, int y) { return static_cast<intptr_t>(x | (y << 16)); }
    void Button(bool down) {
        if (down)
            fakes.window->held.insert(VK_LBUTTON);
        else
            fakes.window->held.erase(VK_LBUTTON);
        // Every click lands at (200, 150), the point the mouse was moved to in frame 2, so the
        // press falls on the control built under the cursor.
        fakes.window->Inject(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, At(200, 150));
    }
    CGUIControl* Control(float x, float y) {
        // A 40 by 40 control at (x, y), handed to the entity manager's queue; the returned pointer
        // is kept only for the later state checks.
        auto* control = new CGUIControl;
        control->SetRect(0, 0, 40, 40);
        control->SetXY(x, y);
        CEntityManager::Enqueue(control);
        return control;
    }
};

TEST_F(ScreenInputTest, ClicksAndKeysReachControlsThatSwitchScreens) {
    testing::CountingApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    CScriptManager& host = CScriptManager::Instance();
    CGUIControl* open = nullptr;
    app.onUpdate = [&](int n) {
        switch (n) {
            case 2:
                fakes.window->Inject(WM_MOUSEMOVE, 0, At(200, 150));
                break;
            case 4: {
                // Where the engine sees the mouse, and one control far from it.
                float x = 0, y = 0;
                // Taking the position from the engine keeps the control under the cursor whatever
                // mapping the window applies between message coordinates and scene coordinates.
                app.GetOST()->Input_GetMousePos(&x, &y);
                open = Control(x, y);
                open->SetAction("Open", host.GetGlobal("game"), luabind::object(host.GetState(), "options"));
                // Placed 300 units away, so the Back action can only be reached through its Escape
                // key equivalent.
                CGUIControl* back = Control(x + 300, y + 300);
                back->SetAction("Back");
                back->SetKeyEquivalent(VK_ESCAPE);
                break;
            }
            case 6:
                Button(true);
                break;
            case 7:
                EXPECT_TRUE(open->IsMouseOver());
                EXPECT_TRUE(open->IsPressed());
                Button(false);  // the action runs in the next frame
                break;
            case 9:
                fakes.window->Inject(WM_KEYDOWN, VK_ESCAPE);
                break;
            case 10:
                // A key-up lParam: repeat count 1 with the previous-state and transition bits set.
                fakes.window->Inject(WM_KEYUP, VK_ESCAPE, 0xC0000001);
                break;
            case 14:
                host.DoString("Record('current', GM:GetCurrentScreen():GetName())");
                Button(true);
                break;
            case 16:
                // The button is still down here, so the release two frames later happens away from
                // the control.
                fakes.window->Inject(WM_MOUSEMOVE, 0, At(600, 500));
                break;
            case 18:
                Button(false);  // released away from the control: no action
                break;
            case 20:
                // The press is cleared even though the release missed the control.
                EXPECT_FALSE(open->IsPressed());
                host.DoString("Record('end')");
                fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
                break;
            default:
                break;
        }
    };
    app.Run();
    EXPECT_EQ(testing::ReadFile(temp / "events.txt"),
              "Open options\n"
              "current options\n"
              "Back options\n"
              "current menu\n"
              "end\n")
        << Log();
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

}  // namespace
}  // namespace OstrinEngine
