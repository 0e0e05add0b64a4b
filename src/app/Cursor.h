#pragma once
// A named custom cursor: an animation the engine draws at the mouse, the system cursor shown
// in its place when the system draws the cursor, and how the animation is turned and placed.
#include <string>

#include "platform/Window.h"

namespace OstrinEngine {

class ostAnimation;

// What shows over the client area: the system cursor, the engine's animation, or both.
enum ECursorDisplayMode : int {
    CURSOR_NONE = 0,           // nothing at all
    CURSOR_CUSTOM = 1,         // the animation, drawn by the engine
    CURSOR_SYSTEM = 2,         // the system arrow
    CURSOR_SYSTEM_CUSTOM = 3,  // the current cursor's system cursor
    CURSOR_BESIDE_ARROW = 4,   // the arrow, with the animation small beside it
};

class CCursor {
public:
    CCursor() = default;
    // Frees a system cursor made from a picture.
    ~CCursor();
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // Draws the animation as the display mode asks, at the mouse (x, y).
    void Render(int mode, float x, float y);
    void Update(float dt);

    bool besideArrow = true;
    ostAnimation* animation = nullptr;  // owned by the resource-script manager
    platform::CursorHandle cursorHandle = platform::kArrowCursor;
    std::string name;
    float angle = 0.0f;  // radians
};

}  // namespace OstrinEngine
