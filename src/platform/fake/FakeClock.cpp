/*
 * Moves virtual time on reads, sleeps and sleep-until calls, and tallies each kind of sleep and
 * the total time slept.
 */
#include "platform/fake/FakeClock.h"

namespace OstrinEngine::platform {

uint32_t FakeClock::Milliseconds() {
    const uint32_t now = milliseconds_;
    milliseconds_ += autoAdvance_;
    return now;
}

void FakeClock::Sleep(uint32_t milliseconds) {
    milliseconds_ += milliseconds;
    ++sleepCount_;
    totalSlept_ += milliseconds;
}

void FakeClock::SleepUntil(uint32_t tick) {
    // The signed difference survives wraparound: now 4294967290 with tick 4 gives ahead 10.
    const int32_t ahead = static_cast<int32_t>(tick - milliseconds_);
    ++sleepUntilCount_;
    if (ahead <= 0) return;
    milliseconds_ = tick;
    totalSlept_ += static_cast<uint32_t>(ahead);
}

}  // namespace OstrinEngine::platform
