/*
 * Reads the monotonic and the real-time clocks. Milliseconds cuts a 64-bit millisecond count to a
 * wrapping 32-bit tick, and SleepUntil turns such a tick back into an absolute monotonic deadline.
 */
#include "platform/posix/PosixClock.h"

#include <time.h>

#include <cerrno>

namespace OstrinEngine::platform {

namespace {

uint64_t MonotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 5 s and 250,000,000 ns give 5250.
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

uint32_t PosixClock::Milliseconds() { return static_cast<uint32_t>(MonotonicMilliseconds()); }

void PosixClock::Sleep(uint32_t milliseconds) {
    // nanosleep writes what is left back into remaining, so a retry after EINTR goes on rather
    // than starting over.
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal (the close request, for one) must not cut the sleep short.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void PosixClock::SleepUntil(uint32_t tick) {
    const uint64_t nowMs = MonotonicMilliseconds();
    // The distance on the wrapping millisecond counter; a tick behind us is not waited for.
    const int32_t ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(nowMs));
    if (ahead <= 0) return;
    const uint64_t targetMs = nowMs + static_cast<uint64_t>(ahead);
    const timespec target{static_cast<time_t>(targetMs / 1000u), static_cast<long>(targetMs % 1000u) * 1000000L};
    // clock_nanosleep returns the error itself; an absolute deadline makes a retry wait no longer.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

LocalTime PosixClock::Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(now.tv_nsec / 1000000L);
    return result;
}

}  // namespace OstrinEngine::platform
