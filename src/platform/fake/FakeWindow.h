#pragma once
// A window for tests: messages are injected, the cursor and keyboard are set by the test.
#include <map>
#include <set>
#include <vector>

#include "platform/Window.h"

namespace OstrinEngine::platform {

class FakeWindow final : public IWindow {
public:
    bool Create(const WindowCreateParams& params) override;
    std::string CreateError() const override { return createError; }
    void Destroy() override;
    bool Exists() const override { return exists_; }
    void Show() override { shown = true; }
    void Minimize() override { ++minimizeCount; }
    void SetPlacement(const Rect& placement, WindowStyle style) override;
    void SetTitle(const std::u16string& value) override { title = value; }
    void SetIcon(const std::string& iconName) override { icon = iconName; }
    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }

    bool GetCursorClientPos(int& x, int& y) const override;
    void SetCursorClientPos(int x, int y) override;
    bool CursorOverClient() const override { return cursorOver; }
    void ScreenToClient(int& x, int& y) const override;
    void SetCapture(bool value) override { captured = value; }
    bool IsForeground() const override { return foreground; }
    void ShowSystemCursor(bool shown_) override { systemCursorShown = shown_; }
    CursorHandle CreateCursor(const uint32_t* texels, int width, int height, int hotX, int hotY) override;
    void FreeCursor(CursorHandle cursor) override { cursorPictures.erase(cursor); }
    void SetCursorShape(CursorHandle cursor) override { cursorShape = cursor; }
    bool KeyHeld(int virtualKey) const override { return held.count(virtualKey) != 0; }
    bool KeyToggled(int virtualKey) const override { return toggled.count(virtualKey) != 0; }
    int KeyCharacter(int virtualKey) const override;

    // A message as if the system had queued it.
    void Inject(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) { PostMessage(message, wParam, lParam); }
    // Called on every pump, before queued messages are taken: lets a test inject at a frame.
    std::function<void()> onPump;

    WindowCreateParams created;
    int createCount = 0, destroyCount = 0, minimizeCount = 0;
    bool failCreate = false;
    std::string createError;  // when set, Create fails with this reason
    bool shown = false;
    std::u16string title;
    std::string icon;
    Rect placement;
    WindowStyle style = WindowStyle::Windowed;
    int clientWidth = 0, clientHeight = 0;
    int windowX = 0, windowY = 0;  // client origin in screen coordinates
    int cursorX = 0, cursorY = 0;  // client coordinates
    bool cursorOver = true, captured = false, foreground = true, systemCursorShown = true;
    // A cursor picture as it was handed over.
    struct CursorPicture {
        int width = 0, height = 0, hotX = 0, hotY = 0;
        std::vector<uint32_t> texels;
    };
    std::map<CursorHandle, CursorPicture> cursorPictures;  // made and not yet freed
    CursorHandle cursorShape = kArrowCursor;
    bool failCreateCursor = false;
    std::set<int> held, toggled;
    // The character a key's press gives, over the built-in ones (a code-page byte, as the real window's).
    std::map<int, int> characters;
    std::vector<std::pair<int, int>> cursorMoves;

protected:
    void PumpSystemEvents() override {
        if (onPump) onPump();
    }
    void OnDestroyed() override {}

private:
    bool exists_ = false;
    CursorHandle nextCursor_ = kHandCursor + 1;
};

}  // namespace OstrinEngine::platform
