/*
 * A timer action whose callback receives each step's time and that stops once its duration or run
 * time is spent.
 */
#include "util/TimeDependentAction.h"

#include <utility>

namespace OstrinEngine {

TimeDependentAction::TimeDependentAction(float startDelay, bool repeat, float period, float runTime,
                                         float duration, TickCallback tick, std::string name)
    : IAction(startDelay, repeat, period, runTime, std::move(name)),
      tick_(std::move(tick)),
      remainingDuration_(duration),
      duration_(duration) {}

bool TimeDependentAction::Step(float dt) {
    if (runTime_ != kRunForever) {
        if (runTime_ < 0.0f) return false;
        runTime_ -= dt;
    }
    // Checked before subtracting, so the step that takes the remaining duration below zero still
    // ticks and only the next one returns false.
    if (remainingDuration_ < 0.0f) return false;
    remainingDuration_ -= dt;
    TickCallback tick = tick_;
    tick(dt);
    return true;
}

void TimeDependentAction::Reset() {
    IAction::Reset();
    remainingDuration_ = duration_;
}

}  // namespace OstrinEngine
