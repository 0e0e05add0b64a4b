#include "util/Action.h"

#include <utility>

namespace OstrinEngine {

Action::Action(float startDelay, bool repeat, float period, float runTime, Callback tick, std::string name)
    : IAction(startDelay, repeat, period, runTime, std::move(name)), tick_(std::move(tick)) {}

bool Action::Step(float dt) {
    if (!IAction::Step(dt)) return false;
    // A copy: the tick may finish this action or clear its timer, which can destroy it.
    Callback tick = tick_;
    tick();
    return true;
}

}  // namespace OstrinEngine
