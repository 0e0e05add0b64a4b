#pragma once
// The key-frame effector with a start delay and a life-time window that shows its target only
// between two effector times. Every composition element drives one of these; scripts see the
// class as "AnimationEffector".
#include "scene/EffectorAnimation.h"

namespace OstrinEngine {

class CAnimationEffectorEx : public CAnimationEffector {
public:
    CAnimationEffectorEx();
    ~CAnimationEffectorEx() override = default;
    bool IsOwnedByItsScriptWhileLoose() const override { return true; }

    // Counts the delay down first; a frame that ends it runs on with the whole dt.
    void Update(float dt) override;

    // Shows the start values at once and holds the time still for `delay` seconds.
    void PlayAt(float delay);
    // Both bounds inclusive; the duration grows to `end`.
    void SetLifeTime(float start, float end);
    void SetToStart();
    void SetToFinish();
    // Shows or hides the target by the window. A composition element that is driving its own
    // effector takes the answer through its own visibility (CCompositionElement::SetVisible).
    void CheckLifeTime();

    bool IsDelayActive() const { return delayActive_; }
    float GetDelay() const { return delay_; }
    float GetLifeStart() const { return lifeStart_; }
    float GetLifeEnd() const { return lifeEnd_; }

protected:
    explicit CAnimationEffectorEx(NoHandOver);

private:
    bool delayActive_ = false;
    bool lifeTimeActive_ = false;
    float delay_ = 0.0f;
    float lifeStart_ = 0.0f;
    float lifeEnd_ = 0.0f;
};

}  // namespace OstrinEngine
