#pragma once
// Virtual time for tests: nothing moves unless the test or the code under test moves it.
#include <cstdint>

#include "platform/Clock.h"

namespace OstrinEngine::platform {

class FakeClock : public IClock {
public:
    // Answers the current virtual time, then adds the auto-advance step, so a loop that waits
    // for the clock to move ends even when nothing sleeps.
    uint32_t Milliseconds() override;
    // Advances the virtual time instead of waiting.
    void Sleep(uint32_t milliseconds) override;
    // Moves the virtual time on to `tick` when it is ahead; counted apart from Sleep.
    void SleepUntil(uint32_t tick) override;
    LocalTime Now() override { return localTime_; }

    void SetMilliseconds(uint32_t milliseconds) { milliseconds_ = milliseconds; }
    void Advance(uint32_t milliseconds) { milliseconds_ += milliseconds; }
    void SetAutoAdvance(uint32_t millisecondsPerRead) { autoAdvance_ = millisecondsPerRead; }
    void SetLocalTime(const LocalTime& time) { localTime_ = time; }

    uint32_t CurrentMilliseconds() const { return milliseconds_; }
    int SleepCount() const { return sleepCount_; }
    int SleepUntilCount() const { return sleepUntilCount_; }
    uint64_t TotalSleptMilliseconds() const { return totalSlept_; }

private:
    uint32_t milliseconds_ = 0;
    uint32_t autoAdvance_ = 0;
    LocalTime localTime_{2018, 7, 16, 12, 0, 0, 0};
    int sleepCount_ = 0;
    int sleepUntilCount_ = 0;
    uint64_t totalSlept_ = 0;
};

}  // namespace OstrinEngine::platform
