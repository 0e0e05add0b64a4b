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

}  // namespace OstrinEngine::platform
