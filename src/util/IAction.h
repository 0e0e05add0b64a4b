#pragma once
// A scheduled piece of work that a Timer updates with the frame time: it waits out a start
// delay, runs (for a run time, or forever), and either finishes or starts again after a period.
#include <functional>
#include <string>

namespace OstrinEngine {

class IAction {
public:
    using Callback = std::function<void()>;

    // A run time of this value never ends by itself.
    static constexpr float kRunForever = -8.0f;

    IAction(float startDelay, bool repeat, float period, float runTime, std::string name = std::string());
    virtual ~IAction();

    IAction(const IAction&) = delete;
    IAction& operator=(const IAction&) = delete;

    virtual void Update(float dt);
    // One step of the run: true while the action is still running.
    virtual bool Step(float dt);
    // Prepares the next run of a repeating action.
    virtual void Reset();

    // Runs the on-finish callback once; the action counts as finished from then on.
    void Finish();
    bool IsFinished() const { return finished_; }

    void SetOnFinish(Callback onFinish) { onFinish_ = std::move(onFinish); }

    const std::string& GetName() const { return name_; }

protected:
    Callback onFinish_;
    float startDelay_;
    bool repeat_;
    float remainingPeriod_;
    float period_;
    float runTime_;
    std::string name_;
    bool finished_ = false;
};

}  // namespace OstrinEngine
