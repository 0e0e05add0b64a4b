#pragma once
// A script-side stopwatch of named sections (Lua class "Profiler"): scripts open and close
// sections around the code they measure and write a report of the times.
#include <cstdint>
#include <map>
#include <string>

struct lua_State;

namespace OstrinEngine {

class Profiler {
public:
    struct Section {
        uint32_t start = 0;     // clock milliseconds
        double elapsed = -1.0;  // seconds; -1 while open
    };

    // Opens (or reopens) the section now.
    void ProfileBegin(const std::string& name);
    // Closes it; a section never begun counts from now (about zero).
    void ProfileEnd(const std::string& name);
    // Writes "name = <ms> ms" or "name = section not closed", one line per section in name
    // order, replacing the file; nothing when the file cannot be written.
    void LogResults(const std::string& fileName) const;

private:
    std::map<std::string, Section> sections_;
};

// The Lua class "Profiler".
void RegisterProfilerLua(lua_State* L);

}  // namespace OstrinEngine
