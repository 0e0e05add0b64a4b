#pragma once
// An entity that can draw: an optional clip rectangle (the render box) and the point test.
// Derived classes' Render clips with BeginRenderBoxClip before drawing, draws nothing when it
// answers false, and ends with EndRenderBoxClip; so no clip is left active between entities.
// Boxes do not nest: an entity's clip replaces any other, and the end restores the whole screen.
#include "core/gfx/Rect.h"
#include "scene/Entity.h"

namespace OstrinEngine {

class CRenderedEntity : public CEntity {
public:
    CRenderedEntity() = default;

    // (x, y) top-left, (x + w, y + h) bottom-right; in logical-screen pixels, or in the entity's
    // own units (moved and scaled with it, not rotated) in relative mode.
    virtual void SetRenderBox(float x, float y, float w, float h);
    // Clips no more; the rectangle keeps its values.
    virtual void ResetRenderBox() { renderBoxSet_ = false; }
    virtual bool IsRenderBoxSet() const { return renderBoxSet_; }
    virtual void SetRenderBoxRelativeMode(bool relative) { renderBoxRelativeMode_ = relative; }
    virtual bool IsRenderBoxRelativeMode() const { return renderBoxRelativeMode_; }
    // Without a box of its own, clip to the nearest rendered ancestor's box.
    virtual void SetUseParentRenderBox(bool use) { useParentRenderBox_ = use; }
    virtual bool GetUseParentRenderBox() const { return useParentRenderBox_; }
    // Whether the logical-screen point is on the entity; nothing is, here.
    virtual bool TestPoint(float, float) { return false; }

    ostRect& GetRenderBox() { return renderBox_; }
    const ostRect& GetRenderBox() const { return renderBox_; }

    // The logical-screen rectangle the entity clips to, rounded to whole pixels (halves away from
    // zero): its own box, else (when asked to) the nearest ancestor's. False when there is none.
    bool GetClipRectangle(int* x, int* y, int* w, int* h) const;
    // False when nothing of the box is on screen: draw nothing then.
    bool BeginRenderBoxClip();
    void EndRenderBoxClip();

private:
    void BoxOnScreen(int* x, int* y, int* w, int* h) const;

    bool renderBoxSet_ = false;
    bool renderBoxRelativeMode_ = false;
    bool useParentRenderBox_ = false;
    ostRect renderBox_;
    bool clipApplied_ = false;
};

// A rendered entity for scripts. The entity manager owns it, as it owns every entity, but never
// updates it nor finds it by name; it is deleted when destroyed, or at teardown.
CRenderedEntity* CreateRenderedEntity();

}  // namespace OstrinEngine
