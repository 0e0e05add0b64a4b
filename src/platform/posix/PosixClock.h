#pragma once
// The real clock: the monotonic clock for timing, the local time for the log.
#include "platform/Clock.h"

namespace OstrinEngine::platform {

class PosixClock : public IClock {
public:
    // Milliseconds of the monotonic clock, wrapping at 2^32 like the system's millisecond timer.
    uint32_t Milliseconds() override;
    void Sleep(uint32_t milliseconds) override;
    void SleepUntil(uint32_t tick) override;
    LocalTime Now() override;
};

}  // namespace OstrinEngine::platform
