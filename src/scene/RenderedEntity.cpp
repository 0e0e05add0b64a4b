/*
 * Turns the render box into a whole-pixel clip rectangle and sets and clears the core's clipping
 * around drawing. An entity's own box wins; otherwise, when parent boxes are used, the nearest
 * rendered ancestor that has a box supplies it.
 */
#include "scene/RenderedEntity.h"

#include <cmath>

#include "core/OST.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

void CRenderedEntity::SetRenderBox(float x, float y, float w, float h) {
    renderBox_.x1 = x;
    renderBox_.y1 = y;
    renderBox_.x2 = x + w;
    renderBox_.y2 = y + h;
    renderBox_.clean = false;
    renderBoxSet_ = true;
}

void CRenderedEntity::BoxOnScreen(int* x, int* y, int* w, int* h) const {
    const ostRect& box = renderBox_;
    float fx = box.x1, fy = box.y1, fw = box.x2 - box.x1, fh = box.y2 - box.y1;
    // In relative mode the box is scaled and offset by the entity's screen values: a box set as
    // 10, 20, 50, 40 at screen 100, 100 with scale 2 gives 120, 140, 100, 80.
    if (renderBoxRelativeMode_) {
        const float sx = GetScrScaleX(), sy = GetScrScaleY();
        fx = GetScrX() + sx * box.x1;
        fy = GetScrY() + sy * box.y1;
        fw *= sx;
        fh *= sy;
    }
    *x = static_cast<int>(std::lround(fx));
    *y = static_cast<int>(std::lround(fy));
    *w = static_cast<int>(std::lround(fw));
    *h = static_cast<int>(std::lround(fh));
}

bool CRenderedEntity::GetClipRectangle(int* x, int* y, int* w, int* h) const {
    if (renderBoxSet_) {
        BoxOnScreen(x, y, w, h);
        return true;
    }
    if (!useParentRenderBox_) return false;
    for (const CEntity* at = GetParent(); at; at = at->GetParent()) {
        const auto* rendered = dynamic_cast<const CRenderedEntity*>(at);
        if (rendered && rendered->IsRenderBoxSet()) {
            rendered->BoxOnScreen(x, y, w, h);
            return true;
        }
    }
    return false;
}

bool CRenderedEntity::BeginRenderBoxClip() {
    int x = 0, y = 0, w = 0, h = 0;
    if (!GetClipRectangle(&x, &y, &w, &h)) return true;
    const CEntityManager* manager = CEntityManager::Current();
    OST* core = manager ? manager->GetCore() : nullptr;
    // Without a core the answer is whether the box has area, so a zero or negative width or height
    // still draws nothing.
    clipApplied_ = core ? core->Gfx_SetClipping(x, y, w, h, true) : (w > 0 && h > 0);
    return clipApplied_;
}

void CRenderedEntity::EndRenderBoxClip() {
    // Clears only a clip this entity set, so an entity without a box leaves the clipping as it is.
    if (!clipApplied_) return;
    const CEntityManager* manager = CEntityManager::Current();
    if (OST* core = manager ? manager->GetCore() : nullptr) core->Gfx_SetClipping(0, 0, 0, 0, false);
    clipApplied_ = false;
}

CRenderedEntity* CreateRenderedEntity() {
    auto* entity = new CRenderedEntity();
    CEntityManager::Adopt(entity);
    return entity;
}

}  // namespace OstrinEngine
