// The system cursor over the core's window: its shape, and whether it shows at all.
//
// Decision: the engine draws the animated game cursors itself. The system cursor over the window is
// the arrow, the hand, or one made from the first frame of a cursor's own animation picture, which
// stands in for cursor resources built into a program. A new shape or visibility is applied at once
// (SetSystemCursor, the hide-mouse state, activation), so nothing has to move the pointer to show
// it.
#include <algorithm>
#include <vector>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

using namespace platform;

void OST_Impl::ShowCursorState() {
    if (!window_) return;
    // Hidden over the active window when the game asks for it; no cursor shows none anywhere.
    const bool shown = !(hideMouse_ && active_) && systemCursor_ != kNoCursor;
    if (shown) window_->SetCursorShape(systemCursor_);
    window_->ShowSystemCursor(shown);
}

void OST_Impl::SetSystemCursor(CursorHandle cursor) {
    systemCursor_ = cursor;
    ShowCursorState();
}

CursorHandle OST_Impl::CreateSystemCursor(ostTexture texture, int left, int top, int width, int height, int hotX,
                                          int hotY) {
    if (!texture || width <= 0 || height <= 0 || left < 0 || top < 0) return kNoCursor;
    const int imageWidth = Texture_GetWidth(texture, true), imageHeight = Texture_GetHeight(texture, true);
    // Only what lies inside the picture: a rectangle beyond it gives a smaller cursor.
    width = std::min(width, imageWidth - left);
    height = std::min(height, imageHeight - top);
    if (width <= 0 || height <= 0) return kNoCursor;
    const uint32_t* texels = Texture_Lock(texture, true);
    if (!texels) return kNoCursor;
    const size_t pitch = static_cast<size_t>(Texture_GetWidth(texture));
    std::vector<uint32_t> picture;
    picture.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = texels + (static_cast<size_t>(top) + y) * pitch + left;
        picture.insert(picture.end(), row, row + width);
    }
    Texture_Unlock(texture);
    return Window().CreateCursor(picture.data(), width, height, hotX, hotY);
}

void OST_Impl::FreeSystemCursor(CursorHandle cursor) {
    if (cursor == systemCursor_) SetSystemCursor(kArrowCursor);
    Window().FreeCursor(cursor);
}

}  // namespace OstrinEngine
