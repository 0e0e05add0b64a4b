#pragma once
// An action whose tick callback receives the time step and that runs for a duration.
#include <functional>

#include "util/IAction.h"

namespace OstrinEngine {

class TimeDependentAction : public IAction {
public:
    using TickCallback = std::function<void(float)>;

    TimeDependentAction(float startDelay, bool repeat, float period, float runTime, float duration,
                        TickCallback tick, std::string name = std::string());

    bool Step(float dt) override;
    void Reset() override;

    float GetDuration() const { return duration_; }

private:
    TickCallback tick_;
    float remainingDuration_;
    float duration_;
};

}  // namespace OstrinEngine
