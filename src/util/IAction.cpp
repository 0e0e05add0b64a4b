#include "util/IAction.h"

#include <utility>

namespace OstrinEngine {

IAction::IAction(float startDelay, bool repeat, float period, float runTime, std::string name)
    : startDelay_(startDelay),
      repeat_(repeat),
      remainingPeriod_(period),
      period_(period),
      runTime_(runTime),
      name_(std::move(name)) {}

IAction::~IAction() = default;

void IAction::Update(float dt) {
    if (startDelay_ > 0.0f) {
        startDelay_ -= dt;
        return;
    }
    if (Step(dt)) return;
    if (!repeat_) {
        Finish();
        return;
    }
    if (remainingPeriod_ > 0.0f) {
        remainingPeriod_ -= dt;
        return;
    }
    // The overshoot (zero or negative) becomes the next start delay, so the next update steps
    // at once. A period that runs out exactly at zero restarts the run as well: treating it
    // differently would silently skip one run.
    startDelay_ = remainingPeriod_;
    remainingPeriod_ = 0.0f;
    if (runTime_ < 0.0f) runTime_ = 0.0f;
    Reset();
}

bool IAction::Step(float dt) {
    if (runTime_ == kRunForever) return true;
    if (runTime_ >= 0.0f) {
        runTime_ -= dt;
        return true;
    }
    return false;
}

void IAction::Reset() { remainingPeriod_ = period_; }

void IAction::Finish() {
    finished_ = true;
    if (!onFinish_) return;
    // Moved out first: the callback may drop the last owner of this action or finish it again.
    Callback onFinish = std::move(onFinish_);
    onFinish_ = nullptr;
    onFinish();
}

}  // namespace OstrinEngine
