/*
 * Times named sections against the platform's millisecond clock. ProfileBegin stamps a start and
 * marks the section open with -1, ProfileEnd stores the difference in seconds, and LogResults
 * writes every section, open or closed, in map order.
 */
#include "util/Profiler.h"

#include <cstdio>

#include "platform/Platform.h"

namespace OstrinEngine {

void Profiler::ProfileBegin(const std::string& name) {
    Section& section = sections_[name];
    section.start = platform::Clock().Milliseconds();
    section.elapsed = -1.0;
}

void Profiler::ProfileEnd(const std::string& name) {
    const uint32_t now = platform::Clock().Milliseconds();
    auto found = sections_.find(name);
    // A section never begun gets a start equal to now, so it records zero.
    if (found == sections_.end()) found = sections_.emplace(name, Section{now, -1.0}).first;
    // Unsigned difference: correct across the clock's wrap.
    found->second.elapsed = static_cast<double>(now - found->second.start) / 1000.0;
}

void Profiler::LogResults(const std::string& fileName) const {
    std::FILE* file = std::fopen(platform::Os().ResolvePath(fileName).c_str(), "wb");
    if (!file) return;
    for (const auto& [name, section] : sections_) {
        std::fputs(name.c_str(), file);
        std::fputs(" = ", file);
        if (section.elapsed == -1.0) {
            std::fputs("section not closed\n", file);
        } else {
            // Seconds go back to milliseconds, and %.17g keeps every digit of the double.
            std::fprintf(file, "%.17g ms\n", section.elapsed * 1000.0);
        }
    }
    std::fclose(file);
}

}  // namespace OstrinEngine
