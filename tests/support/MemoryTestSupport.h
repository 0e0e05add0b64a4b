#pragma once
// The memory a piece of work takes at its peak, read from the kernel's count of the process's
// resident memory.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace OstrinEngine::testing {

// A "Vm...:" line of /proc/self/status in bytes; -1 when it is missing.
inline int64_t ProcessStatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    const size_t length = std::strlen(key);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::stoll(line.substr(length + 1)) * 1024;
    return -1;
}

// How far the process's resident memory rose above where it stood while `work` ran, at the
// peak; -1 when the kernel's peak cannot be reset. The peak is reset first, so earlier work
// does not count; whatever other threads take meanwhile does, so bounds are to be generous.
template <typename Work>
int64_t PeakMemoryGrowth(Work work) {
    const int64_t before = ProcessStatusBytes("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.close();
        if (!reset || before < 0) return -1;
    }
    work();
    return ProcessStatusBytes("VmHWM") - before;
}

}  // namespace OstrinEngine::testing
