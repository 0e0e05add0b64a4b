#pragma once
// Processor milliseconds of the calling thread: other programs on the machine do not count.
#include <ctime>

namespace OstrinBench {

inline double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace OstrinBench
