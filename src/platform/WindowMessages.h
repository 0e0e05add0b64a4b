/*
 * Defines the message record passed from window backends to the window procedure, along with the
 * message, command and key constants both sides compare against. It also provides helpers that
 * pack coordinates, key flags and wheel steps into wParam and lParam and read them back. The
 * packers and readers are made to round-trip, including negative values.
 */
#pragma once
// The window procedure's message vocabulary. Values are the Windows ones, since the engine's
// window procedure and its tests speak in these terms.
#include <cstdint>

namespace OstrinEngine::platform {

// What wParam and lParam hold depends on the message; the helpers below fix the layouts for
// points, keys and wheel steps.
struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_WTSSESSION_CHANGE = 0x02B1;

// DefaultProcedure compares these after masking wParam with 0xFFF0.
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_KEYMENU = 0xF100;
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t SIZE_RESTORED = 0;
constexpr uintptr_t WTS_SESSION_LOCK = 7;
constexpr uintptr_t WTS_SESSION_UNLOCK = 8;
constexpr int WHEEL_DELTA = 120;

// Virtual-key codes the engine names.
constexpr int VK_LBUTTON = 1, VK_RBUTTON = 2, VK_MBUTTON = 4;
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18;
constexpr int VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32;
constexpr int VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36;
constexpr int VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46;
constexpr int VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93, VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107;
constexpr int VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112, VK_F4 = 115, VK_F12 = 123;
constexpr int VK_NUMLOCK = 144, VK_SCROLL = 145;
constexpr int VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189, VK_OEM_PERIOD = 190;
constexpr int VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220, VK_OEM_6 = 221, VK_OEM_7 = 222;

// Packing helpers for message parameters, as the window procedure reads them.
inline intptr_t MakePointParam(int x, int y) {
    // Each coordinate is cut to 16 bits before packing, so x = -5, y = 10 gives 0x000AFFFB.
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}
// The cast to int16_t restores the sign, so the low half 0xFFFB reads back as -5.
inline int ParamX(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int ParamY(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
// Bit 0 is a repeat count of 1, bits 16 to 23 hold the scan code, bit 29 is Alt (DefaultProcedure
// tests it for Alt+F4) and bit 30 is the previous key state. For example, scan code 0x3E with Alt
// and no previous press gives 0x203E0001.
inline intptr_t MakeKeyParam(int scanCode, bool wasDown, bool altHeld = false) {
    return static_cast<intptr_t>(1u | (static_cast<uint32_t>(scanCode & 0xFF) << 16) | (altHeld ? 1u << 29 : 0u) |
                                 (wasDown ? 1u << 30 : 0u));
}
// The delta sits in the high 16 bits, so -120 becomes 0xFF880000 and WheelDelta reads back -120 by
// sign-extending the 16-bit value.
inline uintptr_t MakeWheelParam(int delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; }
inline int WheelDelta(uintptr_t wParam) { return static_cast<int16_t>((wParam >> 16) & 0xFFFF); }

}  // namespace OstrinEngine::platform
