// Presentation modes: the four presentation records, full-screen display modes, the geometry
// that maps the logical screen into the back buffer, mode switching and the Win+Tab handling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

namespace {
// Looks the name up by the enum's integer value, so the table follows the enum's order; any value
// outside 0 to 5 is logged as the table's first name.
const char* FormatName(PixelFormat format) {
    static const char* const kNames[] = {"UNKNOWN", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "X8R8G8B8", "A8R8G8B8"};
    const int index = static_cast<int>(format);
    return index >= 0 && index <= 5 ? kNames[index] : kNames[0];
}

// Only these two formats count as 32-bit; every other format, Unknown included, makes
// SelectCurrentRecord set a depth of 16.
bool IsThirtyTwoBit(PixelFormat format) { return format == PixelFormat::X8R8G8B8 || format == PixelFormat::A8R8G8B8; }
}  // namespace

// The two flags pick one of four records: windowed picks windowedWide_ or windowedNormal_, and
// full screen picks fullWide_ or fullNormal_. The reference points into this object, so current_
// stays valid for the object's lifetime.
OST_Impl::Presentation& OST_Impl::RecordFor(bool windowed, bool widescreen) {
    if (windowed) return widescreen ? windowedWide_ : windowedNormal_;
    return widescreen ? fullWide_ : fullNormal_;
}

const OST_Impl::Presentation& OST_Impl::RecordFor(bool windowed, bool widescreen) const {
    if (windowed) return widescreen ? windowedWide_ : windowedNormal_;
    return widescreen ? fullWide_ : fullNormal_;
}

const PresentParams& OST_Impl::PresentationRecord(bool windowed, bool widescreen) const {
    return RecordFor(windowed, widescreen).params;
}

// Gives only the rectangle; the placement style is read separately by ApplyModeWindow.
const Rect& OST_Impl::WindowPlacement(bool windowed, bool widescreen) const {
    return RecordFor(windowed, widescreen).placement.rect;
}

// A record is usable only when its back-buffer format is not Unknown. Windowed records take the
// desktop format, and full-screen ones get X8R8G8B8 only when SetParameters finds a display mode.
bool OST_Impl::System_IsModeAvailable(bool windowed, bool widescreen) {
    return RecordFor(windowed, widescreen).params.backBufferFormat != PixelFormat::Unknown;
}

// Must run after every change to windowed_ or widescreen_, so that current_ and screenBpp_ follow
// the flags. SetParameters reads screenBpp_, so any records built before this call use the
// previous depth.
void OST_Impl::SelectCurrentRecord() {
    current_ = &RecordFor(windowed_, widescreen_);
    screenBpp_ = IsThirtyTwoBit(current_->params.backBufferFormat) ? 32 : 16;
}

// --- Building the records ------------------------------------------------------------------

void OST_Impl::BuildPresentationRecords(PixelFormat desktopFormat) {
    // Unset widescreen sizes stand for the screen's before any record takes them, so the
    // windowed widescreen record never gets a negative back buffer.
    if (wideWidth_ < 0) wideWidth_ = screenWidth_;
    if (wideHeight_ < 0) wideHeight_ = screenHeight_;

    // The windowed record comes from the logical screen size and the desktop format, with one
    // copy-swapped back buffer. The other three records derive from it or follow it.
    PresentParams& windowed = windowedNormal_.params;
    windowed = PresentParams{};
    windowed.backBufferWidth = screenWidth_;
    windowed.backBufferHeight = screenHeight_;
    windowed.backBufferFormat = desktopFormat;
    windowed.backBufferCount = 1;
    windowed.swapEffect = SwapEffect::Copy;
    windowed.deviceWindow = window_;
    windowed.windowed = true;
    // A frame-rate limit of -1 means vertical sync. Windowed records then use Default and
    // full-screen records use One; any other limit presents immediately.
    windowed.presentInterval = frameRateLimit_ == -1 ? PresentInterval::Default : PresentInterval::Immediate;
    // depthBufferCreated_ is set only here, and not by SetParameters.
    if (zBuffer_) {
        windowed.autoDepthStencil = true;
        windowed.autoDepthStencilFormat = PixelFormat::D24S8;
        depthBufferCreated_ = true;
    }

    // The windowed widescreen record copies everything and widens only the width. For example, an
    // 800x600 screen with wideWidth_ 1066 gives 1066x600.
    windowedWide_.params = windowed;
    windowedWide_.params.backBufferWidth = wideWidth_;

    // The result is not checked here; usability is read back through the record's format below.
    SetParameters(fullNormal_, screenWidth_, screenHeight_, true);
    // fullWide_ first wants the display's own size exactly. Failing that, it takes the first
    // listed mode at least wideWidth_ x wideHeight_ and stretches its placement rectangle to that
    // mode. For example, wide 1280x720 with a first larger mode of 1366x768 gives right 1366 and
    // bottom 768.
    if (!SetParameters(fullWide_, displayWidth_, displayHeight_, true)) {
        if (SetParameters(fullWide_, wideWidth_, wideHeight_, false)) {
            fullWide_.placement.rect.right = fullWide_.params.backBufferWidth;
            fullWide_.placement.rect.bottom = fullWide_.params.backBufferHeight;
        }
    }

    // With no usable full-screen record at all, the game is forced windowed. Otherwise, if the
    // chosen full-screen record is unusable, widescreen flips to the other record, which the first
    // test has just shown to be usable.
    if (!System_IsModeAvailable(false, false) && !System_IsModeAvailable(false, true)) {
        PostError("Can't find appropriate full screen video mode");
        windowed_ = true;
    } else if (!windowed_ && !System_IsModeAvailable(false, widescreen_)) {
        widescreen_ = !widescreen_;
    }
    SelectCurrentRecord();
}

// Clears the record, then takes the first display mode that fits. With exact, the size must be
// equal and the requested size is used. Otherwise any mode at least as large fits, and the mode's
// own size is used. Both 24- and 32-bit modes produce X8R8G8B8.
bool OST_Impl::SetParameters(Presentation& record, int width, int height, bool exact) {
    record.params = PresentParams{};
    // Only 32-bit display modes are walked, and a colour depth of 16 takes none of them.
    if (screenBpp_ != 16) {
        for (const DisplayMode& mode : Display().Modes()) {
            if (mode.bitsPerPixel != 32 && mode.bitsPerPixel != 24) continue;
            const bool fits = exact ? mode.width == width && mode.height == height
                                    : mode.width >= width && mode.height >= height;
            if (!fits) continue;
            PresentParams& params = record.params;
            params.backBufferWidth = exact ? width : mode.width;
            params.backBufferHeight = exact ? height : mode.height;
            params.backBufferFormat = PixelFormat::X8R8G8B8;
            params.backBufferCount = 1;
            params.swapEffect = SwapEffect::Flip;
            params.deviceWindow = window_;
            params.windowed = false;
            params.fullScreenRefreshRate = 0;
            params.presentInterval = frameRateLimit_ == -1 ? PresentInterval::One : PresentInterval::Immediate;
            if (zBuffer_) {
                params.autoDepthStencil = true;
                params.autoDepthStencilFormat = PixelFormat::D24S8;
            }
            return true;
        }
    }
    // The log line carries the record's address as a decimal number, followed by the requested
    // size.
    PostError("SetParametrs: " + std::to_string(reinterpret_cast<uintptr_t>(&record.params)) + ", " +
              std::to_string(width) + ", " + std::to_string(height) + ", 0.");
    return false;
}

// Rewrites only the present interval, plus copy swap for the windowed pair, after frameRateLimit_
// changes. Sizes and formats stay as they are.
void OST_Impl::ApplyPresentationInterval() {
    const bool verticalSync = frameRateLimit_ == -1;
    for (Presentation* record : {&windowedWide_, &windowedNormal_}) {
        record->params.presentInterval = verticalSync ? PresentInterval::Default : PresentInterval::Immediate;
        record->params.swapEffect = SwapEffect::Copy;
    }
    for (Presentation* record : {&fullNormal_, &fullWide_})
        record->params.presentInterval = verticalSync ? PresentInterval::One : PresentInterval::Immediate;
}

// Both windowed cases take windowedNormal_'s style, while the rectangle comes from current_.
// SelectCurrentRecord must therefore have run first.
void OST_Impl::ApplyModeWindow() {
    if (!window_) return;
    const WindowStyle style =
        windowed_ ? windowedNormal_.placement.style : (widescreen_ ? fullWide_ : fullNormal_).placement.style;
    window_->SetPlacement(current_->placement.rect, style);
}

// Logs the presentation size, which can differ from the logical screen size.
void OST_Impl::LogMode() {
    System_Log("Mode: %d x %d x %s", PresentationWidth(), PresentationHeight(),
               FormatName(current_->params.backBufferFormat));
}

// --- Geometry ------------------------------------------------------------------------------

int OST_Impl::PresentationWidth() const {
    // Windowed widescreen gives wideWidth_. Full-screen widescreen gives fullWide_'s back-buffer
    // width, or displayWidth_ while that width is 0. Every other case gives the logical width.
    if (windowed_ && widescreen_) return wideWidth_;
    if (widescreen_) return fullWide_.params.backBufferWidth ? fullWide_.params.backBufferWidth : displayWidth_;
    return screenWidth_;
}

// Only full-screen widescreen changes the height. Windowed widescreen keeps screenHeight_,
// matching the height of windowedWide_.
int OST_Impl::PresentationHeight() const {
    if (!windowed_ && widescreen_)
        return fullWide_.params.backBufferHeight ? fullWide_.params.backBufferHeight : displayHeight_;
    return screenHeight_;
}

// Only full-screen widescreen scales. It uses the smaller of the two ratios so that the whole
// logical screen fits. For example, 800x600 into 1920x1080 gives min(2.4, 1.8) = 1.8. Screen sizes
// of zero or below give 1 rather than a division by zero.
float OST_Impl::Scale() const {
    if (windowed_ || !widescreen_ || screenWidth_ <= 0 || screenHeight_ <= 0) return 1.0f;
    return std::min(static_cast<float>(PresentationWidth()) / screenWidth_,
                    static_cast<float>(PresentationHeight()) / screenHeight_);
}

// Centres the scaled logical screen horizontally. With 800 into 1920 at scale 1.8 this gives
// (1920-1440)/2 = 240. Windowed widescreen uses scale 1, so 1066 around 800 gives 133.
int OST_Impl::MarginX() const {
    if (!widescreen_) return 0;
    if (windowed_) return static_cast<int>((wideWidth_ - Scale() * screenWidth_) / 2.0f);
    return static_cast<int>((PresentationWidth() - Scale() * screenWidth_) / 2.0f);
}

// Continuing the example, (1080 - 1.8*600)/2 gives 0.
int OST_Impl::MarginY() const {
    if (windowed_ || !widescreen_) return 0;
    return static_cast<int>((PresentationHeight() - Scale() * screenHeight_) / 2.0f);
}

// Gives how far left of logical x=0 is still shown, never beyond the margin. With 800 and 1066 at
// scale 1.8: max(-239, -240) = -239. Windowed at scale 1 gives max(-133, -133) = -133.
int OST_Impl::LeftVisibleLimit() const {
    if (!widescreen_) return 0;
    return std::max(static_cast<int>((screenWidth_ - wideWidth_) * Scale() / 2.0f), -MarginX());
}

// This is the vertical counterpart; windowed modes always give 0.
int OST_Impl::TopVisibleLimit() const {
    if (windowed_ || !widescreen_) return 0;
    return std::max(static_cast<int>((screenHeight_ - wideHeight_) * Scale() / 2.0f), -MarginY());
}

// --- Switching -----------------------------------------------------------------------------

void OST_Impl::SwitchMode(bool widescreenState, bool value) {
    // widescreenState chooses which flag takes value, and the other flag keeps its current state.
    // The target record is checked before any state changes, so an unusable mode leaves everything
    // as it was and logs nothing.
    const bool newWindowed = widescreenState ? windowed_ : value;
    const bool newWidescreen = widescreenState ? value : widescreen_;
    if (!System_IsModeAvailable(newWindowed, newWidescreen)) return;

    bool& flag = widescreenState ? widescreen_ : windowed_;
    const bool previous = flag;
    flag = value;
    // The new record is selected before RestoreGraphics so that graphics are rebuilt from it.
    SelectCurrentRecord();
    if (widescreenState)
        System_Log(value ? "Change to widescreen mode." : "Change to non-widescreen mode.");
    else
        System_Log(value ? "Change to windowed mode." : "Change to fullscreen mode.");

    if (RestoreGraphics()) {
        System_Log("Mode change was successful.");
        ApplyModeWindow();
        return;
    }
    System_Log("Failed to change mode. Revert");
    // A revert that fails too is left there: reverting it again would never end.
    if (revertingMode_) return;
    // While this is set, the nested call below cannot start another revert.
    revertingMode_ = true;
    SwitchMode(widescreenState, previous);
    revertingMode_ = false;
}

// Clears any pending automatic return to full screen first, so a manual toggle cancels it.
// modeQueryFunc_ can veto the toggle; the method then returns false and nothing changes.
bool OST_Impl::System_ToggleWindowed() {
    modeSwitchDeadline_ = -1.0f;
    returnToFullScreen_ = false;
    if (modeQueryFunc_ && !modeQueryFunc_()) return false;
    System_SetStateBool(OST_WINDOWED, !windowed_);
    if (modeChangedFunc_) modeChangedFunc_();
    return true;
}

bool OST_Impl::KeyboardHook(int virtualKey) {
    // Acts only on Tab in full screen while the hook is installed and the game is active. It
    // returns true only when it takes Win+Tab.
    if (!keyboardHookInstalled_ || !active_ || !window_ || virtualKey != VK_TAB || windowed_) return false;
    auto windowsKeyDown = [this] { return window_->KeyHeld(VK_LWIN) || window_->KeyHeld(VK_RWIN); };
    if (!windowsKeyDown()) return false;
    // Win+Tab in full screen: windowed, so the desktop's window switcher can run. The keys
    // cannot be handed on to the desktop from here; the flag brings the game back to full
    // screen a second after its window is activated again.
    const bool toggled = System_ToggleWindowed();
    // The Windows key is checked again after the switch. If it is still held, the flag is set,
    // after System_ToggleWindowed has cleared it. If it was released meanwhile, the game toggles
    // straight back.
    if (toggled && windowsKeyDown())
        returnToFullScreen_ = true;
    else if (!windowsKeyDown())
        System_ToggleWindowed();
    return true;
}

}  // namespace OstrinEngine
