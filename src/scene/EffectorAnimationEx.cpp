/*
 * Adds a start delay and a life-time window to the key-frame effector. Update counts the delay
 * down before the base update runs, then CheckLifeTime shows or hides the parent by whether the
 * current time is inside the window. SetToStart and SetToFinish apply the window right after their
 * jump.
 */
#include "scene/EffectorAnimationEx.h"

#include "scene/CompositionElement.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {

CAnimationEffectorEx::CAnimationEffectorEx() : CAnimationEffector(NoHandOver{}) { CEntityManager::Adopt(this); }

CAnimationEffectorEx::CAnimationEffectorEx(NoHandOver tag) : CAnimationEffector(tag) {}

void CAnimationEffectorEx::Update(float dt) {
    if (delayActive_) {
        delay_ -= dt;
        // Example: delay 0.5 and dt 0.3 leave 0.2 and skip both the base update and the window
        // check.
        if (delay_ > 0.0f) return;
        delayActive_ = false;
    }
    CAnimationEffector::Update(dt);
    CheckLifeTime();
}

void CAnimationEffectorEx::PlayAt(float delay) {
    delayActive_ = true;
    delay_ = delay;
    Play();
}

void CAnimationEffectorEx::SetLifeTime(float start, float end) {
    lifeTimeActive_ = true;
    lifeStart_ = start;
    lifeEnd_ = end;
    if (end > GetAnimationTime()) SetAnimationTime(end);
}

void CAnimationEffectorEx::SetToStart() {
    JumpToStart();
    CheckLifeTime();
}

void CAnimationEffectorEx::SetToFinish() {
    JumpToEnd();
    CheckLifeTime();
}

void CAnimationEffectorEx::CheckLifeTime() {
    CEntity* target = GetParent();
    if (!lifeTimeActive_ || !target) return;
    const float t = GetCurrentTime();
    const bool inside = lifeStart_ <= t && t <= lifeEnd_;
    // During a composition update the element is told every time. Elsewhere SetVisible is called
    // only on a change, since each call bumps the screen generation and refreshes the render list.
    if (CCompositionElement::IsCompositionUpdate()) {
        if (auto* element = dynamic_cast<CCompositionElement*>(target)) {
            element->SetVisible(inside);
            return;
        }
    }
    if (inside != target->IsVisible()) target->SetVisible(inside);
}

}  // namespace OstrinEngine
