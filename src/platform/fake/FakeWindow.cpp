/*
 * Keeps the window's state in public fields that tests set and read, and counts the calls made.
 * Create and Destroy are paired through `exists_`. Each sends WM_CREATE or WM_DESTROY through the
 * base class while the window exists.
 */
#include "platform/fake/FakeWindow.h"

#include <cctype>

namespace OstrinEngine::platform {

bool FakeWindow::Create(const WindowCreateParams& params) {
    // A refused Create changes nothing and counts nothing. A second Create without Destroy is
    // refused too.
    if (failCreate || !createError.empty() || exists_) return false;
    created = params;
    ++createCount;
    exists_ = true;
    // The queue is cleared before WM_CREATE, and the fields are set before it, so the handler sees
    // the new size and title.
    ClearQueue();
    placement = params.placement;
    style = params.style;
    title = params.title;
    clientWidth = params.placement.Width();
    clientHeight = params.placement.Height();
    SendMessage(WM_CREATE);
    return true;
}

void FakeWindow::Destroy() {
    if (!exists_) return;
    ++destroyCount;
    // WM_DESTROY is sent while Exists still reports true.
    SendMessage(WM_DESTROY);
    exists_ = false;
}

void FakeWindow::SetPlacement(const Rect& value, WindowStyle newStyle) {
    placement = value;
    style = newStyle;
    clientWidth = value.Width();
    clientHeight = value.Height();
}

bool FakeWindow::GetCursorClientPos(int& x, int& y) const {
    x = cursorX;
    y = cursorY;
    return true;
}

void FakeWindow::SetCursorClientPos(int x, int y) {
    cursorX = x;
    cursorY = y;
    cursorMoves.emplace_back(x, y);
}

void FakeWindow::ScreenToClient(int& x, int& y) const {
    // Example: screen point (110, 50) with the client origin at (100, 40) gives (10, 10).
    x -= windowX;
    y -= windowY;
}

CursorHandle FakeWindow::CreateCursor(const uint32_t* texels, int width, int height, int hotX, int hotY) {
    if (failCreateCursor || !texels || width <= 0 || height <= 0) return kNoCursor;
    CursorPicture& picture = cursorPictures[nextCursor_];
    // Copies width times height texels. Handles count up from just past kHandCursor.
    picture = {width, height, hotX, hotY, std::vector<uint32_t>(texels, texels + static_cast<size_t>(width) * height)};
    return nextCursor_++;
}

int FakeWindow::KeyCharacter(int virtualKey) const {
    if (auto found = characters.find(virtualKey); found != characters.end()) return found->second;
    // The `characters` map is checked first. Letters come out lower case unless VK_SHIFT is in
    // `held`, so 'A' gives 'a' alone and 'A' with shift. Digits and space give themselves, return
    // gives '\r' and every other key gives 0.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return KeyHeld(VK_SHIFT) ? virtualKey : std::tolower(virtualKey);
    if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE) return virtualKey;
    if (virtualKey == VK_RETURN) return '\r';
    return 0;
}

}  // namespace OstrinEngine::platform
