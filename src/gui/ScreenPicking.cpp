/*
 * Finds the object and the control under a point. Each list gives its topmost pickable entry, and
 * PickUnderPoint then keeps only the upper of the two, using the same layer-then-Z order.
 */
#include "gui/ScreenPicking.h"

#include "gui/GUIControl.h"
#include "scene/GameObject.h"

namespace OstrinEngine {

bool IsPickable(CRenderedEntity& entity, float x, float y) {
    // IsVisible covers the flag, the destroyed state and hiding by an ancestor.
    return entity.IsVisible() && entity.GetScrOpacity() > 0.0f && entity.IsRespondable() && entity.TestPoint(x, y);
}

bool IsAbove(const CEntity& a, const CEntity& b) {
    const float la = a.GetLayer(), lb = b.GetLayer();
    // Example: layers 2 and 1 put a above b whatever the Z. With equal layers and equal Z the
    // answer is false, so the earlier entry wins.
    return la > lb || (la == lb && a.GetScrZ() > b.GetScrZ());
}

ScreenPick PickUnderPoint(const std::vector<CGameObject*>& objects, const std::vector<CGUIControl*>& controls,
                          float x, float y) {
    ScreenPick pick{PickTopmost(objects, x, y), PickTopmost(controls, x, y)};
    if (pick.object && pick.control) {
        // On a complete tie IsAbove is false, so the control is dropped and the object kept.
        if (IsAbove(*pick.control, *pick.object))
            pick.object = nullptr;
        else
            pick.control = nullptr;
    }
    return pick;
}

}  // namespace OstrinEngine
