#pragma once
// A list of scheduled actions that its owner (the game manager, a screen, a play field) updates
// with the frame time.
#include <list>
#include <memory>

#include "util/Action.h"
#include "util/TimeDependentAction.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

// A screen or play field owns its timer; scripts reach it through a weak handle.
class Timer : public CWeakTarget {
public:
    Timer() = default;
    ~Timer();

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // A run time of exactly -1 means a one-shot run (0). The action leaves this timer when it
    // finishes.
    std::shared_ptr<Action> AddAction(float startDelay, bool repeat, float period, float runTime,
                                      IAction::Callback tick);
    std::shared_ptr<TimeDependentAction> AddTimeDependentAction(float startDelay, bool repeat, float period,
                                                                float runTime, float duration,
                                                                TimeDependentAction::TickCallback tick);

    // Updates every action in insertion order. Actions added during the pass wait for the next
    // one; actions finished during the pass (by a callback that finishes them or clears the
    // timer) still get their update in it and stay alive until it ends.
    void Update(float dt);

    // Finishes and removes every action without calling their ticks.
    void Clear();

    size_t GetActionCount() const { return actions_.size(); }
    bool IsEmpty() const { return actions_.empty(); }

private:
    void Append(const std::shared_ptr<IAction>& action);

    std::list<std::shared_ptr<IAction>> actions_;
};

}  // namespace OstrinEngine
