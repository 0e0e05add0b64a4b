// Decision: window decorations belong to the desktop; the nominal frame used to turn a client size
// into an outer one is 1 pixel with a 24-pixel caption.
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utf8.h>

#include "platform/posix/QuitSignals.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlDisplayLoss.h"
#include "platform/sdl/SdlVideo.h"

namespace OstrinEngine::platform {
namespace {

// Virtual-key codes only this translation names.
constexpr int kVkCancel = 3, kVkClear = 12, kVkSelect = 41, kVkExecute = 43, kVkSnapshot = 44, kVkHelp = 47;
constexpr int kVkSleep = 95, kVkSeparator = 108, kVkF13 = 124, kVkOem102 = 226;

struct KeyPair {
    SDL_Keycode keycode;
    int virtualKey;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU}, {SDLK_RALT, VK_MENU}, {SDLK_PAUSE, VK_PAUSE}, {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_PAGEUP, VK_PRIOR}, {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END}, {SDLK_HOME, VK_HOME}, {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP}, {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN}, {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE}, {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN}, {SDLK_APPLICATION, VK_APPS}, {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, VK_SUBTRACT}, {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL}, {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA}, {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2}, {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5}, {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7}, {SDLK_MENU, VK_APPS}, {SDLK_CANCEL, kVkCancel}, {SDLK_CLEAR, kVkClear},
    {SDLK_SELECT, kVkSelect}, {SDLK_EXECUTE, kVkExecute}, {SDLK_PRINTSCREEN, kVkSnapshot}, {SDLK_HELP, kVkHelp},
    {SDLK_SLEEP, kVkSleep}, {SDLK_KP_COMMA, kVkSeparator}, {SDLK_AC_BACK, 166}, {SDLK_AC_FORWARD, 167},
    {SDLK_AC_REFRESH, 168}, {SDLK_AC_STOP, 169}, {SDLK_AC_SEARCH, 170}, {SDLK_AC_BOOKMARKS, 171},
    {SDLK_AC_HOME, 172}, {SDLK_AUDIOMUTE, 173}, {SDLK_VOLUMEDOWN, 174}, {SDLK_VOLUMEUP, 175},
    {SDLK_AUDIONEXT, 176}, {SDLK_AUDIOPREV, 177}, {SDLK_AUDIOSTOP, 178}, {SDLK_AUDIOPLAY, 179}, {SDLK_MAIL, 180},
    {SDLK_MEDIASELECT, 181}, {SDLK_APP1, 182}, {SDLK_APP2, 183},
};

// Keys by their place on the keyboard, as the system the engine was made for names the keys of
// a layout whose own characters have no code (Cyrillic letters, umlauts, symbols on the digits).
struct ScancodePair {
    SDL_Scancode scancode;
    int virtualKey;
};

constexpr ScancodePair kKeyPlaces[] = {
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
};

int VirtualKeyFromPlace(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    for (const ScancodePair& pair : kKeyPlaces)
        if (pair.scancode == scancode) return pair.virtualKey;
    // Keys without a character have the same code in every layout.
    return SdlWindow::VirtualKeyFromKeycode(SDL_SCANCODE_TO_KEYCODE(scancode));
}

SDL_Scancode ScancodeFromVirtualKey(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return SDL_GetScancodeFromKey(SDLK_a + (virtualKey - 'A'));
    if (virtualKey >= '0' && virtualKey <= '9') return SDL_GetScancodeFromKey(SDLK_0 + (virtualKey - '0'));
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (virtualKey - VK_F1));
    if (virtualKey >= kVkF13 && virtualKey < kVkF13 + 12)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + (virtualKey - kVkF13));
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return virtualKey == VK_NUMPAD0 ? SDL_SCANCODE_KP_0
                                        : static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (virtualKey - VK_NUMPAD0 - 1));
    for (const KeyPair& pair : kKeys)
        if (pair.virtualKey == virtualKey) return SDL_GetScancodeFromKey(pair.keycode);
    return SDL_SCANCODE_UNKNOWN;
}

// The US layout's shifted symbols, as ToAscii gives them there.
char ShiftedSymbol(int virtualKey) {
    switch (virtualKey) {
    case '1': return '!'; case '2': return '@'; case '3': return '#'; case '4': return '$';
    case '5': return '%'; case '6': return '^'; case '7': return '&'; case '8': return '*';
    case '9': return '('; case '0': return ')';
    case VK_OEM_1: return ':'; case VK_OEM_PLUS: return '+'; case VK_OEM_COMMA: return '<';
    case VK_OEM_MINUS: return '_'; case VK_OEM_PERIOD: return '>'; case VK_OEM_2: return '?';
    case VK_OEM_3: return '~'; case VK_OEM_4: return '{'; case VK_OEM_5: return '|';
    case VK_OEM_6: return '}'; case VK_OEM_7: return '"';
    default: return 0;
    }
}

char PlainSymbol(int virtualKey) {
    switch (virtualKey) {
    case VK_OEM_1: return ';'; case VK_OEM_PLUS: return '='; case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-'; case VK_OEM_PERIOD: return '.'; case VK_OEM_2: return '/';
    case VK_OEM_3: return '`'; case VK_OEM_4: return '['; case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']'; case VK_OEM_7: return '\'';
    case VK_MULTIPLY: return '*'; case VK_ADD: return '+'; case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.'; case VK_DIVIDE: return '/';
    default: return 0;
    }
}

// A character as a byte of the code page of its script, as the system the engine was made for
// gives characters to the game: Western European letters as themselves (Latin-1 / 1252),
// Cyrillic letters as in code page 1251; 0 for what neither holds.
int ByteFromCodePoint(uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    if (codePoint >= 0x410 && codePoint <= 0x44F) return static_cast<int>(codePoint - 0x410 + 0xC0);
    if (codePoint == 0x401) return 0xA8;  // Ё
    if (codePoint == 0x451) return 0xB8;  // ё
    return 0;
}

int UpperCase(int character) {
    if (character >= 'a' && character <= 'z') return character - 'a' + 'A';
    // Latin-1 and code page 1251 both put their capitals 0x20 below the small letters here.
    if (character >= 0xE0 && character <= 0xFE && character != 0xF7) return character - 0x20;
    return character;
}

// The character of a key from its layout's key code and the modifiers, for presses that bring no
// text of their own (control keys, Ctrl held, or no text input at all).
int CharacterFromKey(int virtualKey, SDL_Keycode keycode, Uint16 mods) {
    const bool ctrl = mods & KMOD_CTRL, alt = mods & KMOD_ALT;
    if (ctrl && !alt) {
        // Control codes, as Ctrl+key gives them: Ctrl+A is 1 ... Ctrl+Z is 26.
        if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 1;
        switch (virtualKey) {
        case VK_RETURN: return '\n';
        case VK_BACK: return 127;
        case VK_ESCAPE: return 27;
        case VK_SPACE: return ' ';
        default: return 0;
        }
    }
    switch (virtualKey) {
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    default: break;
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) return '0' + (virtualKey - VK_NUMPAD0);
    if (char symbol = PlainSymbol(virtualKey); symbol && virtualKey >= VK_MULTIPLY && virtualKey <= VK_DIVIDE)
        return symbol;
    if (keycode & SDLK_SCANCODE_MASK) return 0;
    const int character = ByteFromCodePoint(static_cast<uint32_t>(keycode));
    if (character < ' ' || character == 127) return 0;
    const bool shift = mods & KMOD_SHIFT, caps = mods & KMOD_CAPS;
    const int upper = UpperCase(character);
    if (upper != character) return shift != caps ? upper : character;
    if (shift) {
        if (char symbol = ShiftedSymbol(virtualKey)) return symbol;
    }
    return character;
}

// The first character of an SDL text, as a byte (see ByteFromCodePoint).
int ByteFromText(const char* text) {
    const char* end = text + std::strlen(text);
    if (text == end || !utf8::is_valid(text, end)) return 0;
    return ByteFromCodePoint(utf8::unchecked::next(text));
}

}  // namespace

int SdlWindow::VirtualKeyFromKeysym(int keycode, int scancode) {
    if (const int virtualKey = VirtualKeyFromKeycode(keycode)) return virtualKey;
    return VirtualKeyFromPlace(static_cast<SDL_Scancode>(scancode));
}

int SdlWindow::VirtualKeyFromKeycode(int keycode) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return VK_F1 + (keycode - SDLK_F1);
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return kVkF13 + (keycode - SDLK_F13);
    if (keycode == SDLK_KP_0) return VK_NUMPAD0;
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (keycode - SDLK_KP_1);
    for (const KeyPair& pair : kKeys)
        if (pair.keycode == keycode) return pair.virtualKey;
    return 0;
}

SdlWindow::~SdlWindow() {
    sdl::StopWatchingDisplayLoss();
    if (DisplayLost()) return;  // nothing of the window is left to free on the server
    if (window_) SDL_DestroyWindow(window_);
    if (!cursors_.empty()) SDL_SetCursor(SDL_GetDefaultCursor());
    for (const auto& [handle, cursor] : cursors_) SDL_FreeCursor(cursor);
}

bool SdlWindow::Live() const { return window_ && !DisplayLost(); }

bool SdlWindow::Create(const WindowCreateParams& params) {
    if (window_) {
        createError_ = "the window exists already";
        return false;
    }
    if (!sdl::EnsureVideo()) {
        createError_ = sdl::VideoError();
        return false;
    }
    createError_.clear();
    const FrameMetrics frame = SdlDisplay::kFrame;
    int x = params.placement.left, y = params.placement.top;
    int w = params.placement.Width(), h = params.placement.Height();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (params.style == WindowStyle::Windowed) {
        // The placement is the outer rectangle; SDL places the client area.
        x += frame.dialogFrameX;
        y += frame.dialogFrameY + frame.captionHeight;
        w -= 2 * frame.dialogFrameX;
        h -= 2 * frame.dialogFrameY + frame.captionHeight;
    } else if (params.style == WindowStyle::FullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    std::string title;
    utf8::utf16to8(params.title.begin(), params.title.end(), std::back_inserter(title));
    // The graphics device keeps depth and stencil in framebuffers of its own and never draws
    // into the window with them: a window without them spares a buffer of its whole size.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow(title.c_str(), x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
    if (!window_) {
        createError_ = SDL_GetError();
        return false;
    }
    sdl::WatchDisplayLoss(window_);
    ClearQueue();
    SendMessage(WM_CREATE);
    return true;
}

void SdlWindow::Destroy() {
    if (!window_) return;
    SendMessage(WM_DESTROY);
    sdl::StopWatchingDisplayLoss();
    if (!DisplayLost()) SDL_DestroyWindow(window_);
    window_ = nullptr;
    keyCharacters_.clear();
    textAwaited_ = false;
    OnDestroyed();
}

void SdlWindow::Show() {
    if (!Live()) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlWindow::Minimize() {
    if (Live()) SDL_MinimizeWindow(window_);
}

void SdlWindow::SetPlacement(const Rect& placement, WindowStyle style) {
    if (!Live()) return;
    if (style == WindowStyle::FullScreen) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    const FrameMetrics frame = SdlDisplay::kFrame;
    const int extraW = style == WindowStyle::Windowed ? 2 * frame.dialogFrameX : 0;
    const int extraH = style == WindowStyle::Windowed ? 2 * frame.dialogFrameY + frame.captionHeight : 0;
    SDL_SetWindowSize(window_, placement.Width() - extraW, placement.Height() - extraH);
    SDL_SetWindowPosition(window_, placement.left + extraW / 2, placement.top + extraH - frame.dialogFrameY);
}

void SdlWindow::SetTitle(const std::u16string& title) {
    if (!Live()) return;
    std::string utf8Title;
    utf8::utf16to8(title.begin(), title.end(), std::back_inserter(utf8Title));
    SDL_SetWindowTitle(window_, utf8Title.c_str());
}

void SdlWindow::SetIcon(const std::string& iconName) {
    // Icons are pictures of the game: a BMP file of that name, when there is one.
    if (!Live() || iconName.size() < 4 || iconName.compare(iconName.size() - 4, 4, ".bmp") != 0) return;
    if (SDL_Surface* icon = SDL_LoadBMP(iconName.c_str())) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

int SdlWindow::ClientWidth() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlWindow::ClientHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return h;
}

bool SdlWindow::GetCursorClientPos(int& x, int& y) const {
    if (!Live()) return false;
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window_, &wx, &wy);
    x = gx - wx;
    y = gy - wy;
    return true;
}

void SdlWindow::SetCursorClientPos(int x, int y) {
    if (Live()) SDL_WarpMouseInWindow(window_, x, y);
}

bool SdlWindow::CursorOverClient() const { return window_ && SDL_GetMouseFocus() == window_; }

void SdlWindow::ScreenToClient(int& x, int& y) const {
    int wx = 0, wy = 0;
    if (window_) SDL_GetWindowPosition(window_, &wx, &wy);
    x -= wx;
    y -= wy;
}

void SdlWindow::SetCapture(bool captured) {
    if (!DisplayLost()) SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

bool SdlWindow::IsForeground() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
}

void SdlWindow::ShowSystemCursor(bool shown) {
    if (!DisplayLost()) SDL_ShowCursor(shown && !shapeMissing_ ? SDL_ENABLE : SDL_DISABLE);
}

CursorHandle SdlWindow::CreateCursor(const uint32_t* texels, int width, int height, int hotX, int hotY) {
    if (!texels || width <= 0 || height <= 0 || DisplayLost() || !sdl::EnsureVideo()) return kNoCursor;
    // A8R8G8B8 texels are ARGB8888 words; SDL copies the picture into the cursor.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(texels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return kNoCursor;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1), std::clamp(hotY, 0, height - 1));
    SDL_FreeSurface(surface);
    if (!cursor) return kNoCursor;
    cursors_[nextCursor_] = cursor;
    return nextCursor_++;
}

void SdlWindow::FreeCursor(CursorHandle handle) {
    // The stock shapes are kept for the process.
    if (handle <= kHandCursor) return;
    const auto found = cursors_.find(handle);
    if (found == cursors_.end()) return;
    if (DisplayLost()) {
        cursors_.erase(found);
        return;
    }
    if (SDL_GetCursor() == found->second) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        shapeMissing_ = true;
    }
    SDL_FreeCursor(found->second);
    cursors_.erase(found);
}

void SdlWindow::SetCursorShape(CursorHandle handle) {
    if (DisplayLost() || !sdl::EnsureVideo()) return;
    auto found = cursors_.find(handle);
    if (found == cursors_.end() && (handle == kArrowCursor || handle == kHandCursor)) {
        SDL_Cursor* stock = SDL_CreateSystemCursor(handle == kHandCursor ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
        if (!stock) {
            // A driver without cursors of its own keeps its one default cursor.
            shapeMissing_ = false;
            SDL_SetCursor(SDL_GetDefaultCursor());
            return;
        }
        found = cursors_.emplace(handle, stock).first;
    }
    // An unknown handle shows nothing, as no cursor does.
    shapeMissing_ = found == cursors_.end();
    if (shapeMissing_) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(found->second);
}

bool SdlWindow::KeyHeld(int virtualKey) const {
    const SDL_Keymod mods = SDL_GetModState();
    switch (virtualKey) {
    case VK_SHIFT: return mods & KMOD_SHIFT;
    case VK_CONTROL: return mods & KMOD_CTRL;
    case VK_MENU: return mods & KMOD_ALT;
    case VK_LBUTTON: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
    case VK_RBUTTON: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK;
    case VK_MBUTTON: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MMASK;
    default: break;
    }
    const SDL_Scancode scancode = ScancodeFromVirtualKey(virtualKey);
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    return SDL_GetKeyboardState(nullptr)[scancode] != 0;
}

bool SdlWindow::KeyToggled(int virtualKey) const {
    const SDL_Keymod mods = SDL_GetModState();
    switch (virtualKey) {
    case VK_CAPITAL: return mods & KMOD_CAPS;
    case VK_NUMLOCK: return mods & KMOD_NUM;
    case VK_SCROLL: return mods & KMOD_SCROLL;
    default: return false;
    }
}

int SdlWindow::KeyCharacter(int virtualKey) const {
    // The character recorded when the key's message was posted; messages are dispatched in the
    // order they were posted, so records before it belong to messages handled without asking.
    for (auto record = keyCharacters_.begin(); record != keyCharacters_.end(); ++record) {
        if (record->virtualKey != virtualKey) continue;
        const int character = record->character;
        keyCharacters_.erase(keyCharacters_.begin(), record + 1);
        textAwaited_ = false;  // a text still to come cannot belong to a handled message
        return character;
    }
    const SDL_Scancode scancode = ScancodeFromVirtualKey(virtualKey);
    const SDL_Keycode keycode = scancode == SDL_SCANCODE_UNKNOWN ? SDLK_UNKNOWN : SDL_GetKeyFromScancode(scancode);
    return CharacterFromKey(virtualKey, keycode, static_cast<Uint16>(SDL_GetModState()));
}

void SdlWindow::RecordKeyCharacter(int virtualKey, int character) {
    // Bounded, for a window whose messages nobody asks about.
    if (keyCharacters_.size() >= 256) keyCharacters_.pop_front();
    keyCharacters_.push_back({virtualKey, character});
}

void SdlWindow::PumpSystemEvents() {
    // SIGTERM, SIGINT, SIGHUP and a lost display take the close command's path, so the game saves. That close always ends
    // the game: a later request only ends the script that runs (the signal handler's part), so a
    // close script that never returns is not started again.
    if (posix::TakeQuitRequest() && window_ && !closedOnQuitRequest_) {
        closedOnQuitRequest_ = true;
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // A server that went away has no more events, and its connection may be held by the thread
    // that met the loss.
    if (DisplayLost()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A key's text comes as the event right after its press.
        const bool textFollowsPress = textAwaited_;
        textAwaited_ = false;
        switch (event.type) {
        case SDL_QUIT:  // asked for by SDL itself: the same path
            if (window_) PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT:
            if (!window_ || event.window.windowID != SDL_GetWindowID(window_)) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: PostMessage(WM_ACTIVATE, 1, 0); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: PostMessage(WM_ACTIVATE, WA_INACTIVE, 0); break;
            case SDL_WINDOWEVENT_MINIMIZED: PostMessage(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0); break;
            case SDL_WINDOWEVENT_EXPOSED: PostMessage(WM_PAINT); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                PostMessage(WM_SIZE, SIZE_RESTORED, MakePointParam(event.window.data1, event.window.data2));
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int virtualKey = VirtualKeyFromKeysym(event.key.keysym.sym, event.key.keysym.scancode);
            if (!virtualKey) break;
            const bool down = event.type == SDL_KEYDOWN;
            if (down) {
                pressCharacters_[virtualKey & 0xFF] =
                    CharacterFromKey(virtualKey, event.key.keysym.sym, event.key.keysym.mod);
                const Uint16 mods = event.key.keysym.mod;
                // Ctrl without Alt makes control codes, whatever text the layout would give.
                textAwaited_ = !(mods & KMOD_CTRL) || (mods & KMOD_ALT);
            }
            RecordKeyCharacter(virtualKey, pressCharacters_[virtualKey & 0xFF]);
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (virtualKey == VK_MENU) altHeld_ = down;
            // As on the system the engine was made for: keys with Alt held, and F10, are system keys.
            const bool system = alt || altHeld_ || virtualKey == VK_F1 + 9 || virtualKey == VK_MENU;
            const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            PostMessage(message, static_cast<uintptr_t>(virtualKey),
                        MakeKeyParam(event.key.keysym.scancode, down ? event.key.repeat != 0 : true, alt));
            break;
        }
        case SDL_TEXTINPUT:
            // The layout's own character for the press just posted (shifted symbols, AltGr,
            // dead keys, letters of other scripts).
            if (textFollowsPress && !keyCharacters_.empty()) {
                if (const int character = ByteFromText(event.text.text)) {
                    keyCharacters_.back().character = character;
                    pressCharacters_[keyCharacters_.back().virtualKey & 0xFF] = character;
                }
            }
            break;
        case SDL_MOUSEMOTION:
            PostMessage(WM_MOUSEMOVE, 0, MakePointParam(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int index = event.button.button == SDL_BUTTON_LEFT ? 0 : event.button.button == SDL_BUTTON_RIGHT ? 1
                        : event.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (index < 0) break;
            static constexpr uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static constexpr uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            static constexpr uint32_t kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
            uint32_t message = event.type == SDL_MOUSEBUTTONUP ? kUp[index]
                               : event.button.clicks == 2  ? kDouble[index] : kDown[index];
            PostMessage(message, 0, MakePointParam(event.button.x, event.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            int delta = event.wheel.y * WHEEL_DELTA;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            PostMessage(WM_MOUSEWHEEL, MakeWheelParam(delta), MakePointParam(gx, gy));
            break;
        }
        default: break;
        }
    }
}

}  // namespace OstrinEngine::platform
