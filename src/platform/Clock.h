#pragma once
// Time. Real: the monotonic clock and the local time. Fake: virtual time that tests step.
#include <cstdint>

namespace OstrinEngine::platform {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t Milliseconds() = 0;  // timeGetTime
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Returns once Milliseconds() has reached `tick` (a tick already passed returns at once), as
    // close after it as the system wakes: the wait for a frame's step costs no CPU.
    virtual void SleepUntil(uint32_t tick) = 0;
    virtual LocalTime Now() = 0;          // GetLocalTime
};

}  // namespace OstrinEngine::platform
