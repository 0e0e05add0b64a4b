// Presentation modes: the four records over a described desktop, the geometry of each layout,
// switching (and its failures), the frame-rate limit's interval and the Win+Tab handling.
#include <gtest/gtest.h>

#include <functional>

#include "CoreTestFixture.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// The core takes plain function pointers for its callbacks, so each thunk forwards to one of these
// std::function values, which a test fills with a lambda over its own locals.
std::function<bool()> g_frame, g_query, g_changed, g_restored;
bool FrameThunk() { return g_frame(); }
bool QueryThunk() { return g_query(); }
bool ChangedThunk() { return g_changed(); }
bool RestoredThunk() { return g_restored(); }

class CorePresentationTest : public testing::CoreFixture {
protected:
    void TearDown() override {
        // Cleared before the core goes down, so no callback left over from one test can call a
        // lambda whose captured locals are gone.
        g_frame = g_query = g_changed = g_restored = nullptr;
        CoreFixture::TearDown();
    }
    bool Windowed() { return core->System_GetStateBool(OST_WINDOWED); }
    bool Widescreen() { return core->System_GetStateBool(OST_WIDESCREEN); }
    // Tab pressed while a Windows key is held.
    void PressTabWith(int windowsKey) {
        // The fake window reports these keys as held while the Tab key-down message goes through
        // it.
        fakes.window->held = {windowsKey};
        fakes.window->Inject(WM_KEYDOWN, VK_TAB, MakeKeyParam(0x0F, false));
    }
};

TEST_F(CorePresentationTest, EachLayoutHasItsBackBufferScaleMarginsAndLimits) {
    struct Layout {
        const char* what;
        bool windowed, widescreen;
        int displayWidth, displayHeight;
        int width, height;
        float scale;
        int marginX, marginY, leftLimit, topLimit;
        const char* modeLine;
    };
    // The expected values follow a scale of the smaller of width / 1024 and height / 768, centred.
    // 1920 x 1080 gives min(1.875, 1.40625) = 1.40625 and a margin of (1920 - 1024 x 1.40625) / 2
    // = 240. 1280 x 1024 gives min(1.25, 1.333) = 1.25 and a vertical margin of (1024 - 768 x
    // 1.25) / 2 = 32. At scale 1, a 1366-wide screen gives (1366 - 1024) / 2 = 171.
    const Layout layouts[] = {
        {"windowed", true, false, 1920, 1080, 1024, 768, 1.0f, 0, 0, 0, 0, "Mode: 1024 x 768 x X8R8G8B8"},
        {"windowed widescreen", true, true, 1920, 1080, 1366, 768, 1.0f, 171, 0, -171, 0, "Mode: 1366 x 768 x X8R8G8B8"},
        {"full screen", false, false, 1920, 1080, 1024, 768, 1.0f, 0, 0, 0, 0, "Mode: 1024 x 768 x X8R8G8B8"},
        {"full-screen widescreen 1920 x 1080", false, true, 1920, 1080, 1920, 1080, 1.40625f, 240, 0, -240, 0,
         "Mode: 1920 x 1080 x X8R8G8B8"},
        {"full-screen widescreen 1280 x 1024", false, true, 1280, 1024, 1280, 1024, 1.25f, 0, 32, 0, 0,
         "Mode: 1280 x 1024 x X8R8G8B8"},
        // No mode of the display's size: the first mode at least as large as the widescreen screen.
        {"full-screen widescreen, no 1600 x 900 mode", false, true, 1600, 900, 1366, 768, 1.0f, 171, 0, -171, 0,
         "Mode: 1366 x 768 x X8R8G8B8"},
    };
    // Each row starts a fresh core: the TearDown and SetUp at the end of the loop run the
    // fixture's pair between rows, and the fixture still tears down once after the last row.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(Start(l.windowed, l.widescreen, l.displayWidth, l.displayHeight));
        EXPECT_EQ(Windowed(), l.windowed);
        EXPECT_EQ(Widescreen(), l.widescreen);
        EXPECT_EQ(core->PresentationWidth(), l.width);
        EXPECT_EQ(core->PresentationHeight(), l.height);
        EXPECT_FLOAT_EQ(core->Scale(), l.scale);
        EXPECT_EQ(core->MarginX(), l.marginX);
        EXPECT_EQ(core->MarginY(), l.marginY);
        // In these rows the limits are the negated horizontal margins, but the 1280 x 1024 row
        // keeps a top limit of 0 despite its vertical margin of 32.
        EXPECT_EQ(core->LeftVisibleLimit(), l.leftLimit);
        EXPECT_EQ(core->TopVisibleLimit(), l.topLimit);
        // The device was made with the current record, whose back buffer is the presentation.
        EXPECT_EQ(fakes.gfx->params.backBufferWidth, l.width);
        EXPECT_EQ(fakes.gfx->params.backBufferHeight, l.height);
        EXPECT_EQ(fakes.gfx->params.windowed, l.windowed);
        // Windowed records copy on present and full-screen records flip, as the fake saw when the
        // device was made.
        EXPECT_EQ(fakes.gfx->params.swapEffect, l.windowed ? SwapEffect::Copy : SwapEffect::Flip);
        EXPECT_TRUE(Logged(l.modeLine));
        TearDown();
        SetUp();
    }
}

TEST_F(CorePresentationTest, TheRecordsAndPlacementsOfOneDesktop) {
    // The full-screen widescreen record takes modes in list order. 1024 x 768 is narrower than
    // 1366, so 1600 x 1200 is the first that holds 1366 x 768.
    fakes.display->modes = {{1024, 768, 32, 60}, {1600, 1200, 32, 60}, {1920, 1080, 32, 60}};
    ASSERT_TRUE(Start(true, false, 1920, 1200));  // no 1920 x 1200 mode
    EXPECT_TRUE(Logged("Info: SetParametrs: "));
    // The logged parameters carry the described desktop's size, although no mode has it.
    EXPECT_TRUE(Logged(", 1920, 1200, 0."));
    const PresentParams& wide = core->PresentationRecord(false, true);
    EXPECT_EQ(wide.backBufferWidth, 1600);  // the first mode that holds 1366 x 768
    EXPECT_EQ(wide.backBufferHeight, 1200);
    // The full-screen placement ends at the chosen mode's size.
    EXPECT_EQ(core->WindowPlacement(false, true).right, 1600);
    EXPECT_EQ(core->WindowPlacement(false, true).bottom, 1200);
    EXPECT_EQ(core->PresentationRecord(false, false).backBufferFormat, PixelFormat::X8R8G8B8);
    EXPECT_EQ(core->PresentationRecord(true, true).backBufferWidth, 1366);
    // The windowed widescreen record presents immediately.
    EXPECT_EQ(core->PresentationRecord(true, true).presentInterval, PresentInterval::Immediate);
    // Both windowed placements are centred on the screen; the widescreen one is wider.
    const Rect normal = core->WindowPlacement(true, false), widened = core->WindowPlacement(true, true);
    // The placement adds 6 pixels of frame to the 1366-pixel client, making it 1372 wide. It is
    // centred at (1920 - 1372) / 2 = 274, and both windowed placements share their top.
    EXPECT_EQ(widened.Width(), 1366 + 6);
    EXPECT_EQ(widened.left, (1920 - 1372) / 2);
    EXPECT_EQ(widened.top, normal.top);
    // The window was created at the non-widescreen placement, the mode this start asked for.
    EXPECT_EQ(fakes.window->created.placement.left, normal.left);
}

TEST_F(CorePresentationTest, UnavailableFullScreenModesChangeTheStartingMode) {
    // No 1024 x 768 mode: full screen starts widescreen.
    fakes.display->modes = {{1920, 1080, 32, 60}};
    // Here 1024 x 768 has no mode, so the start moves to the full-screen widescreen record, whose
    // first mode holding 1366 x 768 is 1920 x 1080.
    ASSERT_TRUE(Start(false, false));
    EXPECT_FALSE(core->System_IsModeAvailable(false, false));
    EXPECT_TRUE(core->System_IsModeAvailable(false, true));
    EXPECT_TRUE(Widescreen());
    EXPECT_FALSE(Windowed());
    TearDown();
    SetUp();

    // No full-screen mode at all (16-bit modes do not count): windowed.
    fakes.display->modes = {{1024, 768, 16, 60}, {800, 600, 32, 60}};
    // The 16-bit 1024 x 768 mode is skipped and 800 x 600 is smaller than either screen, so even a
    // widescreen full-screen start falls back to a window.
    ASSERT_TRUE(Start(false, true));
    EXPECT_TRUE(Logged("Info: Can't find appropriate full screen video mode"));
    EXPECT_TRUE(Windowed());
    EXPECT_TRUE(core->System_IsModeAvailable(true, true));
    TearDown();
    SetUp();

    // A colour depth of 16 takes no 32-bit mode.
    core->System_SetStateInt(OST_SCREENBPP, 16);
    ASSERT_TRUE(Start(false, false));
    EXPECT_TRUE(Windowed());
    EXPECT_FALSE(core->System_IsModeAvailable(false, false));
    EXPECT_EQ(core->System_GetStateInt(OST_SCREENBPP), 32);  // the windowed record's format says so
    TearDown();
    SetUp();

    // An unknown desktop format ends a windowed start.
    fakes.gfx->desktopFormat = PixelFormat::Unknown;
    // The start returns false after showing exactly one message box.
    EXPECT_FALSE(Start(true, false));
    EXPECT_TRUE(Logged("Info: Can't determine desktop video mode"));
    EXPECT_EQ(fakes.os->messageBoxes.size(), 1u);
}

TEST_F(CorePresentationTest, SwitchingResetsTheDeviceWithTheNewRecordAndMovesTheWindow) {
    ASSERT_TRUE(Start(true, false));
    // The restore callback counts how often the core calls it after a reset.
    core->System_SetStateFunc(OST_GFXRESTOREFUNC, RestoredThunk);
    int restored = 0;
    g_restored = [&] { return ++restored, true; };

    core->System_SetStateBool(OST_WINDOWED, true);  // the current value: nothing at all
    EXPECT_TRUE(fakes.gfx->resets.empty());
    EXPECT_FALSE(Logged("Change to"));

    core->System_SetStateBool(OST_WINDOWED, false);
    EXPECT_FALSE(Windowed());
    // Exactly one reset, made with the full-screen record at 1024 x 768.
    ASSERT_EQ(fakes.gfx->resets.size(), 1u);
    EXPECT_FALSE(fakes.gfx->resets[0].windowed);
    EXPECT_EQ(fakes.gfx->resets[0].backBufferWidth, 1024);
    // The fake counted no reset refused for resources still alive at the time.
    EXPECT_EQ(fakes.gfx->refusedResetsWithLiveResources, 0);
    EXPECT_EQ(fakes.window->style, WindowStyle::FullScreen);
    EXPECT_EQ(restored, 1);
    const std::string log = LogText();
    const size_t change = log.find("Info: Change to fullscreen mode.");
    ASSERT_NE(change, std::string::npos);
    // The success line is searched for only after the change line, so their order is checked too.
    EXPECT_NE(log.find("Info: Mode change was successful.", change), std::string::npos);

    // Widescreen in full screen takes the 1920 x 1080 record, scaled by 1080 / 768 = 1.40625.
    core->System_SetStateBool(OST_WIDESCREEN, true);
    EXPECT_EQ(fakes.gfx->resets.back().backBufferWidth, 1920);
    EXPECT_FLOAT_EQ(core->Scale(), 1.40625f);
    EXPECT_TRUE(Logged("Info: Change to widescreen mode."));
    // Back in a window, widescreen stays on: the window takes the widescreen placement's width.
    core->System_SetStateBool(OST_WINDOWED, true);
    EXPECT_EQ(fakes.gfx->resets.back().backBufferWidth, 1366);
    EXPECT_EQ(fakes.window->placement.Width(), core->WindowPlacement(true, true).Width());
    EXPECT_EQ(fakes.window->style, WindowStyle::Windowed);
    EXPECT_TRUE(Logged("Info: Change to windowed mode."));

    // Drawing goes on in the new mode.
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
}

// The core switches what it is asked to, one log line a switch, and always has its windowed
// records: keeping a window within the desktop is the application's rule, not the core's.
TEST_F(CorePresentationTest, TheCoreSwitchesAsAskedWithOneLineASwitchWhateverTheDesktop) {
    // 1280 x 1024: the widescreen window (1366 plus its frame) is wider than the desktop.
    fakes.display->SetDesktop(1280, 1024);
    // Full-screen widescreen on a 1280 x 1024 desktop: both windowed records stay available,
    // though the widescreen window is wider than the screen.
    ASSERT_TRUE(Start(false, true, 1280, 1024));
    ASSERT_TRUE(Widescreen());
    EXPECT_TRUE(core->System_IsModeAvailable(true, true));
    EXPECT_TRUE(core->System_IsModeAvailable(true, false));

    // Leaving full screen in widescreen opens the windowed widescreen record, in one reset.
    const size_t resets = fakes.gfx->resets.size();
    core->System_SetStateBool(OST_WINDOWED, true);
    EXPECT_TRUE(Windowed());
    EXPECT_TRUE(Widescreen());
    ASSERT_EQ(fakes.gfx->resets.size(), resets + 1);
    EXPECT_EQ(fakes.gfx->resets.back().backBufferWidth, 1366);
    EXPECT_EQ(LogCount("Change to windowed mode."), 1u);
    EXPECT_EQ(LogCount("non-widescreen"), 0u) << "one line a switch";

    // Widescreen off and on again in the window: a switch each, each its own line.
    core->System_SetStateBool(OST_WIDESCREEN, false);
    EXPECT_FALSE(Widescreen());
    EXPECT_EQ(fakes.gfx->resets.back().backBufferWidth, 1024);
    core->System_SetStateBool(OST_WIDESCREEN, true);
    EXPECT_TRUE(Widescreen());
    // Two more resets, one per switch, make three since the count was taken.
    EXPECT_EQ(fakes.gfx->resets.size(), resets + 3);
    EXPECT_EQ(LogCount("Change to non-widescreen mode."), 1u);
    EXPECT_EQ(LogCount("Change to widescreen mode."), 1u);
    // One success line for each of the three switches.
    EXPECT_EQ(LogCount("Mode change was successful."), 3u);
}

TEST_F(CorePresentationTest, AModeTheDeviceRejectsIsRevertedAndMarkedUnavailable) {
    ASSERT_TRUE(Start(true, false));
    // Only the next reset fails, which is the full-screen one, so the reset back to a window
    // succeeds.
    fakes.gfx->failResets = 1;
    core->System_SetStateBool(OST_WINDOWED, false);
    EXPECT_TRUE(Windowed());
    EXPECT_TRUE(Logged("Info: D3DDevice Reset - Width 1024, Height 768, Windowed 0"));
    EXPECT_EQ(LogCount("Failed to change mode. Revert"), 1u);
    // The rejected record is marked unavailable, and that stops the same request below.
    EXPECT_FALSE(core->System_IsModeAvailable(false, false));
    EXPECT_EQ(LogCount("Mode change was successful."), 1u);  // the way back
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();

    // Now unavailable: the same request changes nothing.
    const size_t resets = fakes.gfx->resets.size();
    core->System_SetStateBool(OST_WINDOWED, false);
    EXPECT_EQ(fakes.gfx->resets.size(), resets);
}

TEST_F(CorePresentationTest, AFailedRevertIsNotRevertedAgain) {
    ASSERT_TRUE(Start(true, false));
    // Every reset works, but the device states cannot be made again.
    fakes.gfx->failVertexBuffer = true;
    core->System_SetStateBool(OST_WINDOWED, false);
    // The switch and its revert both fail when the device states are made again. Each logs its own
    // failure, and the failed revert starts no third reset.
    EXPECT_EQ(LogCount("Failed to change mode. Revert"), 2u);
    EXPECT_EQ(LogCount("Init Lost - Width 1024, Height 768, Windowed"), 2u);
    EXPECT_TRUE(Windowed());
    // Two resets: the switch and its one revert.
    EXPECT_EQ(fakes.gfx->resets.size(), 2u);
}

TEST_F(CorePresentationTest, ALostDeviceDuringASwitchIsRestoredLater) {
    ASSERT_TRUE(Start(true, false));
    // With the device reporting itself lost, the failed reset is logged as a lost device, not
    // reverted, and the full-screen mode is kept.
    fakes.gfx->cooperativeLevel = DeviceState::Lost;
    fakes.gfx->failResets = 1;
    core->System_SetStateBool(OST_WINDOWED, false);
    EXPECT_TRUE(Logged("Info: Device lost - Width 1024, Height 768, Windowed 0"));
    EXPECT_FALSE(Windowed());
    // No scene can begin while the device is lost.
    EXPECT_FALSE(core->Gfx_BeginScene());
    fakes.gfx->cooperativeLevel = DeviceState::NeedsReset;
    // Once the device asks for a reset, the next scene resets it with the full-screen record, as
    // the fake's parameters show.
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
    EXPECT_FALSE(fakes.gfx->params.windowed);
}

TEST_F(CorePresentationTest, TheFrameRateLimitChoosesThePresentationInterval) {
    ASSERT_TRUE(Start(true, false));
    // A negative limit crosses below zero, which resets the device with the default interval; the
    // full-screen record gets an interval of one.
    core->System_SetStateInt(OST_FPS, -1);
    ASSERT_EQ(fakes.gfx->resets.size(), 1u);
    EXPECT_EQ(fakes.gfx->resets[0].presentInterval, PresentInterval::Default);
    EXPECT_EQ(core->PresentationRecord(false, false).presentInterval, PresentInterval::One);
    core->System_SetStateInt(OST_FPS, -1);
    core->System_SetStateInt(OST_FPS, -5);  // still not below: no crossing
    EXPECT_EQ(fakes.gfx->resets.size(), 1u);
    // Back to a non-negative limit: one more reset, with immediate presentation in the reset and
    // in the full-screen records.
    core->System_SetStateInt(OST_FPS, 60);
    ASSERT_EQ(fakes.gfx->resets.size(), 2u);
    EXPECT_EQ(fakes.gfx->resets[1].presentInterval, PresentInterval::Immediate);
    EXPECT_EQ(core->PresentationRecord(false, true).presentInterval, PresentInterval::Immediate);
    // Going from 60 to 100 stays on the same side of zero, so there is no reset.
    core->System_SetStateInt(OST_FPS, 100);
    EXPECT_EQ(fakes.gfx->resets.size(), 2u);
}

TEST_F(CorePresentationTest, ToggleAsksTheQueryAndAlwaysTellsTheChange) {
    fakes.display->modes = {{800, 600, 32, 60}};  // windowed only
    ASSERT_TRUE(Start(true, false));
    core->System_SetStateFunc(OST_MODEQUERYFUNC, QueryThunk);
    core->System_SetStateFunc(OST_MODECHANGEDFUNC, ChangedThunk);
    bool allowed = false;
    int changes = 0;
    g_query = [&] { return allowed; };
    g_changed = [&] { return ++changes, true; };
    // The query refuses, so the toggle returns false and the change callback is never called.
    EXPECT_FALSE(core->System_ToggleWindowed());
    EXPECT_EQ(changes, 0);
    allowed = true;
    EXPECT_TRUE(core->System_ToggleWindowed());  // full screen is unavailable: told all the same
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Windowed());
}

TEST_F(CorePresentationTest, WinTabInFullScreenGoesWindowedAndComesBackAfterActivation) {
    ASSERT_TRUE(Start(false, false));
    core->System_SetStateFunc(OST_FRAMEFUNC, FrameThunk);
    int frame = 0;
    bool tabSeen = false, windowedAfterTab = false;
    float returnAt = 0.0f;
    // Frame 1 presses Win+Tab. Frame 2 records what followed, then lets the window lose and regain
    // activation, and expects the return to full screen one second after that.
    g_frame = [&] {
        ++frame;
        if (frame == 1) {
            PressTabWith(VK_LWIN);
        } else if (frame == 2) {
            tabSeen = core->Input_KeyDown(VK_TAB);
            windowedAfterTab = Windowed();
            fakes.window->held.clear();
            // The desktop's switcher took the focus and gave it back.
            fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
            fakes.window->Inject(WM_ACTIVATE, 1);
            returnAt = core->Timer_GetTime() + 1.0f;
        }
        // The loop ends on the first frame after the second one that finds full screen restored.
        return frame > 2 && !Windowed();
    };
    core->System_Start();
    EXPECT_FALSE(tabSeen);  // the hook took the key
    EXPECT_TRUE(windowedAfterTab);
    EXPECT_FALSE(Windowed());
    // The loop ended between 0.01 s before and 0.1 s after the second that followed reactivation.
    EXPECT_GE(core->Timer_GetTime(), returnAt - 0.01f);
    EXPECT_LT(core->Timer_GetTime(), returnAt + 0.1f);

    // Windowed, Win+Tab is an ordinary key.
    core->System_SetStateBool(OST_WINDOWED, true);
    frame = 0;
    // This loop runs two frames: the key is pressed in the first and read in the second.
    g_frame = [&] {
        ++frame;
        if (frame == 1) {
            PressTabWith(VK_RWIN);
        } else {
            tabSeen = core->Input_KeyDown(VK_TAB);
        }
        return frame == 2;
    };
    core->System_Start();
    EXPECT_TRUE(tabSeen);
    EXPECT_TRUE(Windowed());
}

TEST_F(CorePresentationTest, LeavingAgainBeforeTheReturnMinimisesTheWindow) {
    ASSERT_TRUE(Start(false, false));
    core->System_SetStateFunc(OST_FRAMEFUNC, FrameThunk);
    int frame = 0;
    g_frame = [&] {
        ++frame;
        if (frame == 1) {
            PressTabWith(VK_LWIN);
        } else if (frame == 2) {
            // Activated, deactivated and activated again before the return to full screen: the
            // window is minimised once and stays windowed.
            fakes.window->held.clear();
            fakes.window->Inject(WM_ACTIVATE, 1);
            fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
            fakes.window->Inject(WM_ACTIVATE, 1);
        }
        return frame == 3;
    };
    core->System_SetStateBool(OST_DONTSUSPEND, true);
    core->System_Start();
    EXPECT_EQ(fakes.window->minimizeCount, 1);
    EXPECT_TRUE(Windowed());
}

TEST_F(CorePresentationTest, AChildWindowsBackBufferFollowsItsSize) {
    int parent = 0;
    // With a parent handle set, the core starts windowed as a child window, although full screen
    // was asked for.
    core->System_SetStateHwnd(OST_HWNDPARENT, &parent);
    ASSERT_TRUE(Start(false, false));
    EXPECT_TRUE(Windowed());
    EXPECT_EQ(fakes.window->created.style, WindowStyle::Child);
    // Resizing the child to 800 x 600 changes the screen width state and resets the back buffer to
    // the new size.
    fakes.window->SendMessage(WM_SIZE, SIZE_RESTORED, MakePointParam(800, 600));
    EXPECT_EQ(core->System_GetStateInt(OST_SCREENWIDTH), 800);
    ASSERT_FALSE(fakes.gfx->resets.empty());
    EXPECT_EQ(fakes.gfx->resets.back().backBufferWidth, 800);
    EXPECT_EQ(fakes.gfx->resets.back().backBufferHeight, 600);
}

}  // namespace
}  // namespace OstrinEngine
