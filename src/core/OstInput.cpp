// Input: events built from window messages, the per-frame key state, the mouse in logical pixels.
//
// Decision: a frame can take several key presses (a loaded machine, a software rasterizer, a fast
// typist). Every character typed in the frame is kept in order (Input_GetChars) beside the last one
// (Input_GetChar), and a text field takes them all, so a long frame loses nothing typed.
#include <algorithm>
#include <cmath>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

// For example, with scale 2 and MarginX() 80, back-buffer x 480 becomes (480 - 80) / 2 = 200.
void OST_Impl::ScreenToGame(float* x, float* y) {
    // The window may show the back buffer scaled: client pixels become back-buffer pixels first.
    if (Gfx().Exists()) Gfx().ClientToBackBuffer(*x, *y);
    const float scale = Scale();
    *x = (*x - MarginX()) / scale;
    *y = (*y - MarginY()) / scale;
}

// This inverts ScreenToGame in reverse order: scale and margin first, then the
// back-buffer-to-client step.
void OST_Impl::GameToScreen(float* x, float* y) {
    const float scale = Scale();
    *x = MarginX() + *x * scale;
    *y = MarginY() + *y * scale;
    if (Gfx().Exists()) Gfx().BackBufferToClient(*x, *y);
}

void OST_Impl::SetStoredMousePos(float x, float y) {
    mouseX_ = x;
    mouseY_ = y;
}

void OST_Impl::InitInput() {
    int x = 0, y = 0;
    // The stored mouse position changes only if the cursor's client position can be read.
    if (window_ && window_->GetCursorClientPos(x, y)) {
        float gx = static_cast<float>(x), gy = static_cast<float>(y);
        ScreenToGame(&gx, &gy);
        mouseX_ = gx;
        mouseY_ = gy;
    }
    keyState_.fill(0);
}

void OST_Impl::BuildEvent(int key, int type, int scanCode, int flags, int x, int y) {
    ostInputEvent event;
    event.type = type;
    event.chr = 0;

    // Bit 1 means pressed this frame, ignoring auto-repeat. Bit 2 means released. ClearQueue
    // zeroes both, and keys outside 0 to 255 are skipped.
    if (type == OSTINP_KEYDOWN) {
        if (!(flags & OSTINP_REPEAT) && key >= 0 && key < 256) keyState_[key] |= 1;
    } else if (type == OSTINP_KEYUP) {
        if (key >= 0 && key < 256) keyState_[key] |= 2;
    }
    // For wheel events, key carries the wheel delta and the point arrives in screen coordinates,
    // so it is made client-relative first.
    if (type == OSTINP_MOUSEWHEEL) {
        event.key = 0;
        event.wheel = key;
        if (window_) window_->ScreenToClient(x, y);
    } else {
        event.key = key;
        event.wheel = 0;
    }
    if (type == OSTINP_KEYDOWN || type == OSTINP_KEYUP) {
        (void)scanCode;
        event.chr = window_ ? window_->KeyCharacter(key) : 0;
    }

    // An x of -1 means the event has no point, so the stored mouse position is used.
    if (x == -1) {
        event.x = mouseX_;
        event.y = mouseY_;
    } else {
        float gx = static_cast<float>(x), gy = static_cast<float>(y);
        ScreenToGame(&gx, &gy);
        // Clamped to the visible logical area, which the widescreen layouts widen beyond the screen.
        const float scale = Scale();
        // For example, scale 2 with LeftVisibleLimit() 100 and width 800 keeps x within 50 to 749.
        const float L = std::trunc(LeftVisibleLimit() / scale), T = std::trunc(TopVisibleLimit() / scale);
        const float W = static_cast<float>(screenWidth_), H = static_cast<float>(screenHeight_);
        event.x = std::min(std::max(gx, L), W - L - 1.0f);
        event.y = std::min(std::max(gy, T), H - T - 1.0f);
    }

    if (type == OSTINP_MBUTTONDOWN) {
        // Mouse buttons index the key state by their low byte. Capture keeps mouse messages
        // arriving while a button is held outside the window.
        keyState_[key & 0xFF] |= 1;
        if (window_) window_->SetCapture(true);
        captured_ = true;
    } else if (type == OSTINP_MBUTTONUP) {
        keyState_[key & 0xFF] |= 2;
        if (window_) window_->SetCapture(false);
        // On release in the foreground, the cursor is moved to the stored, clamped position, and
        // the event reports that point.
        if (window_ && window_->IsForeground()) {
            Input_SetMousePos(mouseX_, mouseY_);
            event.x = mouseX_;
            event.y = mouseY_;
        }
        captured_ = false;
    }

    int keyboard = 0;
    if (window_) {
        if (window_->KeyHeld(VK_SHIFT)) keyboard |= OSTINP_SHIFT;
        if (window_->KeyHeld(VK_CONTROL)) keyboard |= OSTINP_CTRL;
        if (window_->KeyHeld(VK_MENU)) keyboard |= OSTINP_ALT;
        if (window_->KeyToggled(VK_CAPITAL)) keyboard |= OSTINP_CAPSLOCK;
        if (window_->KeyToggled(VK_SCROLL)) keyboard |= OSTINP_SCROLLLOCK;
        if (window_->KeyToggled(VK_NUMLOCK)) keyboard |= OSTINP_NUMLOCK;
    }
    event.flags = flags | keyboard;
    events_.push_back(event);

    // Mouse-button presses also set lastKey_, while typedChars_ gathers only nonzero characters.
    if (type == OSTINP_KEYDOWN || type == OSTINP_MBUTTONDOWN) {
        lastKey_ = event.key;
        lastChar_ = event.chr;
        if (event.chr != 0) typedChars_.push_back(event.chr);
    } else if (type == OSTINP_MOUSEMOVE) {
        // The stored position takes the clamped coordinates, not the raw ones.
        mouseX_ = event.x;
        mouseY_ = event.y;
    } else if (type == OSTINP_MOUSEWHEEL) {
        wheel_ += event.wheel;
    }
}

// While a button holds capture, the mouse counts as over the window.
void OST_Impl::UpdateMouseOver() { mouseOver_ = captured_ || (window_ && window_->CursorOverClient()); }

// This empties the frame's key bits, the event queue, the last key and character, the wheel total
// and typedChars_ together.
void OST_Impl::ClearQueue() {
    keyState_.fill(0);
    events_.clear();
    lastKey_ = lastChar_ = wheel_ = 0;
    typedChars_.clear();
}

void OST_Impl::Input_GetMousePos(float* x, float* y) {
    if (x) *x = mouseX_;
    if (y) *y = mouseY_;
}

void OST_Impl::Input_SetMousePos(float x, float y) {
    GameToScreen(&x, &y);
    // Fractional client coordinates are truncated.
    if (window_) window_->SetCursorClientPos(static_cast<int>(x), static_cast<int>(y));
}

bool OST_Impl::Input_KeyDown(int key) { return key >= 0 && key < 256 && (keyState_[key] & 1); }

bool OST_Impl::Input_KeyUp(int key) { return key >= 0 && key < 256 && (keyState_[key] & 2); }

// This reads the live key state from the window, not this frame's bits.
bool OST_Impl::Input_GetKeyState(int key) { return window_ && window_->KeyHeld(key); }

// Events come out in arrival order. A null pointer just drops the front event.
bool OST_Impl::Input_GetEvent(ostInputEvent* event) {
    if (events_.empty()) return false;
    if (event) *event = events_.front();
    events_.pop_front();
    return true;
}

// Codes in the four ranges index the digit, letter, numeric-pad and function tables. Listed codes
// have fixed names, and anything else gives "?". Every result is a static string.
const char* OST_Impl::Input_GetKeyName(int key) {
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kNumPad[] = {"NumPad 0", "NumPad 1", "NumPad 2", "NumPad 3", "NumPad 4",
                                          "NumPad 5", "NumPad 6", "NumPad 7", "NumPad 8", "NumPad 9"};
    static const char* const kFunction[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    if (key >= 48 && key <= 57) return kDigits[key - 48];
    if (key >= 65 && key <= 90) return kLetters[key - 65];
    if (key >= 96 && key <= 105) return kNumPad[key - 96];
    if (key >= 112 && key <= 123) return kFunction[key - 112];
    switch (key) {
    case 1: return "Left Mouse Button";
    case 2: return "Right Mouse Button";
    case 4: return "Middle Mouse Button";
    case 8: return "Backspace";
    case 9: return "Tab";
    case 13: return "Enter";
    case 16: return "Shift";
    case 17: return "Ctrl";
    case 18: return "Alt";
    case 19: return "Pause";
    case 20: return "Caps Lock";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left Arrow";
    case 38: return "Up Arrow";
    case 39: return "Right Arrow";
    case 40: return "Down Arrow";
    case 45: return "Insert";
    case 46: return "Delete";
    case 91: return "Left Win";
    case 92: return "Right Win";
    case 93: return "Application";
    case 106: return "Multiply";
    case 107: return "Add";
    case 109: return "Subtract";
    case 110: return "Decimal";
    case 111: return "Divide";
    case 144: return "Num Lock";
    case 145: return "Scroll Lock";
    case 186: return "Semicolon";
    case 187: return "Equals";
    case 188: return "Comma";
    case 189: return "Minus";
    case 190: return "Period";
    case 191: return "Slash";
    case 192: return "Grave";
    case 219: return "Left bracket";
    case 220: return "Backslash";
    case 221: return "Right bracket";
    case 222: return "Apostrophe";
    default: return "?";
    }
}

}  // namespace OstrinEngine
