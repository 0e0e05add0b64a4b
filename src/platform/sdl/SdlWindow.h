#pragma once
#include <deque>
#include <map>

#include "platform/Window.h"

struct SDL_Window;
struct SDL_Cursor;

namespace OstrinEngine::platform {

class SdlWindow final : public IWindow {
public:
    ~SdlWindow() override;

    bool Create(const WindowCreateParams& params) override;
    std::string CreateError() const override { return createError_; }
    void Destroy() override;
    bool Exists() const override { return window_ != nullptr; }
    void Show() override;
    void Minimize() override;
    void SetPlacement(const Rect& placement, WindowStyle style) override;
    void SetTitle(const std::u16string& title) override;
    void SetIcon(const std::string& iconName) override;
    int ClientWidth() const override;
    int ClientHeight() const override;

    bool GetCursorClientPos(int& x, int& y) const override;
    void SetCursorClientPos(int x, int y) override;
    bool CursorOverClient() const override;
    void ScreenToClient(int& x, int& y) const override;
    void SetCapture(bool captured) override;
    bool IsForeground() const override;
    void ShowSystemCursor(bool shown) override;
    CursorHandle CreateCursor(const uint32_t* texels, int width, int height, int hotX, int hotY) override;
    void FreeCursor(CursorHandle cursor) override;
    void SetCursorShape(CursorHandle cursor) override;
    bool KeyHeld(int virtualKey) const override;
    bool KeyToggled(int virtualKey) const override;
    int KeyCharacter(int virtualKey) const override;

    SDL_Window* Handle() const { return window_; }

    // SDL keycode to virtual-key code (0 for keys the engine has no code for).
    static int VirtualKeyFromKeycode(int keycode);
    // A key's virtual-key code: from the layout's keycode, else from the key's place.
    static int VirtualKeyFromKeysym(int keycode, int scancode);

protected:
    void PumpSystemEvents() override;
    void OnDestroyed() override {}

private:
    struct KeyCharacterRecord {
        int virtualKey;
        int character;
    };
    void RecordKeyCharacter(int virtualKey, int character);
    // The window exists on a server still there: after a lost display nothing may reach it.
    bool Live() const;

    SDL_Window* window_ = nullptr;
    std::string createError_;
    // Every cursor made and not freed, the stock ones once asked for.
    std::map<CursorHandle, SDL_Cursor*> cursors_;
    CursorHandle nextCursor_ = kHandCursor + 1;
    bool shapeMissing_ = false;  // the shape asked for last names no cursor
    bool closedOnQuitRequest_ = false;
    bool altHeld_ = false;
    // The character of each posted key message, in posting order, for KeyCharacter when the
    // message is dispatched; a key's release gives the character of its press.
    mutable std::deque<KeyCharacterRecord> keyCharacters_;
    int pressCharacters_[256] = {};
    mutable bool textAwaited_ = false;
};

}  // namespace OstrinEngine::platform
