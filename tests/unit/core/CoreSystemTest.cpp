// The core's state table, main loop and window procedure, on the fake platform.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CoreTestFixture.h"
#include "core/OST_Impl.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using namespace platform;

// The core takes plain function pointers; these forward to per-test hooks.
std::function<bool()> g_frame, g_render, g_exit, g_focusLost, g_focusGain;
// FrameThunk calls its hook without checking it, so a test must set g_frame before System_Start.
// The render and focus thunks answer false when their hook is empty, and a frame hook that returns
// true ends the loop.
bool FrameThunk() { return g_frame(); }
bool RenderThunk() { return g_render ? g_render() : false; }
// ExitThunk is also unchecked, so each test sets g_exit before it hands ExitThunk over as
// OST_EXITFUNC.
bool ExitThunk() { return g_exit(); }
bool FocusLostThunk() { return g_focusLost ? g_focusLost() : false; }
bool FocusGainThunk() { return g_focusGain ? g_focusGain() : false; }

// The hooks are globals and capture a test's locals by reference, so SetUp and TearDown both empty
// them. Otherwise a hook could call into a finished test's stack.
class CoreTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_frame = g_render = g_exit = g_focusLost = g_focusGain = nullptr;
    }
    void TearDown() override {
        CoreFixture::TearDown();
        g_frame = g_render = g_exit = g_focusLost = g_focusGain = nullptr;
    }
    // Start leaves OST_EXITFUNC alone, so the tests that need the exit callback set it themselves.
    // The default of 400 fps gives a 2 ms fixed step.
    void Start(int fps = 400) {
        core->System_SetStateInt(OST_FPS, fps);
        core->System_SetStateBool(OST_WINDOWED, true);
        core->System_SetStateInt(OST_SCREENWIDTH, 1024);
        core->System_SetStateInt(OST_SCREENHEIGHT, 768);
        core->System_SetStateFunc(OST_FRAMEFUNC, FrameThunk);
        core->System_SetStateFunc(OST_RENDERFUNC, RenderThunk);
        core->System_SetStateFunc(OST_FOCUSLOSTFUNC, FocusLostThunk);
        core->System_SetStateFunc(OST_FOCUSGAINFUNC, FocusGainThunk);
        ASSERT_TRUE(core->System_Initiate());
    }
};

// These defaults hold before System_Initiate. The widescreen width of -1 and the power status of
// -2 change once the core starts.
TEST_F(CoreTest, StateDefaultsAndWhatEachGetterAnswers) {
    struct IntCase { ostIntState state; int expected; };
    for (IntCase c : {IntCase{OST_SCREENWIDTH, 800}, {OST_SCREENHEIGHT, 600}, {OST_SCREENBPP, 32},
                      {OST_SAMPLERATE, 44100}, {OST_FXVOLUME, 100}, {OST_FPS, 0}, {OST_POWERSTATUS, -2},
                      {OST_DISPLAYWIDTH, 800}, {OST_WIDEWIDTH, -1}, {OST_STENCILMODE, 0}})
        EXPECT_EQ(core->System_GetStateInt(c.state), c.expected) << c.state;
    EXPECT_TRUE(core->System_GetStateBool(OST_TEXTUREFILTER));
    EXPECT_TRUE(core->System_GetStateBool(OST_USESOUND));
    EXPECT_TRUE(core->System_GetStateBool(OST_HIDEMOUSE));
    EXPECT_FALSE(core->System_GetStateBool(OST_WINDOWED));
    // Adaptive delay and the ignored state 7 answer false whatever was set.
    core->System_SetStateBool(OST_ADAPTIVEDELAY, true);
    core->System_SetStateBool(OST_BOOLSTATE7, true);
    EXPECT_FALSE(core->System_GetStateBool(OST_ADAPTIVEDELAY));
    EXPECT_FALSE(core->System_GetStateBool(OST_BOOLSTATE7));
    // Only the frame, render, focus and exit callbacks are handed out.
    for (ostFuncState state : {OST_FRAMEFUNC, OST_RENDERFUNC, OST_FOCUSLOSTFUNC, OST_FOCUSGAINFUNC, OST_EXITFUNC,
                               OST_GFXRESTOREFUNC, OST_MODEQUERYFUNC, OST_SESSIONLOCKFUNC})
        core->System_SetStateFunc(state, FrameThunk);
    // The exit callback comes back as set, while the graphics-restore and mode-query callbacks
    // read null even though FrameThunk was stored for them.
    EXPECT_EQ(core->System_GetStateFunc(OST_EXITFUNC), &FrameThunk);
    EXPECT_EQ(core->System_GetStateFunc(OST_GFXRESTOREFUNC), nullptr);
    EXPECT_EQ(core->System_GetStateFunc(OST_MODEQUERYFUNC), nullptr);
    EXPECT_EQ(core->System_GetStateString(OST_INIFILE), nullptr);
    EXPECT_EQ(core->System_GetStateString(OST_LOGFILE), nullptr);
}

// The step is 1000 / fps in whole milliseconds. 400 gives 2 (2.5 truncated) and 60 gives 16. A
// limit of 0, -1 or 3000 gives no step at all, yet the stored fps still reads back as set.
TEST_F(CoreTest, FrameRateLimitGivesTheFixedStep) {
    struct Case { int fps; int step; };
    for (Case c : {Case{400, 2}, {60, 16}, {1000, 1}, {0, 0}, {-1, 0}, {3000, 0}}) {
        core->System_SetStateInt(OST_FPS, c.fps);
        EXPECT_EQ(core->GetFixedStep(), c.step) << c.fps;
        EXPECT_EQ(core->System_GetStateInt(OST_FPS), c.fps);
    }
}

TEST_F(CoreTest, SizesAreFixedOnceTheDeviceExistsAndStatesSetInAScene) {
    Start();
    core->System_SetStateInt(OST_SCREENWIDTH, 640);
    core->System_SetStateInt(OST_WIDEWIDTH, 1366);
    core->System_SetStateInt(OST_POWERSTATUS, 50);
    // The screen size is fixed once the device exists, so 640 is dropped and the width stays at
    // Start's 1024.
    EXPECT_EQ(core->System_GetStateInt(OST_SCREENWIDTH), 1024);
    // An unset widescreen width became the screen width when the presentation records were built.
    EXPECT_EQ(core->System_GetStateInt(OST_WIDEWIDTH), 1024);
    EXPECT_EQ(core->System_GetStateInt(OST_POWERSTATUS), -1);  // the fake runs on mains power

    // States set between Gfx_BeginScene and Gfx_EndScene are dropped. An fps of 100 would give a
    // 10 ms step, yet the step stays at 400's 2, and windowed stays true.
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->System_SetStateInt(OST_FPS, 100);
    core->System_SetStateBool(OST_WINDOWED, false);
    core->Gfx_EndScene();
    EXPECT_EQ(core->GetFixedStep(), 2);
    EXPECT_TRUE(core->System_GetStateBool(OST_WINDOWED));

    // A parent window is taken only before the window exists.
    int parent = 0;
    core->System_SetStateHwnd(OST_HWNDPARENT, &parent);
    EXPECT_EQ(core->System_GetStateHwnd(OST_HWNDPARENT), nullptr);
    EXPECT_EQ(core->System_GetStateHwnd(OST_HWND), fakes.window);
}

// Setting the log file opens it truncated, so the old content is gone and the state reads
// non-null.
TEST_F(CoreTest, LogFileStateCreatesTheFileOrStaysUnset) {
    const std::string file = temp / "core.log";
    testing::WriteFile(temp / "core.log", "old");
    core->System_SetStateString(OST_LOGFILE, file.c_str());
    ASSERT_NE(core->System_GetStateString(OST_LOGFILE), nullptr);
    EXPECT_EQ(testing::ReadFile(temp / "core.log"), "");  // truncated
    // A folder cannot be opened as a file: the state ends up unset.
    core->System_SetStateString(OST_LOGFILE, (temp.Path() + "/").c_str());
    EXPECT_EQ(core->System_GetStateString(OST_LOGFILE), nullptr);
}

// System_Start checks System_Initiate first and the frame function second. The second failure is
// also written to the log as an Info line.
TEST_F(CoreTest, StartWithoutInitiateOrFrameFunctionFails) {
    EXPECT_FALSE(core->System_Start());
    EXPECT_STREQ(core->System_GetErrorMessage(), "System_Start: System_Initiate wasn't called");
    ASSERT_TRUE(core->System_Initiate());
    EXPECT_FALSE(core->System_Start());
    EXPECT_STREQ(core->System_GetErrorMessage(), "System_Start: No frame function defined");
    EXPECT_NE(LogText().find("Info: System_Start: No frame function defined"), std::string::npos);
}

// The clock stands still unless the loop sleeps: a loop that waited for its step by reading the
// clock over and over would never get to the next frame.
TEST_F(CoreTest, FramesRunOnTheTwoMillisecondStepAndTheLoopWaitsAsleep) {
    // An auto-advance of 0 leaves the clock still unless the loop sleeps. At 400 fps, 50 frames of
    // 0.002 s each give 0.1 s in all.
    fakes.clock->SetAutoAdvance(0);
    Start(400);
    std::vector<float> deltas;
    int renders = 0;
    g_render = [&] { return ++renders, false; };
    g_frame = [&] {
        deltas.push_back(core->Timer_GetDelta());
        return deltas.size() == 50;
    };
    EXPECT_TRUE(core->System_Start());
    ASSERT_EQ(deltas.size(), 50u);
    for (float delta : deltas) EXPECT_FLOAT_EQ(delta, 0.002f);
    EXPECT_EQ(renders, 49);  // the frame that ends the loop is not drawn
    EXPECT_NEAR(core->Timer_GetTime(), 0.1f, 1e-4f);
    // All elapsed time came from sleeping, and none of it from whole-millisecond sleeps, so the
    // loop waits by another sleep call that lands on the step.
    EXPECT_EQ(fakes.clock->TotalSleptMilliseconds(), fakes.clock->CurrentMilliseconds());
    EXPECT_EQ(fakes.clock->SleepCount(), 0) << "no whole-millisecond sleeps that could overshoot the step";
    // Once the frame function ends the loop, the core no longer reports itself active.
    EXPECT_FALSE(core->System_IsActive());
}

// A 150 ms gap plus the 2 ms step is kept as 0.152 s. A 500 ms gap counts as one step: 0.002 s
// with a 400 fps limit, or 0.01 s without a limit. The 0.0015 tolerance leaves room for the loop's
// own clock reads.
TEST_F(CoreTest, LongGapsCountAsOneStep) {
    struct Case { int fps; uint32_t gap; float expected; };
    for (Case c : {Case{400, 500, 0.002f}, {0, 500, 0.01f}, {400, 150, 0.152f}}) {
        SCOPED_TRACE(c.fps);
        Start(c.fps);
        std::vector<float> deltas;
        g_frame = [&] {
            deltas.push_back(core->Timer_GetDelta());
            if (deltas.size() == 2) fakes.clock->Advance(c.gap);
            return deltas.size() == 3;
        };
        core->System_Start();
        ASSERT_EQ(deltas.size(), 3u);
        EXPECT_NEAR(deltas[2], c.expected, 0.0015f);
        // Shutting down lets the next case's Start run System_Initiate on a fresh core.
        core->System_Shutdown();
    }
}

// With a 10 ms step the loop has to wait before most frames. The sleep-until count shows it waited
// asleep, and no delta comes in under 0.010 s.
TEST_F(CoreTest, AFrameNeverStartsBeforeItsStep) {
    Start(100);  // a 10 ms step: more than 3 ms early most of the time
    int frames = 0;
    std::vector<float> deltas;
    g_frame = [&] {
        deltas.push_back(core->Timer_GetDelta());
        return ++frames == 5;
    };
    core->System_Start();
    EXPECT_GT(fakes.clock->SleepUntilCount(), 0);
    for (float delta : deltas) EXPECT_GE(delta, 0.010f);
}

// Each frame takes about 10 ms, so the rate settles near 100. Running past 1.2 s closes at least
// two half-second windows. The first reading is 0 because no window has closed yet.
TEST_F(CoreTest, FramesPerSecondAreMeasuredOverHalfSecondWindows) {
    Start(400);
    std::vector<float> fps;
    g_frame = [&] {
        fakes.clock->Advance(8);  // each frame takes about 10 ms with the loop's own reads
        fps.push_back(core->Timer_GetFPS());
        return core->Timer_GetTime() > 1.2f;
    };
    core->System_Start();
    EXPECT_FLOAT_EQ(fps.front(), 0.0f);
    EXPECT_NEAR(fps.back(), 100.0f, 5.0f);
    // It changes only at window boundaries, not every frame.
    int changes = 0;
    for (size_t i = 1; i < fps.size(); ++i) changes += fps[i] != fps[i - 1];
    EXPECT_LE(changes, 3);
}

// Frame 3 takes the focus away. The pump hook brings it back on its 40th call after focus is lost,
// and at least 38 sleeps show that the inactive loop sleeps between pumps. Each focus callback
// fires once.
TEST_F(CoreTest, AnInactiveWindowSleepsUnlessTheCoreMayNotSuspend) {
    Start(400);
    int frames = 0, pumps = 0, lost = 0, gained = 0;
    g_focusLost = [&] { return ++lost, false; };
    g_focusGain = [&] { return ++gained, false; };
    g_frame = [&] {
        if (++frames == 3) fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
        return frames == 6;
    };
    fakes.window->onPump = [&] {
        if (lost && ++pumps == 40) fakes.window->Inject(WM_ACTIVATE, 1);
    };
    core->System_Start();
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(gained, 1);
    EXPECT_GE(fakes.clock->SleepCount(), 38);

    // With don't-suspend on, frames go on while inactive.
    core->System_SetStateBool(OST_DONTSUSPEND, true);
    frames = 0;
    g_frame = [&] {
        if (++frames == 1) fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
        return frames == 5;
    };
    fakes.window->onPump = nullptr;
    const int sleeps = fakes.clock->SleepCount();
    core->System_Start();
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(fakes.clock->SleepCount(), sleeps);
}

// A close the exit callback took over ends the game from the next frame, also while the window
// has no focus and the loop would otherwise sleep until it has: a logout's SIGTERM arrives so.
TEST_F(CoreTest, AnExitTakenOverEndsTheLoopWithoutTheFocus) {
    // The exit callback only records that it was asked and returns false. The frame function ends
    // the loop once exitAsked is set.
    bool exitAsked = false;
    g_exit = [&] { return exitAsked = true, false; };
    core->System_SetStateFunc(OST_EXITFUNC, ExitThunk);
    Start(400);
    int frames = 0, pumps = 0, framesWhileInactive = 0;
    bool inactive = false;
    g_focusLost = [&] { return inactive = true, false; };
    g_frame = [&] {
        if (inactive) ++framesWhileInactive;
        if (++frames == 2) fakes.window->Inject(WM_ACTIVATE, WA_INACTIVE);
        return exitAsked;
    };
    fakes.window->onPump = [&] {
        // The close arrives on the 40th pump after focus is lost. The reactivation at 100000 pumps
        // lets a failing run end, and pumps staying below it shows that the close alone ended the
        // loop.
        if (inactive && ++pumps == 40) fakes.window->Inject(WM_SYSCOMMAND, SC_CLOSE);
        if (pumps > 100000) fakes.window->Inject(WM_ACTIVATE, 1);  // the old way out, for a failing run
    };
    ASSERT_TRUE(core->System_Start());
    EXPECT_TRUE(exitAsked);
    EXPECT_EQ(framesWhileInactive, 1) << "one frame, the one that ends the loop";
    EXPECT_LT(pumps, 100000);
}

// Thirty 30 ms frames drive the delay above 0. The later 1500 ms frames must keep it from going
// negative or growing without bound. Turning adaptive delay off reads back 0.
TEST_F(CoreTest, AdaptiveDelayFollowsSlowFramesAndSurvivesFramesOverASecond) {
    Start(400);
    core->System_SetStateBool(OST_ADAPTIVEDELAY, true);
    int frames = 0;
    std::vector<int> delays;
    g_frame = [&] {
        // Slow frames first, then frames longer than a second (where 1000 mod g is 1000).
        fakes.clock->Advance(frames < 40 ? 30 : 1500);
        delays.push_back(core->GetAdaptiveDelay());
        return ++frames == 60;
    };
    core->System_Start();
    ASSERT_EQ(frames, 60);
    EXPECT_GT(delays[39], 0);
    for (int delay : delays) EXPECT_GE(delay, 0);
    EXPECT_LT(delays.back(), 100000);
    core->System_SetStateBool(OST_ADAPTIVEDELAY, false);
    EXPECT_EQ(core->GetAdaptiveDelay(), 0);
}

// The close paths: the close command and Alt+F4 ask the exit callback; a refusal keeps the window.
TEST_F(CoreTest, CloseCommandAndAltF4AskTheExitCallback) {
    // An accepted Alt+F4 is asked again by the close command it turns into.
    struct Case { const char* name; uint32_t message; uintptr_t wParam; intptr_t lParam; int asksWhenAccepted; };
    // In each case the first run refuses the close, and the second accepts it. The close command
    // asks once, and Alt+F4 asks twice when accepted.
    const Case cases[] = {
        {"close command", WM_SYSCOMMAND, SC_CLOSE, 0, 1},
        {"Alt+F4", WM_SYSKEYDOWN, static_cast<uintptr_t>(VK_F4), MakeKeyParam(0x3E, false, true), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        core->System_SetStateFunc(OST_EXITFUNC, ExitThunk);
        int exits = 0, frames = 0;
        g_exit = [&] { return ++exits, false; };
        g_frame = [&] {
            if (++frames == 2) fakes.window->Inject(c.message, c.wParam, c.lParam);
            return frames == 10;
        };
        // A refused close asks once, leaves the window in place and lets frames reach 10.
        core->System_Start();
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(frames, 10);
        EXPECT_TRUE(fakes.window->Exists());

        // Accepted: the window is destroyed and the loop ends through the quit message.
        g_exit = [&] { return ++exits, true; };
        frames = 0;
        // Accepting destroys the window and ends the loop before frame 10. The exit count adds
        // this run's asks to the one from the refused run.
        core->System_Start();
        EXPECT_EQ(exits, 1 + c.asksWhenAccepted);
        EXPECT_FALSE(fakes.window->Exists());
        EXPECT_LT(frames, 10);
        // Shutdown and clearing OST_EXITFUNC leave the next case to start without the previous
        // case's exit callback.
        core->System_Shutdown();
        core->System_SetStateFunc(OST_EXITFUNC, nullptr);
    }
}

// A direct WM_CLOSE destroys the window without asking the exit callback.
TEST_F(CoreTest, APlainCloseMessageSkipsTheExitCallback) {
    Start();
    core->System_SetStateFunc(OST_EXITFUNC, ExitThunk);
    int exits = 0, frames = 0;
    g_exit = [&] { return ++exits, false; };
    g_frame = [&] {
        if (++frames == 2) fakes.window->Inject(WM_CLOSE);
        return frames == 10;
    };
    core->System_Start();
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(fakes.window->Exists());
}

TEST_F(CoreTest, AltKeysAreInputAndNeverOpenAMenu) {
    Start();
    bool sawDown = false;
    ostInputEvent event;
    int frames = 0;
    g_frame = [&] {
        if (++frames == 1) {
            // Alt is reported as held while the system-key messages arrive. Frame 2 then sees Alt,
            // X and F10 all down, and the first queued event is Alt's key-down carrying the Alt
            // flag.
            fakes.window->held = {VK_MENU};
            fakes.window->Inject(WM_SYSKEYDOWN, VK_MENU, MakeKeyParam(0x38, false, true));
            fakes.window->Inject(WM_SYSKEYDOWN, 'X', MakeKeyParam(0x2D, false, true));
            fakes.window->Inject(WM_SYSKEYDOWN, VK_F1 + 9, MakeKeyParam(0x44, false, false));  // F10
        } else if (frames == 2) {
            sawDown = core->Input_KeyDown('X') && core->Input_KeyDown(VK_MENU) && core->Input_KeyDown(VK_F1 + 9);
            EXPECT_TRUE(core->Input_GetEvent(&event));
        }
        return frames == 3;
    };
    core->System_Start();
    EXPECT_TRUE(sawDown);
    EXPECT_EQ(event.type, OSTINP_KEYDOWN);
    EXPECT_EQ(event.key, VK_MENU);
    EXPECT_EQ(event.flags & OSTINP_ALT, OSTINP_ALT);
    // The window still exists after Alt, Alt+X and F10, so none of them was taken as a menu or
    // close command.
    EXPECT_TRUE(fakes.window->Exists());
}

// Shutdown releases both the window and the graphics device. Its log lines must come after the
// start line and in this order.
TEST_F(CoreTest, ShutdownLogsAndDestroysTheWindow) {
    Start();
    core->System_Shutdown();
    EXPECT_FALSE(fakes.window->Exists());
    EXPECT_FALSE(fakes.gfx->Exists());
    const std::string log = LogText();
    const size_t start = log.find("Info: Start init graphic engine.");
    const size_t finishing = log.find("Info: Finishing starting.");
    const size_t complete = log.find("Info: Finishing complete.");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(finishing, std::string::npos);
    ASSERT_NE(complete, std::string::npos);
    EXPECT_LT(start, finishing);
    EXPECT_LT(finishing, complete);
}

// A client height of 768 plus the window frame does not fit a 740-high work area, so the core
// switches to full screen and windowed reads false.
TEST_F(CoreTest, WindowThatDoesNotFitTheWorkAreaStartsFullScreen) {
    fakes.display->workArea = Rect{0, 0, 1024, 740};
    Start();
    EXPECT_FALSE(core->System_GetStateBool(OST_WINDOWED));
    EXPECT_EQ(fakes.window->created.style, WindowStyle::FullScreen);
}

// The frame adds 6 across and 29 down, which gives 1030 x 797. Centring in 1920 x 1040 gives a
// left of 445 and a top of 121, halves rounded down.
TEST_F(CoreTest, WindowedPlacementIsCentredInTheWorkArea) {
    fakes.display->workArea = Rect{0, 0, 1920, 1040};
    Start();
    const Rect placement = fakes.window->created.placement;
    EXPECT_EQ(placement.Width(), 1024 + 6);
    EXPECT_EQ(placement.Height(), 768 + 6 + 23);
    EXPECT_EQ(placement.left, (1920 - 1030) / 2);
    EXPECT_EQ(placement.top, (1040 - 797) / 2);
}

// System_Initiate is called directly, so the failure is returned rather than asserted. One error
// box is shown, and the window is destroyed again.
TEST_F(CoreTest, AGraphicsFailureShowsItsBoxAndCleansUp) {
    fakes.gfx->failCreate = true;
    core->System_SetStateBool(OST_WINDOWED, true);
    EXPECT_FALSE(core->System_Initiate());
    ASSERT_EQ(fakes.os->messageBoxes.size(), 1u);
    EXPECT_EQ(fakes.os->messageBoxes[0].caption, "Error");
    EXPECT_EQ(fakes.os->messageBoxes[0].text, "Can't initialize graphic engine.\nThe game will be shutdown.");
    EXPECT_FALSE(fakes.window->Exists());
}

// Each snapshot takes the lowest unused three-digit number. With 000 and 002 present, the two
// shots go to 001 and 003, and the existing files are not touched.
TEST_F(CoreTest, SnapshotTakesTheFirstFreeNumber) {
    Start();  // the fixture's game folder is the temporary folder
    testing::WriteFile(temp / "shot000.bmp", "keep");
    testing::WriteFile(temp / "shot002.bmp", "keep");
    core->System_Snapshot();
    core->System_Snapshot();
    ASSERT_EQ(fakes.gfx->savedBackBuffers.size(), 2u);
    EXPECT_EQ(fakes.gfx->savedBackBuffers[0], temp / "shot001.bmp");
    EXPECT_EQ(fakes.gfx->savedBackBuffers[1], temp / "shot003.bmp");
    EXPECT_EQ(testing::ReadFile(temp / "shot000.bmp"), "keep");
    EXPECT_EQ(testing::ReadFile(temp / "shot002.bmp"), "keep");
}

}  // namespace
}  // namespace OstrinEngine
