#include "util/Timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

// Steps a timer with a fixed dt and records, per update, whether the callback ran.
struct Stepper {
    Timer timer;
    int calls = 0;

    // The 1-based numbers of the updates in which the callback ran, over `updates` updates.
    std::vector<int> Run(int updates, float dt) {
        std::vector<int> ranIn;
        for (int i = 1; i <= updates; ++i) {
            int before = calls;
            timer.Update(dt);
            if (calls != before) ranIn.push_back(i);
        }
        return ranIn;
    }
};

TEST(TimerTest, OneShotRunsOnceAfterItsDelayThenLeaves) {
    struct Case {
        float delay, dt;
        int firesIn, removedAfter;
    };
    // Delay 1.0 at 0.3 s: four updates count the delay down to -0.2, the fifth fires, the sixth
    // removes. Delay 0: the first update fires, the second removes.
    for (const Case& c : {Case{1.0f, 0.3f, 5, 6}, Case{0.0f, 0.1f, 1, 2}, Case{0.5f, 0.5f, 2, 3}}) {
        SCOPED_TRACE(c.delay);
        Stepper s;
        s.timer.AddAction(c.delay, false, 0.0f, -1.0f, [&s] { ++s.calls; });
        for (int i = 1; i <= c.removedAfter; ++i) {
            s.timer.Update(c.dt);
            EXPECT_EQ(s.calls, i >= c.firesIn ? 1 : 0) << "update " << i;
            EXPECT_EQ(s.timer.GetActionCount(), i >= c.removedAfter ? 0u : 1u) << "update " << i;
        }
        s.Run(5, c.dt);
        EXPECT_EQ(s.calls, 1);
    }
}

TEST(TimerTest, RunTimeTicksWhileTimeRemainsAndForeverNeverEnds) {
    // 0.5 s at 0.2 s: ticks with 0.5, 0.3 and 0.1 left, then finishes.
    Stepper bounded;
    bounded.timer.AddAction(0.0f, false, 0.0f, 0.5f, [&] { ++bounded.calls; });
    EXPECT_EQ(bounded.Run(6, 0.2f), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(bounded.timer.IsEmpty());

    Stepper forever;
    forever.timer.AddAction(0.0f, false, 0.0f, IAction::kRunForever, [&] { ++forever.calls; });
    EXPECT_EQ(forever.Run(50, 1.0f).size(), 50u);
    EXPECT_EQ(forever.timer.GetActionCount(), 1u);
    forever.timer.Clear();
    EXPECT_TRUE(forever.timer.IsEmpty());
    EXPECT_EQ(forever.calls, 50) << "Clear runs no tick";
}

TEST(TimerTest, RepeatingActionRunsAgainAfterEachPeriod) {
    // Run one tick, then the period of 1.0 s counts down at 0.25 s per update.
    Stepper s;
    s.timer.AddAction(0.0f, true, 1.0f, 0.0f, [&] { ++s.calls; });
    std::vector<int> ranIn = s.Run(20, 0.25f);
    ASSERT_GE(ranIn.size(), 3u);
    EXPECT_EQ(ranIn[0], 1);
    // Every run is followed by the same gap: the period never skips a run, also when it runs
    // out exactly at zero (1.0 is a whole number of 0.25 steps).
    int gap = ranIn[1] - ranIn[0];
    EXPECT_GT(gap, 4);
    for (size_t i = 2; i < ranIn.size(); ++i) EXPECT_EQ(ranIn[i] - ranIn[i - 1], gap) << "run " << i;
    EXPECT_EQ(s.timer.GetActionCount(), 1u);
}

TEST(TimerTest, TimeDependentActionGetsEveryStepForItsDuration) {
    Timer timer;
    std::vector<float> steps;
    auto action = timer.AddTimeDependentAction(0.0f, false, 0.0f, IAction::kRunForever, 0.3f,
                                               [&](float dt) { steps.push_back(dt); });
    for (int i = 0; i < 6; ++i) timer.Update(0.1f);
    // The remaining duration before each tick, in floats: 0.3, 0.2000000179, 0.1000000164 and
    // 1.49e-08, still not below zero; four ticks, then the duration is spent.
    ASSERT_EQ(steps.size(), 4u);
    for (float dt : steps) EXPECT_FLOAT_EQ(dt, 0.1f);
    EXPECT_TRUE(timer.IsEmpty());
    EXPECT_TRUE(action->IsFinished());
}

TEST(TimerTest, CallbackThatSchedulesWaitsForTheNextPass) {
    Timer timer;
    std::vector<std::string> order;
    timer.AddAction(0.0f, false, 0.0f, -1.0f, [&] {
        order.push_back("first");
        timer.AddAction(0.0f, false, 0.0f, -1.0f, [&] { order.push_back("added"); });
    });
    timer.Update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    timer.Update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "added"}));
}

TEST(TimerTest, ActionThatFinishesItselfLeavesAtOnce) {
    Timer timer;
    int calls = 0;
    std::shared_ptr<Action> self;
    self = timer.AddAction(0.0f, false, 0.0f, IAction::kRunForever, [&] {
        ++calls;
        self->Finish();
    });
    int other = 0;
    timer.AddAction(0.0f, false, 0.0f, IAction::kRunForever, [&] { ++other; });
    timer.Update(0.1f);
    timer.Update(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other, 2);
    EXPECT_EQ(timer.GetActionCount(), 1u);
    self.reset();
}

TEST(TimerTest, ActionFinishedOrClearedEarlierInThePassStillGetsItsUpdate) {
    // Finished by an earlier callback: it still runs in this pass, then never again.
    {
        Timer timer;
        std::vector<std::string> ran;
        std::weak_ptr<Action> victim;
        timer.AddAction(0.0f, false, 0.0f, IAction::kRunForever, [&] {
            ran.push_back("killer");
            if (auto alive = victim.lock()) alive->Finish();
        });
        victim = timer.AddAction(0.0f, false, 0.0f, IAction::kRunForever, [&] { ran.push_back("victim"); });
        timer.Update(0.1f);
        EXPECT_TRUE(victim.expired()) << "the pass's snapshot was its last owner";
        timer.Update(0.1f);
        EXPECT_EQ(ran, (std::vector<std::string>{"killer", "victim", "killer"}));
        EXPECT_EQ(timer.GetActionCount(), 1u);
    }
    // Clear from a callback: the action after it in the snapshot still fires; nothing stays.
    {
        Timer timer;
        std::vector<std::string> ran;
        timer.AddAction(0.0f, false, 0.0f, -1.0f, [&] { ran.push_back("before"); });
        timer.AddAction(0.0f, false, 0.0f, -1.0f, [&] {
            ran.push_back("clearer");
            timer.Clear();
        });
        std::weak_ptr<Action> after = timer.AddAction(0.0f, false, 0.0f, -1.0f, [&] { ran.push_back("after"); });
        timer.Update(0.1f);
        EXPECT_EQ(ran, (std::vector<std::string>{"before", "clearer", "after"}));
        EXPECT_TRUE(timer.IsEmpty());
        EXPECT_TRUE(after.expired());
        timer.Update(0.1f);
        timer.Update(0.1f);
        EXPECT_EQ(ran.size(), 3u);
    }
}

TEST(TimerTest, CallbackMayDestroyTheTimer) {
    // The later action still gets its update after its timer is gone, and touches nothing of it
    // (the address sanitizer would see it).
    auto timer = std::make_unique<Timer>();
    int later = 0;
    timer->AddAction(0.0f, false, 0.0f, -1.0f, [&] { timer.reset(); });
    std::weak_ptr<Action> last = timer->AddAction(0.0f, false, 0.0f, -1.0f, [&] { ++later; });
    Timer* raw = timer.get();
    raw->Update(0.1f);
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(last.expired());
}

TEST(TimerTest, FinishRunsItsCallbackOnce) {
    Action action(0.0f, false, 0.0f, 0.0f, [] {});
    int finished = 0;
    action.SetOnFinish([&] {
        ++finished;
        action.Finish();  // a nested finish finds nothing to run
    });
    action.Finish();
    action.Finish();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(action.IsFinished());
}

TEST(TimerTest, DelayRunTimeAndPeriodUnderASteppedClock) {
    // Steps of 0.25 s are exact in binary, so every countdown lands on exact values.
    struct Case {
        const char* title;
        float delay, period, runTime;
        std::vector<int> ticks;  // update numbers, over 24 updates
    };
    const Case cases[] = {
        // Delay 0.5 (two updates), one tick with 0.2 s to run, then the period of 1.0 s counts
        // down over four updates and the fifth restarts the run: six updates per cycle.
        {"delay, short run, period", 0.5f, 1.0f, 0.2f, {3, 9, 15, 21}},
        // The first run ticks while 0.5, 0.25 and 0 s remain; a restart only runs once, as the
        // run time left below zero becomes 0.
        {"longer first run", 0.5f, 1.0f, 0.5f, {3, 4, 5, 11, 17, 23}},
        {"one-shot run repeated", 0.0f, 0.5f, -1.0f, {1, 5, 9, 13, 17, 21}},
        {"running forever", 0.75f, 1.0f, IAction::kRunForever, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                                 19, 20, 21, 22, 23, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Stepper s;
        s.timer.AddAction(c.delay, true, c.period, c.runTime, [&s] { ++s.calls; });
        EXPECT_EQ(s.Run(24, 0.25f), c.ticks);
        EXPECT_EQ(s.timer.GetActionCount(), 1u) << "a repeating action never leaves by itself";
    }
}

TEST(TimerTest, RepeatingTimeDependentActionGetsItsDurationBackEachRun) {
    Timer timer;
    std::vector<int> ranIn;
    std::vector<float> steps;
    int update = 0;
    timer.AddTimeDependentAction(0.0f, true, 0.5f, IAction::kRunForever, 0.2f, [&](float dt) {
        ranIn.push_back(update);
        steps.push_back(dt);
    });
    for (update = 1; update <= 10; ++update) timer.Update(0.25f);
    EXPECT_EQ(ranIn, (std::vector<int>{1, 5, 9}));
    for (float dt : steps) EXPECT_FLOAT_EQ(dt, 0.25f);
    EXPECT_EQ(timer.GetActionCount(), 1u);
}

// Script callbacks and C++ actions on one timer, and a script that clears the timer from inside
// its own callback through the timer's Lua method.
class TimerScriptTest : public testing::ScriptTest {};

TEST_F(TimerScriptTest, ScriptCallbacksRunInTurnAndMayClearTheirOwnTimer) {
    Timer timer;
    Host().SetGlobal("timer", CWeakHandle<Timer>(&timer));
    Host().DoString("ran = ''");
    auto chunk = [](const char* text) { return [text] { CScriptManager::Instance().DoString(text); }; };
    timer.AddAction(0.5f, false, 0.0f, -1.0f, chunk("ran = ran .. 'a'"));
    timer.AddAction(0.0f, true, 0.25f, -1.0f, chunk("ran = ran .. 'r'"));
    timer.AddAction(1.0f, false, 0.0f, -1.0f, chunk("ran = ran .. 'c'; timer:Clear()"));
    int cppRuns = 0;
    timer.AddAction(1.0f, false, 0.0f, -1.0f, [&] { ++cppRuns; });

    // The repeating one ticks at 1, 4, 7...; the delayed one-shot at 3; the clearing one at 5.
    const char* expected[] = {"r", "r", "ra", "rar", "rarc", "rarc", "rarc"};
    for (const char* text : expected) {
        timer.Update(0.25f);
        EXPECT_EQ(GlobalText("ran"), text);
    }
    EXPECT_TRUE(timer.IsEmpty());
    EXPECT_EQ(cppRuns, 1) << "cleared before its turn, it still gets that pass's update";
    EXPECT_TRUE(LogEntries("Error").empty());
}

}  // namespace
}  // namespace OstrinEngine
