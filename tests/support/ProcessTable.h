#pragma once
// The machine's processes as /proc shows them, for tests that look at what a program started:
// its helpers' descriptors, limits and process groups.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace OstrinEngine::test {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';      // 'Z' for one that has ended and waits to be reaped
    std::string program;   // the file name of its executable, without the folder
};

inline std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // "pid (name) state parent group ...": the name may hold spaces and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        ProcessEntry process;
        process.pid = pid;
        std::istringstream rest(stat.substr(close + 1));
        rest >> process.state >> process.parent >> process.group;
        char exe[4096];
        const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
        if (n > 0) {
            const std::string path(exe, static_cast<size_t>(n));
            process.program = path.substr(path.rfind('/') + 1);
        }
        found.push_back(process);
    }
    closedir(proc);
    return found;
}

// The live processes (not ended) of a process group.
inline std::vector<ProcessEntry> GroupMembers(pid_t group) {
    std::vector<ProcessEntry> members;
    for (const ProcessEntry& process : Processes())
        if (process.group == group && process.state != 'Z') members.push_back(process);
    return members;
}

// The descriptors a process holds open, in order.
inline std::vector<int> OpenDescriptors(pid_t pid) {
    std::vector<int> fds;
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return fds;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') fds.push_back(std::atoi(entry->d_name));
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    return fds;
}

// What each descriptor of a process names ("/path/of/a/file", "socket:[123]", "pipe:[45]" ...).
inline std::map<int, std::string> DescriptorTargets(pid_t pid) {
    std::map<int, std::string> targets;
    for (const int fd : OpenDescriptors(pid)) {
        char target[4096];
        const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n > 0) targets[fd] = std::string(target, static_cast<size_t>(n));
    }
    return targets;
}

// A line of /proc/PID/limits ("Max core file size", ...): its soft and hard values as written.
inline std::string Limit(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) != 0) continue;
        std::istringstream values(line.substr(name.size()));
        std::string soft, hard;
        values >> soft >> hard;
        return soft + " " + hard;
    }
    return {};
}

// The processor time a process has had, user and system, in seconds.
inline double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) fields >> field;  // up to utime, the 14th
    long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status ("Threads", ...), as written.
inline std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream value(line.substr(name.size() + 1));
        std::string word;
        value >> word;
        return word;
    }
    return {};
}

}  // namespace OstrinEngine::test
