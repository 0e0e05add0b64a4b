#pragma once
// The game window and its event source. Real: SDL2. Fake: messages injected by tests.
#include <deque>
#include <functional>
#include <string>

#include "platform/WindowMessages.h"

namespace OstrinEngine::platform {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

enum class WindowStyle {
    Windowed,    // popup with caption, system menu and minimise box
    FullScreen,  // popup, topmost
    Child,       // inside a parent window
};

struct WindowCreateParams {
    std::u16string title;
    Rect placement;
    WindowStyle style = WindowStyle::Windowed;
    void* parent = nullptr;
};

// A cursor shape shown over the client area (HCURSOR). The stock shapes have fixed handles;
// pictures get new ones that are never given twice, so a freed handle never names another
// picture: it, like any unknown handle, shows no cursor.
using CursorHandle = uint32_t;
constexpr CursorHandle kNoCursor = 0;
constexpr CursorHandle kArrowCursor = 1;  // IDC_ARROW
constexpr CursorHandle kHandCursor = 2;   // IDC_HAND

// The window procedure: called for every dispatched or sent message.
using WindowProcedure = std::function<intptr_t(const WindowMessage&)>;

class IWindow {
public:
    virtual ~IWindow() = default;

    // CreateWindowExW: sends WM_CREATE. The window starts hidden.
    virtual bool Create(const WindowCreateParams& params) = 0;
    // Why the last Create failed, in the system's words; empty when it did not.
    virtual std::string CreateError() const { return {}; }
    // DestroyWindow: sends WM_DESTROY, then the window is gone.
    virtual void Destroy() = 0;
    virtual bool Exists() const = 0;
    virtual void Show() = 0;
    virtual void Minimize() = 0;
    virtual void SetPlacement(const Rect& placement, WindowStyle style) = 0;
    virtual void SetTitle(const std::u16string& title) = 0;
    virtual void SetIcon(const std::string& iconName) = 0;
    // The client area's size in window pixels.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;

    void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }

    // PeekMessage with removal: translates pending system events first.
    bool PeekMessage(WindowMessage& out);
    intptr_t DispatchMessage(const WindowMessage& message);
    // SendMessage: the procedure at once.
    intptr_t SendMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostMessage(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostQuitMessage(int exitCode);
    // DefWindowProc: what the system does with a message the procedure leaves to it.
    intptr_t DefaultProcedure(const WindowMessage& message);

    // Mouse and keyboard state the input code reads.
    virtual bool GetCursorClientPos(int& x, int& y) const = 0;  // GetCursorPos + ScreenToClient
    virtual void SetCursorClientPos(int x, int y) = 0;          // ClientToScreen + SetCursorPos
    virtual bool CursorOverClient() const = 0;                  // WindowFromPoint is our client area
    virtual void ScreenToClient(int& x, int& y) const = 0;
    virtual void SetCapture(bool captured) = 0;
    virtual bool IsForeground() const = 0;
    virtual void ShowSystemCursor(bool shown) = 0;
    // CreateIconIndirect: a cursor from a picture of width x height A8R8G8B8 texels, top row
    // first, with its hot spot; kNoCursor when it cannot be made.
    virtual CursorHandle CreateCursor(const uint32_t* texels, int width, int height, int hotX, int hotY) = 0;
    virtual void FreeCursor(CursorHandle cursor) = 0;  // DestroyCursor
    // SetCursor: the shape shown while the system cursor is shown.
    virtual void SetCursorShape(CursorHandle cursor) = 0;
    // GetKeyState: held (high bit) and toggled (low bit) for a virtual-key code.
    virtual bool KeyHeld(int virtualKey) const = 0;
    virtual bool KeyToggled(int virtualKey) const = 0;
    // ToAscii: the character a key gives in the current keyboard state, 0 for none.
    virtual int KeyCharacter(int virtualKey) const = 0;

protected:
    // Moves translated system events into the posted queue.
    virtual void PumpSystemEvents() = 0;
    virtual void OnDestroyed() = 0;
    // A new window starts with an empty queue: a quit left by the previous one is not its own.
    void ClearQueue() {
        posted_.clear();
        quitPosted_ = false;
    }

    std::deque<WindowMessage> posted_;
    WindowProcedure procedure_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
};

}  // namespace OstrinEngine::platform
