// The game on the fake window, its scripts packed by the pack builder and its sprites declared in
// a resource script: mouse and key messages drive a sprite button, and a recorder in the game
// writes its handlers', listener's and action's calls in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "core/OST.h"
#include "core/gfx/Sprite.h"
#include "gui/ButtonEntity.h"
#include "gui/ScreenListeners.h"
#include "platform/WindowMessages.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Resource script for one 40 by 40 texture strip holding three sprites side by side at x 0, 40 and
// 80, each with its hot spot at its centre.
const char kSprites[] =
    "Texture Buttons\n{\n filename = \"Data\\Pictures\\Buttons.png\"\n}\n"
    "Sprite Up\n{\n texture = Buttons\n rect = 0,0,40,40\n hotspot = 20,20\n}\n"
    "Sprite Over\n{\n texture = Buttons\n rect = 40,0,40,40\n hotspot = 20,20\n}\n"
    "Sprite Down\n{\n texture = Buttons\n rect = 80,0,40,40\n hotspot = 20,20\n}\n";

// Game that loads kSprites as its built-in resources and reports each frame's number to onUpdate
// before the engine's own update.
class ButtonApp final : public GameApp {
public:
    explicit ButtonApp(const std::string& saveFolder) {
        saveFolder_ = saveFolder;
        builtInResourceScript_ = kSprites;
        // sizeof counts the closing NUL, so subtracting 1 gives the script's text length.
        builtInResourceScriptLength_ = static_cast<int>(sizeof(kSprites) - 1);
    }
    bool Update(float dt) override {
        // The count is pre-incremented, so the first frame is 1; the test's switch keys its steps
        // on these numbers.
        if (onUpdate) onUpdate(++updates);
        return GameApp::Update(dt);
    }
    int updates = 0;
    std::function<void(int)> onUpdate;
};

// Tells the game's recorder what the button reports.
class RecordingListener final : public CButtonListener {
public:
    void OnButtonPress(const std::string& name) override { Record("press", name); }
    void OnButtonDepress(const std::string& name) override { Record("depress", name); }
    void OnButtonMouseEnter(const std::string& name) override { Record("hover", name); }
    void OnButtonMouseLeave(const std::string& name) override { Record("unhover", name); }

private:
    // Passes the event through the script's Record function, so listener calls land in events.txt
    // in order with the scripts' own lines.
    static void Record(const char* what, const std::string& name) {
        CScriptManager::Instance().CallFunction("Record", std::string(what), name);
    }
};

class ButtonInputTest : public testing::GameAppFixture {
protected:
    void SetUp() override {
        GameAppFixture::SetUp();
        // Packs the fixture scripts into Scripts.pak in the game folder; std::system returns 0
        // only if the tool succeeded.
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/buttons " +
                                    temp / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // 120 by 40, so the picture holds all three 40-wide sprite rectangles.
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Buttons.png", 120, 40, 0xFFFFFFFF));
    }
    // Mouse message lParam: x in the low 16 bits, y in the high ones; At(200, 150) gives 200 + 150
    // * 65536 = 9830600.
    static intptr_t At(int x, int y) { return static_cast<intptr_t>(x | (y << 16)); }
    void Move(int x, int y) {
        // Kept so that Button sends its press or release where the mouse last moved.
        mouse = At(x, y);
        fakes.window->Inject(WM_MOUSEMOVE, 0, mouse);
    }
    void Button(bool down) {
        // The held set is updated before the message, so a query of the button state made while
        // handling it agrees with the message.
        if (down)
            fakes.window->held.insert(VK_LBUTTON);
        else
            fakes.window->held.erase(VK_LBUTTON);
        fakes.window->Inject(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, mouse);
    }
    // Writes a "--" separator line; the text sits inside single quotes, so it must hold none.
    void Mark(const std::string& what) { CScriptManager::Instance().DoString("Record('--', '" + what + "')"); }
    intptr_t mouse = 0;
};

TEST_F(ButtonInputTest, HoverPressReleaseKeysAndCoverInOrder) {
    ButtonApp app(temp.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    CScriptManager& host = CScriptManager::Instance();
    RecordingListener listener;
    CButtonEntity* ok = nullptr;
    CGUIControl* cover = nullptr;
    float width = 0.0f, overWidth = 0.0f;
    // Inputs go in on alternate frames so the game handles each one before the next arrives.
    app.onUpdate = [&](int n) {
        switch (n) {
            case 2:
                Move(200, 150);
                break;
            case 4: {
                float x = 0, y = 0;
                app.GetOST()->Input_GetMousePos(&x, &y);
                // The button is made at the mouse position read back from the engine, so it starts
                // under the cursor.
                host.CallFunction("MakeButtons", static_cast<CButtonListener*>(&listener), x, y);
                break;
            }
            case 6:
                // The button joined the manager at the end of the frame that made it.
                ok = dynamic_cast<CButtonEntity*>(CEntityManager::Current()->FindEntityByName("ok"));
                break;
            case 7: {
                // An ASSERT failure returns only from this frame's callback; the game keeps
                // running to the close.
                ASSERT_NE(ok, nullptr);
                EXPECT_TRUE(ok->IsMouseOver());
                // Drawn: the over sprite, 20% larger about its hot spot.
                ASSERT_EQ(ok->GetCurrentSprite(), ok->GetSpriteOver());
                const ostMaskedQuad& quad = ok->GetCurrentSprite()->GetQuad();
                // v[0] and v[1] are the top edge's corners; 48 is 40 scaled by 1.2, checked after
                // Run.
                overWidth = quad.v[1].x - quad.v[0].x;
                EXPECT_FLOAT_EQ((quad.v[0].x + quad.v[1].x) * 0.5f, ok->GetScrX());
                EXPECT_FLOAT_EQ(quad.v[3].y - quad.v[0].y, 48.0f);
                Mark("press, leave, release outside");
                Button(true);
                break;
            }
            case 9:
                // Leaving while held gives leave and unhover; the later release outside gives
                // depress but no action.
                Move(600, 500);
                break;
            case 11: {
                const ostMaskedQuad& quad = ok->GetCurrentSprite()->GetQuad();
                EXPECT_EQ(ok->GetCurrentSprite(), ok->GetSpriteDown()) << "held down outside: the down sprite";
                // The down sprite is drawn at its own 40 width, checked after Run.
                width = quad.v[1].x - quad.v[0].x;
                Button(false);
                break;
            }
            case 13:
                Mark("back, press and release in one frame");
                Move(200, 150);
                break;
            case 15:
                // Down and up in one frame still give press, depress and then the action.
                Button(true);
                Button(false);
                break;
            case 17:
                Mark("key equivalent");
                // Return acts as the button's key equivalent: only "action" is recorded, with no
                // press or depress.
                fakes.window->Inject(WM_KEYDOWN, VK_RETURN);
                break;
            case 18:
                // Key-up lParam with a repeat count of 1 and the previous-state and transition
                // bits set.
                fakes.window->Inject(WM_KEYUP, VK_RETURN, 0xC0000001);
                break;
            case 20:
                Mark("pressed, then covered, released under the cover");
                Button(true);
                break;
            case 22: {
                float x = 0, y = 0;
                app.GetOST()->Input_GetMousePos(&x, &y);
                // A 100 by 100 control on layer 5 at the mouse; while it covers the held button
                // the log shows leave, unhover and, on release, depress with no action.
                cover = new CGUIControl;
                cover->SetRect(0, 0, 100, 100);
                cover->SetXY(x, y);
                cover->SetLayer(5);
                CEntityManager::Enqueue(cover);
                break;
            }
            case 25:
                Button(false);
                break;
            case 27:
                Mark("uncovered");
                // Once the cover is gone the button is hovered again: enter hooks, then hover.
                cover->Destroy();
                break;
            case 30:
                Mark("stop and go");
                // Stop then Go in one frame gives leave and unhover, then enter hooks and hover.
                host.DoString("ok:Stop()");
                host.DoString("ok:Go()");
                break;
            case 32:
                Mark("end");
                // Closing the window ends app.Run.
                fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
                break;
            default:
                break;
        }
    };
    app.Run();
    EXPECT_FLOAT_EQ(overWidth, 48.0f);
    EXPECT_FLOAT_EQ(width, 40.0f);
    // "enter hooks", "leave" and "action" come from the game's scripts; the other lines come from
    // the listener.
    EXPECT_EQ(testing::ReadFile(temp / "events.txt"),
              "enter hooks\n"
              "hover ok\n"
              "-- press, leave, release outside\n"
              "press ok\n"
              "leave\n"
              "unhover ok\n"
              "depress ok\n"
              "-- back, press and release in one frame\n"
              "enter hooks\n"
              "hover ok\n"
              "press ok\n"
              "depress ok\n"
              "action\n"
              "-- key equivalent\n"
              "action\n"
              "-- pressed, then covered, released under the cover\n"
              "press ok\n"
              "leave\n"
              "unhover ok\n"
              "depress ok\n"
              "-- uncovered\n"
              "enter hooks\n"
              "hover ok\n"
              "-- stop and go\n"
              "leave\n"
              "unhover ok\n"
              "enter hooks\n"
              "hover ok\n"
              "-- end\n")
        << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    size_t missing = 0;
    // Each search restarts one past the last hit, so every occurrence is counted; the log must
    // name NoSuchSprite exactly once.
    for (size_t at = log.find("NoSuchSprite"); at != std::string::npos; at = log.find("NoSuchSprite", at + 1))
        ++missing;
    EXPECT_EQ(missing, 1u) << log;
}

}  // namespace
}  // namespace OstrinEngine
