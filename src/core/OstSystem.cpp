// The core object's life, its state table, start-up, main loop and shutdown.
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "core/OST_Impl.h"
#include "core/res/ValueHolder.h"
#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {
// The one core instance that every ostCreate call shares; it stays null until the first Create and
// is reset to null once the last reference is released.
OST_Impl* g_core = nullptr;
// Counts outstanding Create calls. Release tears the core down only when this count reaches zero,
// so paired Create and Release calls from several places keep one instance alive between them.
CRefCounter g_coreReferences;
// Limits in characters. Buffers sized from these add one byte for the terminating null, so
// vsnprintf cuts a longer log line at 255 characters instead of failing.
constexpr size_t kMaxLogText = 255;
constexpr size_t kMaxErrorText = 255;
constexpr size_t kMaxTitle = 255;
}  // namespace

OST* ostCreate() { return OST_Impl::Create(); }

OST_Impl* OST_Impl::Create() {
    // The first call builds the instance. Later calls return the same object and only add a
    // reference.
    if (!g_core) g_core = new OST_Impl();
    g_coreReferences.AddRef();
    return g_core;
}

OST_Impl::OST_Impl() {
    appFolder_ = platform::Os().ApplicationFolder();
}

OST_Impl::~OST_Impl() {
    CloseSearch();
    Resource_RemoveAllPacks();
}

void OST_Impl::Release() {
    // While other references remain, nothing is torn down.
    if (g_coreReferences.Release() > 0) return;
    // A window only exists after a successful System_Initiate, so a core that never started skips
    // the shutdown sequence.
    if (window_) System_Shutdown();
    Resource_RemoveAllPacks();
    delete this;
    // Reset after the delete so that a later Create builds a fresh instance instead of returning
    // the freed one.
    g_core = nullptr;
}

void OST_Impl::System_Log(const char* format, ...) {
    char text[kMaxLogText + 1];
    va_list args;
    va_start(args, format);
    // Formats at most 255 characters; longer output is truncated, not overflowed.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CLog::Instance().Info(text);
}

void OST_Impl::PostError(const std::string& text) {
    // Passed through "%s" so that percent signs in the text are printed as they are, not read as
    // format directives. The log gets the full text, but errorText_ keeps only the first 255
    // characters.
    System_Log("%s", text.c_str());
    errorText_ = text.substr(0, kMaxErrorText);
}

// A null target returns false without asking the OS.
bool OST_Impl::System_Launch(const char* target) { return target && platform::Os().Open(target); }

// --- State table -------------------------------------------------------------------------

void OST_Impl::System_SetStateBool(ostBoolState state, bool value) {
    // Before the device exists, display settings are only stored and take effect at
    // initialisation. Once it exists, they are applied at once.
    const bool deviceExists = platform::Gfx().Exists();
    switch (state) {
    case OST_WINDOWED:
        // Windowed mode cannot change while vertices are locked, or for a child of a parent
        // window, which is always windowed.
        if (lockedVertices_ || parentWindow_) return;
        if (!deviceExists)
            windowed_ = value;
        else if (value != windowed_)
            SwitchMode(false, value);
        break;
    case OST_WIDESCREEN:
        if (!deviceExists)
            widescreen_ = value;
        else if (value != widescreen_)
            SwitchMode(true, value);
        break;
    case OST_ZBUFFER:
        zBuffer_ = value;
        if (deviceExists) {
            // Queued primitives keep the state they were queued under.
            FlushBatch(false);
            platform::Gfx().SetRenderState(platform::RenderState::ZEnable, value ? 1 : 0);
        }
        break;
    case OST_TEXTUREFILTER:
        textureFilter_ = value;
        if (deviceExists) {
            FlushBatch(false);
            ApplyTextureFilter();
        }
        break;
    case OST_TEXTURECLAMP:
        textureClamp_ = value;
        if (deviceExists) {
            FlushBatch(false);
            ApplyTextureClamp();
        }
        break;
    case OST_STENCIL:
        stencilEnabled_ = value;
        if (deviceExists) {
            FlushBatch(false);
            platform::Gfx().SetRenderState(platform::RenderState::StencilEnable, value ? 1 : 0);
        }
        break;
    case OST_USESOUND:
        useSound_ = value;
        // Sound starts or stops here only once a window exists. Before that, System_Initiate
        // starts it.
        if (window_) value ? SoundStart() : SoundStop();
        break;
    case OST_DONTSUSPEND: dontSuspend_ = value; break;
    case OST_HIDEMOUSE:
        hideMouse_ = value;
        ShowCursorState();
        break;
    case OST_ADAPTIVEDELAY:
        adaptiveDelayOn_ = value;
        // Switching off also drops any accumulated delay, so the main loop's step falls back to
        // fixedStep_ alone.
        if (!value) adaptiveDelay_ = 0;
        break;
    case OST_BOOLSTATE7: break;
    }
}

void OST_Impl::System_SetStateFunc(ostFuncState state, ostCallback value) {
    switch (state) {
    case OST_FRAMEFUNC: frameFunc_ = value; break;
    case OST_RENDERFUNC: renderFunc_ = value; break;
    case OST_FOCUSLOSTFUNC: focusLostFunc_ = value; break;
    case OST_FOCUSGAINFUNC: focusGainFunc_ = value; break;
    case OST_GFXRESTOREFUNC: gfxRestoreFunc_ = value; break;
    case OST_EXITFUNC: exitFunc_ = value; break;
    case OST_MODECHANGEDFUNC: modeChangedFunc_ = value; break;
    case OST_MODEQUERYFUNC: modeQueryFunc_ = value; break;
    case OST_SESSIONLOCKFUNC: sessionLockFunc_ = value; break;
    case OST_SESSIONUNLOCKFUNC: sessionUnlockFunc_ = value; break;
    }
}

void OST_Impl::System_SetStateHwnd(ostHwndState state, ostWindowHandle value) {
    // A parent can only be set before the window is created. Afterwards the call is ignored.
    if (state == OST_HWNDPARENT && !window_) parentWindow_ = value;
}

void OST_Impl::System_SetStateInt(ostIntState state, int value) {
    const bool deviceExists = platform::Gfx().Exists();
    switch (state) {
    // Sizes and depth are fixed once the device exists; later calls are silently ignored.
    case OST_SCREENWIDTH: if (!deviceExists) screenWidth_ = value; break;
    case OST_SCREENHEIGHT: if (!deviceExists) screenHeight_ = value; break;
    case OST_SCREENBPP: if (!deviceExists) screenBpp_ = value; break;
    case OST_DISPLAYWIDTH: if (!deviceExists) displayWidth_ = value; break;
    case OST_DISPLAYHEIGHT: if (!deviceExists) displayHeight_ = value; break;
    case OST_WIDEWIDTH: if (!deviceExists) wideWidth_ = value; break;
    case OST_WIDEHEIGHT: if (!deviceExists) wideHeight_ = value; break;
    // The sample rate can only change before sound is loaded.
    case OST_SAMPLERATE: if (!soundLoaded_) sampleRate_ = value; break;
    // The assignment stores the new volume, then the same value is applied to its channel group.
    case OST_FXVOLUME: ApplySoundVolume(platform::ChannelGroup::Samples, fxVolume_ = value); break;
    case OST_MUSVOLUME: ApplySoundVolume(platform::ChannelGroup::Modules, musicVolume_ = value); break;
    case OST_STREAMVOLUME: ApplySoundVolume(platform::ChannelGroup::Streams, streamVolume_ = value); break;
    case OST_FPS: {
        if (lockedVertices_) return;
        // A negative limit means vertical sync.
        const bool wasVerticalSync = frameRateLimit_ < 0;
        frameRateLimit_ = value;
        // The step in whole milliseconds, for example 60 gives 1000 / 60 = 16. Zero or a negative
        // value leaves no fixed step, so frames run as often as the loop allows.
        fixedStep_ = value > 0 ? 1000 / value : 0;
        // The presentation interval only changes when the limit crosses between vertical sync and
        // not. For example, going from 60 to 30 touches nothing on the device, but going from -1
        // to 60 resets it.
        if (deviceExists && wasVerticalSync != (value < 0)) {
            ApplyPresentationInterval();
            RestoreGraphics();
        }
        break;
    }
    case OST_POWERSTATUS: break;  // read only
    case OST_STENCILMODE:
        // The stencil mode is not stored without a device; an unchanged mode costs no flush.
        if (deviceExists && value != stencilMode_) {
            FlushBatch(false);
            ApplyStencilMode(value);
        }
        break;
    }
}

void OST_Impl::System_SetStateString(ostStringState state, const char* value) {
    switch (state) {
    case OST_ICON:
        iconName_ = value ? value : "";
        if (window_) window_->SetIcon(iconName_);
        break;
    case OST_TITLE: {
        // Narrow titles are taken as UTF-8 ASCII; the application sets the UTF-16 form.
        std::u16string title;
        // Each byte becomes one UTF-16 unit of the same value. A null value gives an empty title.
        for (const char* c = value; c && *c; ++c) title.push_back(static_cast<unsigned char>(*c));
        System_SetStateTitle(title);
        break;
    }
    case OST_INIFILE:
        iniFile_ = value ? Resource_MakePath(value) : std::string();
        break;
    case OST_LOGFILE: {
        logFile_ = value ? Resource_MakePath(value) : std::string();
        if (logFile_.empty()) break;
        // Opening with "w" tests that the file can be written and truncates it. If it cannot be
        // opened, logFile_ is cleared, so OST_LOGFILE then reads back as null.
        std::FILE* file = std::fopen(platform::Os().ResolvePath(logFile_).c_str(), "w");
        if (file)
            std::fclose(file);
        else
            logFile_.clear();
        break;
    }
    }
}

void OST_Impl::System_SetStateTitle(const std::u16string& title) {
    // The title keeps at most 255 UTF-16 units, both when stored and when passed to the window.
    title_ = title.substr(0, kMaxTitle);
    if (window_) window_->SetTitle(title_);
}

bool OST_Impl::System_GetStateBool(ostBoolState state) {
    switch (state) {
    case OST_WINDOWED: return windowed_;
    case OST_ZBUFFER: return zBuffer_;
    case OST_TEXTUREFILTER: return textureFilter_;
    case OST_USESOUND: return useSound_;
    case OST_DONTSUSPEND: return dontSuspend_;
    case OST_HIDEMOUSE: return hideMouse_;
    case OST_WIDESCREEN: return widescreen_;
    case OST_TEXTURECLAMP: return textureClamp_;
    case OST_STENCIL: return stencilEnabled_;
    default: return false;
    }
}

ostCallback OST_Impl::System_GetStateFunc(ostFuncState state) {
    switch (state) {
    case OST_FRAMEFUNC: return frameFunc_;
    case OST_RENDERFUNC: return renderFunc_;
    case OST_FOCUSLOSTFUNC: return focusLostFunc_;
    case OST_FOCUSGAINFUNC: return focusGainFunc_;
    case OST_EXITFUNC: return exitFunc_;
    default: return nullptr;
    }
}

ostWindowHandle OST_Impl::System_GetStateHwnd(ostHwndState state) {
    switch (state) {
    case OST_HWND: return window_;
    case OST_HWNDPARENT: return parentWindow_;
    }
    return nullptr;
}

int OST_Impl::System_GetStateInt(ostIntState state) {
    switch (state) {
    case OST_SCREENWIDTH: return screenWidth_;
    case OST_SCREENHEIGHT: return screenHeight_;
    case OST_SCREENBPP: return screenBpp_;
    case OST_SAMPLERATE: return sampleRate_;
    case OST_FXVOLUME: return fxVolume_;
    case OST_MUSVOLUME: return musicVolume_;
    case OST_STREAMVOLUME: return streamVolume_;
    case OST_FPS: return frameRateLimit_;
    case OST_POWERSTATUS: return powerStatus_;
    case OST_DISPLAYWIDTH: return displayWidth_;
    case OST_DISPLAYHEIGHT: return displayHeight_;
    case OST_WIDEWIDTH: return wideWidth_;
    case OST_WIDEHEIGHT: return wideHeight_;
    default: return 0;
    }
}

const char* OST_Impl::System_GetStateString(ostStringState state) {
    switch (state) {
    // An empty string is reported as null, not as "".
    case OST_ICON: return iconName_.empty() ? nullptr : iconName_.c_str();
    case OST_INIFILE: return iniFile_.empty() ? nullptr : iniFile_.c_str();
    case OST_LOGFILE: return logFile_.empty() ? nullptr : logFile_.c_str();
    default: return nullptr;
    }
}

// --- Start-up, main loop, shutdown -------------------------------------------------------

void OST_Impl::MakeWindowPlacements() {
    auto& display = platform::Display();
    const platform::FrameMetrics frame = display.Frame();
    const int screenW = display.ScreenWidth(), screenH = display.ScreenHeight();

    // The outer window size adds the dialog frame on both sides plus the caption. For example, 800
    // x 600 with a 3-pixel frame and a 20-pixel caption gives 806 x 626.
    const int outerW = screenWidth_ + 2 * frame.dialogFrameX;
    const int outerH = screenHeight_ + 2 * frame.dialogFrameY + frame.captionHeight;
    // Centred on the whole screen by default. A 1920 x 1080 screen and an 806 x 626 window give
    // left 557, top 227.
    int left = (screenW - outerW) / 2, top = (screenH - outerH) / 2;
    const std::optional<platform::Rect> work = display.WorkArea();
    if (work) {
        // The work area replaces the screen only when the window fits it. Otherwise windowed_ is
        // cleared here, before System_Initiate reads it.
        if (work->Height() < outerH || work->Width() < outerW) {
            windowed_ = false;  // does not fit: the game starts in full screen
        } else {
            left = (work->Width() - outerW) / 2;
            top = (work->Height() - outerH) / 2;
        }
    }
    windowedNormal_.placement = {{left, top, left + outerW, top + outerH}, platform::WindowStyle::Windowed};
    // Full-screen rectangles start at the origin: the normal one at the game's resolution, the
    // wide one at the display size.
    fullNormal_.placement = {{0, 0, screenWidth_, screenHeight_}, platform::WindowStyle::FullScreen};
    fullWide_.placement = {{0, 0, displayWidth_, displayHeight_}, platform::WindowStyle::FullScreen};
    if (parentWindow_) {
        // A child window fills its parent's client area from the origin at the game size, and is
        // always windowed.
        windowedNormal_.placement = {{0, 0, screenWidth_, screenHeight_}, platform::WindowStyle::Child};
        windowed_ = true;
    }
    // Both windowed modes use the windowed normal style. An unset widescreen width stands for
    // the screen width here as it does in the presentation records.
    windowedWide_.placement = windowedNormal_.placement;
    const int wideOuterW = (wideWidth_ < 0 ? screenWidth_ : wideWidth_) + 2 * frame.dialogFrameX;
    // The wide window is centred horizontally on the whole screen, not the work area. Its top and
    // bottom stay those of the normal windowed placement.
    windowedWide_.placement.rect.left = (screenW - wideOuterW) / 2;
    windowedWide_.placement.rect.right = windowedWide_.placement.rect.left + wideOuterW;
}

bool OST_Impl::System_Initiate() {
    System_Log("Start init graphic engine.");

    // Must run before windowed_ is read below, since it can switch the game to full screen or
    // force it windowed.
    MakeWindowPlacements();
    platform::IWindow& window = platform::Window();
    // The procedure is installed before Create; System_Shutdown removes it only after the window
    // is destroyed.
    window.SetProcedure([this](const platform::WindowMessage& message) { return WindowProc(message); });
    platform::WindowCreateParams params;
    params.title = title_;
    if (windowed_) {
        params.placement = (widescreen_ ? windowedWide_ : windowedNormal_).placement.rect;
        // Windowed modes always take the normal windowed style, which is the child style when a
        // parent was set.
        params.style = windowedNormal_.placement.style;
        params.parent = parentWindow_;
    } else {
        params.placement = (widescreen_ ? fullWide_ : fullNormal_).placement.rect;
        params.style = platform::WindowStyle::FullScreen;
    }
    if (!window.Create(params)) {
        const std::string reason = window.CreateError();
        const std::string text = reason.empty() ? "Can't create window" : "Can't create window: " + reason;
        PostError(text);
        platform::Os().MessageBox("Error", text + "\nThe game will be shutdown.", platform::MessageBoxKind::Error);
        return false;
    }
    // window_ is set only on success. System_Start and the state setters treat a null window_ as
    // "not initiated".
    window_ = &window;
    if (!iconName_.empty()) window.SetIcon(iconName_);

    window.Show();
    // A zero seed makes Random_Seed take the clock's milliseconds.
    Random_Seed(0);
    ReadPowerStatus();
    InitInput();

    if (!InitGraphics()) {
        platform::Os().MessageBox("Error", "Can't initialize graphic engine.\nThe game will be shutdown.",
                                  platform::MessageBoxKind::Error);
        // Graphics failure undoes what was built so far, including the window, so a later
        // System_Start refuses to run.
        System_Shutdown();
        return false;
    }
    SoundStart();

    totalTime_ = 0.0f;
    fps_ = 0.0f;
    // Timing starts from here, so the first frame's elapsed time does not include start-up.
    frameStart_ = fpsStart_ = platform::Clock().Milliseconds();
    framesSinceFps_ = 0;
    elapsed_ = 0;
    // The low-level keyboard hook: key-downs reach KeyboardHook before the window procedure.
    keyboardHookInstalled_ = true;
    // Counts nested System_Start calls; only the outermost one to return deactivates the game.
    loopNesting_ = 0;
    return true;
}

bool OST_Impl::System_Start() {
    if (!window_) {
        PostError("System_Start: System_Initiate wasn't called");
        return false;
    }
    if (!frameFunc_) {
        PostError("System_Start: No frame function defined");
        return false;
    }
    platform::IClock& clock = platform::Clock();
    ++loopNesting_;
    active_ = true;
    ShowCursorState();

    for (;;) {
        if (!parentWindow_) {
            platform::WindowMessage message;
            // All pending messages are handled before any frame: each one dispatched restarts the
            // loop. With a parent window, the host pumps messages and this step is skipped.
            if (window_ && window_->PeekMessage(message)) {
                if (message.message == platform::WM_QUIT) break;
                window_->DispatchMessage(message);
                continue;
            }
            if (!window_) break;  // destroyed without a quit message reaching us
        }
        UpdateMouseOver();

        // An exit the application took over (it ends the loop from its next frame) is not put
        // off by a window without the focus: a logout's SIGTERM must end the game.
        if (!active_ && !dontSuspend_ && !exitTakenOver_) {
            // An inactive game idles in 1 ms sleeps until it regains focus, unless suspension is
            // switched off.
            clock.Sleep(1);
            continue;
        }

        // At least 1 ms since the last frame, waited for asleep.
        while ((elapsed_ = clock.Milliseconds() - frameStart_) == 0) clock.SleepUntil(frameStart_ + 1);

        // A frame runs once the fixed step plus the adaptive delay has passed. For example, a 16
        // ms step with a 6 ms delay waits for 22 ms.
        if (elapsed_ >= static_cast<uint32_t>(fixedStep_ + adaptiveDelay_)) {
            deltaTime_ = elapsed_ / 1000.0f;
            // A stall longer than 200 ms is replaced by one nominal step, so the game does not
            // jump. For example, 350 ms becomes 0.016 s with a 16 ms step, or 0.01 s without one.
            if (deltaTime_ > 0.2f) deltaTime_ = fixedStep_ ? fixedStep_ / 1000.0f : 0.01f;
            ++framesSinceFps_;
            totalTime_ += deltaTime_;
            frameStart_ = clock.Milliseconds();
            const uint32_t sinceFps = frameStart_ - fpsStart_;
            // FPS is measured over windows of at least half a second. For example, 31 frames in
            // 510 ms give about 60.8.
            if (sinceFps >= 500) {
                fps_ = framesSinceFps_ * 1000.0f / sinceFps;
                framesSinceFps_ = 0;
                fpsStart_ = frameStart_;
                ReadPowerStatus();
            }
            // Cleared before each frame; the frame function can set it again.
            exitTakenOver_ = false;
            // A true return ends the loop at once; that frame is not rendered.
            if (frameFunc_()) break;
            if (renderFunc_) renderFunc_();
            // Fed with how long the frame and render functions took.
            if (adaptiveDelayOn_) UpdateAdaptiveDelay(clock.Milliseconds() - frameStart_);
            // Under a parent window, each System_Start call runs exactly one frame and returns, so
            // the host drives the loop.
            if (parentWindow_) break;
            ClearQueue();
        } else {
            // Short of the step: asleep until the next millisecond, then messages again. The
            // frame starts on the same tick as a loop that kept reading the clock would start it.
            clock.SleepUntil(frameStart_ + elapsed_ + 1);
        }

        // A deadline of zero or below means no pending switch; -1 disarms it after the switch.
        if (modeSwitchDeadline_ > 0.0f && Timer_GetTime() >= modeSwitchDeadline_) {
            System_ToggleWindowed();  // the return to full screen after Win+Tab
            modeSwitchDeadline_ = -1.0f;
        }
    }

    ClearQueue();
    // Only the outermost loop deactivates the game and restores the cursor state.
    if (--loopNesting_ == 0) {
        active_ = false;
        ShowCursorState();
    }
    return true;
}

void OST_Impl::UpdateAdaptiveDelay(uint32_t frameDuration) {
    const float d = static_cast<float>(frameDuration);
    float& m = smoothedFrameTime_;
    float weight = 0.05f;
    // The smoothed time follows sudden slowdowns quickly (weight 0.4), barely moves on slight
    // speed-ups (0.001), and otherwise moves by 5% of the difference.
    if (m * 1.1f < d && m > 15.0f)
        weight = 0.4f;
    else if (0.75f * m < d && d < m)
        weight = 0.001f;
    m += weight * (d - m);
    int g = static_cast<int>(m);
    if (g > 0) {
        // 1000 mod g can leave nothing of the divisor: keep the smoothed value then.
        const double divisor = 1.0 - (1000 % g) / 1000.0;
        if (divisor > 0.0) g = static_cast<int>(g / divisor);
    }
    // Only the part above the fixed step becomes delay. For example, g = 22 with a 16 ms step
    // gives 6; it is never negative.
    adaptiveDelay_ = g - fixedStep_ > 0 ? g - fixedStep_ : 0;
}

void OST_Impl::ReadPowerStatus() { powerStatus_ = platform::Os().PowerStatus(); }

void OST_Impl::System_Shutdown() {
    System_Log("Finishing starting.");
    // The order tears down the dependants first: input hook, file search, queue and sound go
    // before graphics, and graphics before the window they draw into.
    keyboardHookInstalled_ = false;
    CloseSearch();
    ClearQueue();
    SoundStop();
    ReleaseGraphics();
    if (window_) {
        platform::IWindow* window = window_;
        window->Destroy();
        // The procedure is removed only after Destroy, and window_ is nulled last, which marks the
        // core as no longer initiated.
        window->SetProcedure(nullptr);
        window_ = nullptr;
    }
    System_Log("Finishing complete.");
}

// --- Random numbers ----------------------------------------------------------------------

namespace {
// Shared by every random call. It advances once per call, including calls with an empty integer
// range.
uint32_t g_randomSeed = 0;
}

void OST_Impl::Random_Seed(int seed) {
    g_randomSeed = seed ? static_cast<uint32_t>(seed) : platform::Clock().Milliseconds();
}

int OST_Impl::Random_Int(int min, int max) {
    // A linear congruential step; unsigned arithmetic wraps modulo 2^32.
    g_randomSeed = g_randomSeed * 214013u + 2531011u;
    if (max < min) return min;  // an empty range has no other answer and must not divide by zero
    // Computed in unsigned arithmetic so that wide ranges do not overflow. For example, -5 to 5
    // gives 11, while INT_MIN to INT_MAX wraps to 0.
    const uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
    // Folds the high bits into the low ones, whose own cycle in such a generator is short, before
    // taking the remainder.
    const uint32_t mixed = g_randomSeed ^ (g_randomSeed >> 15);
    // A range of every int needs no remainder: the mixed value itself is the offset.
    if (range == 0) return static_cast<int>(static_cast<uint32_t>(min) + mixed);  // the full int range
    return static_cast<int>(static_cast<uint32_t>(min) + mixed % range);
}

float OST_Impl::Random_Float(float min, float max) {
    g_randomSeed = g_randomSeed * 214013u + 2531011u;
    // The top 16 bits times 65537 over 2^32 lie in [0, 1). At most, 65535 × 65537 = 2^32 − 1, just
    // under one, so the result stays below max.
    const long double factor = static_cast<long double>(g_randomSeed >> 16) * 65537.0L / 4294967296.0L;
    return static_cast<float>(min + (max - min) * factor);
}

}  // namespace OstrinEngine
