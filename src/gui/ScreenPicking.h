#pragma once
// What lies under the mouse among a screen's own objects and controls: the play field and the
// scripted screens pick with the same rule.
#include <vector>

namespace OstrinEngine {

class CEntity;
class CRenderedEntity;
class CGameObject;
class CGUIControl;

// Whether the entity can be picked at the point: visible (itself and its ancestors), not
// destroyed, not fully transparent on screen, respondable, and hit by its own TestPoint. Paused,
// inactive and disabled entities can.
bool IsPickable(CRenderedEntity& entity, float x, float y);

// Whether `a` lies above `b`: effective layer first, screen Z second.
bool IsAbove(const CEntity& a, const CEntity& b);

// The topmost pickable entry; on a complete tie the first in list order.
template <class T>
T* PickTopmost(const std::vector<T*>& list, float x, float y) {
    T* best = nullptr;
    for (T* entry : list)
        if (IsPickable(*entry, x, y) && (!best || IsAbove(*entry, *best))) best = entry;
    return best;
}

struct ScreenPick {
    CGameObject* object = nullptr;
    CGUIControl* control = nullptr;
};

// The topmost object and the topmost control; when both are found only the upper one stays,
// the object on a complete tie.
ScreenPick PickUnderPoint(const std::vector<CGameObject*>& objects, const std::vector<CGUIControl*>& controls,
                          float x, float y);

}  // namespace OstrinEngine
