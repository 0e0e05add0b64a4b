/*
 * Releases a cursor's own system cursor when it is destroyed, and draws and advances its animation
 * for the engine.
 */
#include "app/Cursor.h"

#include "app/Engine.h"
#include "core/OST_Impl.h"
#include "core/gfx/Animation.h"

namespace OstrinEngine {

CCursor::~CCursor() {
    if (cursorHandle == platform::kNoCursor || cursorHandle == platform::kArrowCursor ||
        cursorHandle == platform::kHandCursor)
        return;
    CEngine* engine = CEngine::Current();
    if (auto* core = engine ? dynamic_cast<OST_Impl*>(engine->GetOST()) : nullptr) core->FreeSystemCursor(cursorHandle);
}

void CCursor::Render(int mode, float x, float y) {
    if (!animation) return;
    // Other modes draw nothing here; beside the arrow the animation is unturned at 0.7 scale and
    // offset, so a mouse at (100, 50) draws it at (120, 65).
    if (mode == CURSOR_CUSTOM)
        animation->RenderEx(x, y, angle, 1.0f, 1.0f);
    else if (mode == CURSOR_BESIDE_ARROW && besideArrow)
        animation->RenderEx(x + 20.0f, y + 15.0f, 0.0f, 0.7f, 0.7f);
}

void CCursor::Update(float dt) {
    if (animation && animation->IsPlaying()) animation->Update(dt);
}

}  // namespace OstrinEngine
