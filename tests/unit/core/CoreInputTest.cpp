// Input from injected window messages: the event queue, key states with their went-down and
// went-up bits, characters, the wheel, and the mouse in logical pixels of each layout.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "CoreTestFixture.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// Fixture on the shared core fixture. Its helpers drain the queued input events and post fake
// window messages. Messages posted in one frame's step are read in the next step that RunFrames
// runs.
class CoreInputTest : public testing::CoreFixture {
protected:
    // Calls Input_GetEvent until it returns false and keeps every event in queue order, so the
    // queue is empty afterwards. Tests also call it only to throw away events they do not want to
    // check.
    std::vector<ostInputEvent> Events() {
        std::vector<ostInputEvent> events;
        ostInputEvent event;
        while (core->Input_GetEvent(&event)) events.push_back(event);
        return events;
    }
    // Passes the message to the fake window, which delivers it to the core like a system message;
    // wParam and lParam are used as given.
    void Inject(uint32_t message, uintptr_t wParam, intptr_t lParam) { fakes.window->Inject(message, wParam, lParam); }
};

// Frame one queues a move, a press and release of A, and an auto-repeat press of B. Frame two
// reads the per-frame state, then sets Shift held and Caps Lock toggled for a plain press of B.
// Frame three reads that press.
TEST_F(CoreInputTest, AFramesKeysEventsAndCharacters) {
    ASSERT_TRUE(Start(true, false));
    std::vector<ostInputEvent> events;
    // repeatSeenAsDown starts true, so the later EXPECT_FALSE passes only if the read really
    // returned false.
    bool downA = false, upA = false, downB = false, repeatSeenAsDown = true;
    int key = 0, character = 0, nextCharacter = 0;
    std::vector<int> characters, nextCharacters;
    RunFrames({
        [&] {
            Inject(WM_MOUSEMOVE, 0, MakePointParam(40, 30));
            // The second argument of MakeKeyParam is true on the release and on the repeat, and
            // false on fresh presses; the first argument is kept per key.
            Inject(WM_KEYDOWN, 'A', MakeKeyParam(0x1E, false));
            Inject(WM_KEYUP, 'A', MakeKeyParam(0x1E, true));
            Inject(WM_KEYDOWN, 'B', MakeKeyParam(0x30, true));  // auto-repeat
        },
        [&] {
            downA = core->Input_KeyDown('A');
            upA = core->Input_KeyUp('A');
            repeatSeenAsDown = core->Input_KeyDown('B');
            // Input_GetKey and Input_GetChar give the frame's last press: B, lowercase because
            // neither Shift nor Caps Lock was set in that frame.
            key = core->Input_GetKey();
            character = core->Input_GetChar();
            characters = core->Input_GetChars();
            events = Events();
            // These apply to the press of B injected just below, whose character is read as 'B' in
            // the next frame.
            fakes.window->held = {VK_SHIFT};
            fakes.window->toggled = {VK_CAPITAL};
            Inject(WM_KEYDOWN, 'B', MakeKeyParam(0x30, false));
        },
        [&] {
            // In the third frame A's went-down bit is gone, because state is per frame; B's plain
            // press sets its bit.
            downB = core->Input_KeyDown('B');
            downA = core->Input_KeyDown('A');
            nextCharacter = core->Input_GetChar();
            nextCharacters = core->Input_GetChars();
        },
    });
    EXPECT_TRUE(upA);
    EXPECT_FALSE(repeatSeenAsDown);
    EXPECT_EQ(key, 'B');
    EXPECT_EQ(character, 'b');
    EXPECT_EQ(characters, (std::vector<int>{'a', 'b'})) << "every press of the frame, a repeat too";
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, OSTINP_MOUSEMOVE);
    EXPECT_EQ(events[1].type, OSTINP_KEYDOWN);
    EXPECT_EQ(events[1].key, 'A');
    EXPECT_EQ(events[1].chr, 'a');
    EXPECT_FLOAT_EQ(events[1].x, 40.0f);  // key events take the stored mouse position
    EXPECT_FLOAT_EQ(events[1].y, 30.0f);
    EXPECT_EQ(events[2].type, OSTINP_KEYUP);
    // The only flag is OSTINP_REPEAT because no modifier was held or toggled in the first frame.
    EXPECT_EQ(events[3].flags, OSTINP_REPEAT);
    // The next frame starts empty; its own press carries the keyboard's state.
    EXPECT_TRUE(downB);
    EXPECT_FALSE(downA);
    EXPECT_EQ(nextCharacter, 'B');
    EXPECT_EQ(nextCharacters, std::vector<int>{'B'});

    // The queue is already drained, so Input_GetEvent returns false. The value 77 shows it left
    // the output untouched.
    ostInputEvent untouched;
    untouched.key = 77;
    EXPECT_FALSE(core->Input_GetEvent(&untouched));
    EXPECT_EQ(untouched.key, 77);
}

// One key press with every modifier held and every lock toggled; all six flags must appear on the
// event.
TEST_F(CoreInputTest, KeyboardStateFlagsOnEveryEvent) {
    ASSERT_TRUE(Start(true, false));
    std::vector<ostInputEvent> events;
    RunFrames({
        [&] {
            fakes.window->held = {VK_SHIFT, VK_CONTROL, VK_MENU};
            fakes.window->toggled = {VK_CAPITAL, VK_SCROLL, VK_NUMLOCK};
            Inject(WM_KEYDOWN, 'X', MakeKeyParam(0x2D, false));
        },
        [&] { events = Events(); },
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].flags, OSTINP_SHIFT | OSTINP_CTRL | OSTINP_ALT | OSTINP_CAPSLOCK | OSTINP_SCROLLLOCK |
                                   OSTINP_NUMLOCK);
    // Input_GetKeyState follows the keyboard state that the fake window reports, not the messages.
    // X was pressed by message but is not in the held list, so it reads as up.
    EXPECT_TRUE(core->Input_GetKeyState(VK_SHIFT));
    EXPECT_FALSE(core->Input_GetKeyState('X'));
}

TEST_F(CoreInputTest, ButtonsCaptureTheMouseAndMovesAloneMoveIt) {
    ASSERT_TRUE(Start(true, false));
    std::vector<ostInputEvent> events;
    float x = 0, y = 0;
    bool over = false, leftDown = false, leftUp = false, rightDown = false, capturedAfterUp = true;
    RunFrames({
        [&] { Inject(WM_MOUSEMOVE, 0, MakePointParam(100, 200)); },
        [&] {
            // The cursor leaves the window before the press. The captured mouse still counts as
            // over the window.
            fakes.window->cursorOver = false;
            Inject(WM_LBUTTONDOWN, 0, MakePointParam(300, 300));
        },
        [&] {
            core->Input_GetMousePos(&x, &y);
            over = core->Input_IsMouseOver();  // captured, though outside
            leftDown = core->Input_KeyDown(VK_LBUTTON);
            // Drains the press event, so the next drain starts with the release.
            Events();
            Inject(WM_LBUTTONUP, 0, MakePointParam(310, 310));
        },
        [&] {
            leftUp = core->Input_KeyUp(VK_LBUTTON);
            // The fake window's capture flag is read after the release, which must have ended the
            // capture.
            capturedAfterUp = fakes.window->captured;
            events = Events();
            // A double click of the right button counts as a press of VK_RBUTTON, flagged as a
            // repeat.
            Inject(WM_RBUTTONDBLCLK, 0, MakePointParam(5, 5));
        },
        [&] {
            rightDown = core->Input_KeyDown(VK_RBUTTON);
            const std::vector<ostInputEvent> more = Events();
            events.insert(events.end(), more.begin(), more.end());
        },
    });
    EXPECT_FLOAT_EQ(x, 100.0f);  // a press does not move the stored position
    EXPECT_FLOAT_EQ(y, 200.0f);
    EXPECT_TRUE(over);
    EXPECT_TRUE(leftDown);
    EXPECT_TRUE(leftUp);
    EXPECT_TRUE(rightDown);
    EXPECT_FALSE(capturedAfterUp);
    ASSERT_EQ(events.size(), 2u);
    // The release puts the system cursor back where the game thinks the mouse is.
    EXPECT_EQ(events[0].type, OSTINP_MBUTTONUP);
    EXPECT_FLOAT_EQ(events[0].x, 100.0f);
    ASSERT_FALSE(fakes.window->cursorMoves.empty());
    // The cursor goes back to the stored (100, 200), not to the release point (310, 310).
    EXPECT_EQ(fakes.window->cursorMoves.back(), std::make_pair(100, 200));
    EXPECT_EQ(events[1].type, OSTINP_MBUTTONDOWN);
    EXPECT_EQ(events[1].key, VK_RBUTTON);
    EXPECT_EQ(events[1].flags & OSTINP_REPEAT, OSTINP_REPEAT);  // a double click
    EXPECT_FLOAT_EQ(events[1].x, 5.0f);
}

TEST_F(CoreInputTest, TheWheelSumsItsNotchesAndPlacesThemFromScreenCoordinates) {
    ASSERT_TRUE(Start(true, false));
    // Wheel messages carry screen coordinates. With the window at (500, 100), the point (550, 160)
    // becomes client (50, 60), and (551, 161) becomes (51, 61).
    fakes.window->windowX = 500;
    fakes.window->windowY = 100;
    int wheel = 0;
    std::vector<ostInputEvent> events;
    RunFrames({
        [&] {
            // One notch is 120 units: 120 gives 1, -240 gives -2, and the frame's sum is -1.
            Inject(WM_MOUSEWHEEL, MakeWheelParam(120), MakePointParam(550, 160));
            Inject(WM_MOUSEWHEEL, MakeWheelParam(-240), MakePointParam(551, 161));
        },
        [&] {
            wheel = core->Input_GetMouseWheel();
            events = Events();
        },
        [&] { EXPECT_EQ(core->Input_GetMouseWheel(), 0); },
    });
    EXPECT_EQ(wheel, -1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, OSTINP_MOUSEWHEEL);
    EXPECT_EQ(events[0].wheel, 1);
    EXPECT_EQ(events[0].key, 0);
    EXPECT_EQ(events[1].wheel, -2);
    EXPECT_FLOAT_EQ(events[0].x, 50.0f);
    EXPECT_FLOAT_EQ(events[1].y, 61.0f);
}

// Each case injects one client point and reads it back in logical pixels. In windowed widescreen,
// client 271 maps to 100, so the left margin is 171 and the left clamp is -171. In full-screen
// widescreen (scale 1.40625, margin 240), 420 maps to 128 and 90 maps to 64. 1919 gives 1679 /
// 1.40625 = 1193.95, kept as 1193.
TEST_F(CoreInputTest, MousePositionsAreLogicalPixelsOfTheLayout) {
    struct Case {
        const char* what;
        bool windowed, widescreen;
        int clientX, clientY;
        float x, y;
    };
    const Case cases[] = {
        {"windowed", true, false, 100, 50, 100.0f, 50.0f},
        {"windowed widescreen", true, true, 271, 50, 100.0f, 50.0f},
        {"windowed widescreen, left margin", true, true, 0, 0, -171.0f, 0.0f},
        {"windowed widescreen, clamped left", true, true, -200, 10, -171.0f, 10.0f},
        {"windowed widescreen, clamped right and down", true, true, 2000, 900, 1194.0f, 767.0f},
        {"windowed, clamped", true, false, -5, -5, 0.0f, 0.0f},
        {"full-screen widescreen", false, true, 420, 90, 128.0f, 64.0f},
        {"full-screen widescreen, right margin", false, true, 1919, 0, 1193.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Start(c.windowed, c.widescreen));
        float x = 0, y = 0;
        RunFrames({[&] { Inject(WM_MOUSEMOVE, 0, MakePointParam(c.clientX, c.clientY)); },
                   [&] { core->Input_GetMousePos(&x, &y); }});
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
        // TearDown and SetUp rebuild the fixture, so each case starts Start on a fresh core.
        TearDown();
        SetUp();
    }
}

TEST_F(CoreInputTest, SettingTheMouseMovesTheSystemCursorOnly) {
    ASSERT_TRUE(Start(false, true));  // 1920 x 1080: scale 1.40625, margin 240
    core->SetStoredMousePos(10, 10);
    // 128 * 1.40625 + 240 = 420, and 64.5 * 1.40625 = 90.7, sent as 90.
    core->Input_SetMousePos(128, 64.5f);
    ASSERT_FALSE(fakes.window->cursorMoves.empty());
    EXPECT_EQ(fakes.window->cursorMoves.back(), std::make_pair(420, 90));
    float x = 0, y = 0;
    core->Input_GetMousePos(&x, &y);
    EXPECT_FLOAT_EQ(x, 10.0f);  // until the move comes back as a message

    float gx = 420, gy = 90;
    // ScreenToGame and GameToScreen undo each other here: 420 goes to 128 and back to 420, and y
    // stays at 90.
    core->ScreenToGame(&gx, &gy);
    EXPECT_FLOAT_EQ(gx, 128.0f);
    core->GameToScreen(&gx, &gy);
    EXPECT_FLOAT_EQ(gx, 420.0f);
    EXPECT_FLOAT_EQ(gy, 90.0f);
}

TEST_F(CoreInputTest, AWindowShowingTheBackBufferScaledStillGivesLogicalPixels) {
    ASSERT_TRUE(Start(true, false));
    // With the client at twice the back buffer, client (200, 100) is logical (100, 50). Setting
    // (10, 20) moves the cursor to (20, 40).
    fakes.gfx->clientWidth = 2048;  // the back buffer shown at twice its size
    fakes.gfx->clientHeight = 1536;
    float x = 0, y = 0;
    RunFrames({[&] { Inject(WM_MOUSEMOVE, 0, MakePointParam(200, 100)); }, [&] { core->Input_GetMousePos(&x, &y); }});
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    core->Input_SetMousePos(10, 20);
    EXPECT_EQ(fakes.window->cursorMoves.back(), std::make_pair(20, 40));
}

TEST_F(CoreInputTest, KeyNames) {
    const std::pair<int, const char*> names[] = {
        {1, "Left Mouse Button"}, {8, "Backspace"}, {13, "Enter"}, {48, "0"}, {57, "9"},  {65, "A"},
        {90, "Z"},  {96, "NumPad 0"}, {105, "NumPad 9"}, {112, "F1"}, {123, "F12"}, {124, "?"},
        {186, "Semicolon"}, {222, "Apostrophe"}, {3, "?"}, {255, "?"}, {-1, "?"}, {1000, "?"},
    };
    // Codes with no name get "?", including 3, 124 and 255 inside the byte range, and -1 and 1000
    // outside it.
    for (const auto& [key, name] : names) EXPECT_STREQ(core->Input_GetKeyName(key), name) << key;
}

}  // namespace
}  // namespace OstrinEngine
