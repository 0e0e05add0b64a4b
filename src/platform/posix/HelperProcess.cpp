// Decision: a helper is started with posix_spawn, which neither copies the game's memory nor runs
// any of the game's code between the start and the exec; every descriptor from 3 up is closed in
// the child whatever its close-on-exec flag (a library may open one without), so no lock of the
// game's reaches a helper. What posix_spawn cannot set (the parent-death signal, the core and CPU
// limits) the helper sets first thing, before it reads any input.
#include "platform/posix/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace OstrinEngine::platform::posix {
namespace {

std::string FolderOfRunningProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The running program's own folder; a test that runs the engine inside its own program names the
// build folder instead. Never a path fixed at build time, nor one relative to the game's folder:
// a copy of the program run elsewhere would start whatever someone put there.
std::string HelperFolder() {
    const char* named = std::getenv("OSTRIN_HELPER_DIR");
    if (named && named[0] == '/') return std::string(named) + "/";
    return FolderOfRunningProgram();
}

}  // namespace

std::string HelperProgram(const std::string& name, const std::string& without) {
    const std::string folder = HelperFolder();
    const std::string path = folder + name;
    if (!folder.empty() && Executable(path)) return path;
    static std::mutex mutex;
    static std::vector<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(told.begin(), told.end(), name) == told.end()) {
        told.push_back(name);
        const std::string line = name + " is missing (looked for " + path + "): " + without + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    return {};
}

bool HelperProcess::Start(const std::string& program, const std::vector<std::string>& arguments, int channel) {
    if (pid_ > 0 || program.empty()) return false;
    std::vector<std::string> words = {program, std::to_string(::getpid())};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (channel >= 0) {
        posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Its own process group, and the signals the game handles or blocks back at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    pid_ = pid;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
}

bool HelperProcess::Ended() const {
    if (pid_ <= 0) return true;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;
    }
    return info.si_pid == pid_;
}

bool HelperProcess::WaitEnded(int milliseconds) const {
    if (Ended()) return true;
    if (pidfd_ >= 0) {
        pollfd wait{pidfd_, POLLIN, 0};
        ::poll(&wait, 1, milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 20)));
    }
    return Ended();
}

int HelperProcess::Stop() {
    if (pid_ <= 0) return -1;
    const bool ended = Ended();
    // While the helper is not reaped its number, and so its group's, cannot be anyone else's.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd_ >= 0) ::close(pidfd_);
    pid_ = pidfd_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace OstrinEngine::platform::posix
