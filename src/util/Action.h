#pragma once
// An action that calls its tick callback on every step of its run.
#include "util/IAction.h"

namespace OstrinEngine {

class Action : public IAction {
public:
    Action(float startDelay, bool repeat, float period, float runTime, Callback tick,
           std::string name = std::string());

    bool Step(float dt) override;

private:
    Callback tick_;
};

}  // namespace OstrinEngine
