#include "util/Timer.h"

#include <utility>
#include <vector>

namespace OstrinEngine {

Timer::~Timer() { Clear(); }

void Timer::Append(const std::shared_ptr<IAction>& action) {
    auto entry = actions_.insert(actions_.end(), action);
    action->SetOnFinish([this, entry]() { actions_.erase(entry); });
}

std::shared_ptr<Action> Timer::AddAction(float startDelay, bool repeat, float period, float runTime,
                                         IAction::Callback tick) {
    if (runTime == -1.0f) runTime = 0.0f;
    auto action = std::make_shared<Action>(startDelay, repeat, period, runTime, std::move(tick));
    Append(action);
    return action;
}

std::shared_ptr<TimeDependentAction> Timer::AddTimeDependentAction(float startDelay, bool repeat, float period,
                                                                   float runTime, float duration,
                                                                   TimeDependentAction::TickCallback tick) {
    if (runTime == -1.0f) runTime = 0.0f;
    auto action = std::make_shared<TimeDependentAction>(startDelay, repeat, period, runTime, duration, std::move(tick));
    Append(action);
    return action;
}

void Timer::Update(float dt) {
    // The snapshot keeps every action of this pass alive whatever the callbacks do to the list,
    // so an action finished or cleared earlier in the pass still gets its update (its on-finish
    // callback is spent, so it cannot touch the list again). The loop touches nothing of this
    // timer, so a callback may even destroy the timer's owner.
    std::vector<std::shared_ptr<IAction>> snapshot(actions_.begin(), actions_.end());
    for (const auto& action : snapshot) action->Update(dt);
}

void Timer::Clear() {
    while (!actions_.empty()) {
        std::shared_ptr<IAction> first = actions_.front();
        first->Finish();
        // An action whose on-finish callback was taken away must still leave the list.
        if (!actions_.empty() && actions_.front() == first) actions_.pop_front();
    }
}

}  // namespace OstrinEngine
