// The core window's procedure: window messages become input events and application callbacks.
#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

namespace {
// The button a mouse message is about: left 1, right 2, middle 4.
int ButtonOf(uint32_t message) {
    // Each button's down, up and double-click messages are consecutive, so a range test finds the
    // button; anything outside the left and right ranges is treated as the middle button.
    if (message >= WM_LBUTTONDOWN && message <= WM_LBUTTONDBLCLK) return VK_LBUTTON;
    if (message >= WM_RBUTTONDOWN && message <= WM_RBUTTONDBLCLK) return VK_RBUTTON;
    return VK_MBUTTON;
}
}  // namespace

void OST_Impl::CallFocusCallback(bool active) {
    // The new state picks the gain or loss callback; either may be unset, and then nothing is
    // called.
    ostCallback callback = active ? focusGainFunc_ : focusLostFunc_;
    if (callback) callback();
}

intptr_t OST_Impl::WindowProc(const WindowMessage& message) {
    IWindow& window = Window();
    // The coordinates, scan code (bits 16 to 23 of lParam) and key are decoded for every message,
    // whether or not its case uses them.
    const int x = ParamX(message.lParam), y = ParamY(message.lParam);
    const int scanCode = static_cast<int>((message.lParam >> 16) & 0xFF);
    const int key = static_cast<int>(message.wParam);

    switch (message.message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        window.PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // A child window's back buffer follows the parent's size.
        if (Gfx().Exists() && message.wParam == SIZE_RESTORED && parentWindow_) {
            // The new client width is the low word and the height the high word: an lParam of
            // 0x01E00280 gives 640 x 480.
            const int width = static_cast<int>(message.lParam & 0xFFFF);
            const int height = static_cast<int>((message.lParam >> 16) & 0xFFFF);
            // The back buffer parameters and the screen size are both set before RestoreGraphics
            // is called.
            windowedNormal_.params.backBufferWidth = screenWidth_ = width;
            windowedNormal_.params.backBufferHeight = screenHeight_ = height;
            RestoreGraphics();
        }
        return window.DefaultProcedure(message);
    case WM_ACTIVATE: {
        // The window counts as active only when the low word is not WA_INACTIVE and the high word,
        // the minimized flag, is zero.
        const bool active = (message.wParam & 0xFFFF) != WA_INACTIVE && ((message.wParam >> 16) & 0xFFFF) == 0;
        // The cursor and focus callbacks run only when graphics exist and the state really
        // changes.
        if (Gfx().Exists() && active != active_) {
            active_ = active;
            ShowCursorState();
            CallFocusCallback(active);
        }
        if (!returnToFullScreen_) {
            modeSwitchDeadline_ = -1.0f;
        } else if (active) {
            modeSwitchDeadline_ = windowed_ ? Timer_GetTime() + 1.0f : -1.0f;
        } else {
            // Losing activation while that deadline is still set minimizes the window.
            if (windowed_ && modeSwitchDeadline_ > 0.0f) window.Minimize();
            modeSwitchDeadline_ = -1.0f;
        }
        return 0;
    }
    case WM_PAINT:
        if (Gfx().Exists()) {
            if (renderFunc_ && windowed_) renderFunc_();
        }
        return window.DefaultProcedure(message);
    case WM_SETCURSOR:
        ShowCursorState();
        return 0;
    case WM_KEYDOWN:
        // The hook sees the key first and swallows it by returning true; the Windows keys never
        // become events.
        if (KeyboardHook(key)) return 0;
        if (key == VK_LWIN || key == VK_RWIN) return 0;
        // Bit 30 of lParam is the key's previous state, so an auto-repeated press carries
        // OSTINP_REPEAT.
        BuildEvent(key, OSTINP_KEYDOWN, scanCode, (message.lParam & (1 << 30)) ? OSTINP_REPEAT : 0, -1, -1);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        BuildEvent(key, OSTINP_KEYUP, scanCode, 0, -1, -1);
        return 0;
    case WM_SYSKEYDOWN:
        if (KeyboardHook(key)) return 0;
        if (key == VK_F4) {
            // Alt+F4 gets default handling only when no exit callback is set or the callback
            // returns true; otherwise it is consumed.
            if (!exitFunc_ || exitFunc_()) return window.DefaultProcedure(message);
            return 0;
        }
        // No default handling: Alt and F10 never open a menu.
        BuildEvent(key, OSTINP_KEYDOWN, scanCode, (message.lParam & (1 << 30)) ? OSTINP_REPEAT : 0, -1, -1);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
        if ((message.wParam & 0xFFF0) == SC_CLOSE) {
            // An exit callback that returns false cancels the close and sets exitTakenOver_; an
            // accepted close marks the window inactive first.
            if (exitFunc_ && !exitFunc_()) {
                exitTakenOver_ = true;
                return 0;
            }
            active_ = false;
        }
        return window.DefaultProcedure(message);
    case WM_MOUSEMOVE:
        BuildEvent(0, OSTINP_MOUSEMOVE, 0, 0, x, y);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        BuildEvent(ButtonOf(message.message), OSTINP_MBUTTONDOWN, 0, 0, x, y);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        BuildEvent(ButtonOf(message.message), OSTINP_MBUTTONUP, 0, 0, x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // A double-click is reported as a button press flagged as a repeat, not as an event of its
        // own.
        BuildEvent(ButtonOf(message.message), OSTINP_MBUTTONDOWN, 0, OSTINP_REPEAT, x, y);
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel delta is counted in notches: 240 becomes 2, and 60 becomes 0.
        BuildEvent(WheelDelta(message.wParam) / WHEEL_DELTA, OSTINP_MOUSEWHEEL, 0, 0, x, y);
        return 0;
    case WM_WTSSESSION_CHANGE:
        if (message.wParam == WTS_SESSION_LOCK && sessionLockFunc_) sessionLockFunc_();
        if (message.wParam == WTS_SESSION_UNLOCK && sessionUnlockFunc_) sessionUnlockFunc_();
        return window.DefaultProcedure(message);
    default:
        return window.DefaultProcedure(message);
    }
}

}  // namespace OstrinEngine
