#pragma once
// Runs a program in a folder with a given environment, as a user would start it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace OstrinEngine::test {

class ProgramRun {
public:
    // Starts `program` in `folder` with the current environment plus `overrides` (an empty value
    // unsets the variable) and the given arguments; its standard error goes to `errorFile` when
    // one is given.
    ProgramRun(const std::string& program, const std::string& folder, const std::map<std::string, std::string>& overrides,
               const std::string& errorFile = "", const std::vector<std::string>& arguments = {}) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            const size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [key, value] : overrides) {
            if (value.empty())
                env.erase(key);
            else
                env[key] = value;
        }
        std::vector<std::string> entries;
        for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        const std::string previous = CurrentFolder();
        if (chdir(folder.c_str()) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (chdir(previous.c_str()) != 0) {
            // The folder the test ran in is gone; there is nothing to go back to.
        }
    }
    ~ProgramRun() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    // A check that the run has failed for good although the program still runs (a fixture installs
    // one for its test: the program logged a script error). A wait ends as soon as it holds, as it
    // does at the program's exit, instead of waiting out its bound.
    static std::function<bool()>& FailureCheck() {
        static std::function<bool()> check;
        return check;
    }
    static bool Failed() { return FailureCheck() && FailureCheck()(); }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Signal(int signal) const { kill(pid_, signal); }

    // Polls `condition` until it holds, the program exits or the run fails; false on time-out.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            if (HasExited() || Failed()) return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits for the exit; returns the exit status, or -1 on time-out, failure or a signal death.
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        WaitFor([this] { return HasExited(); }, timeout);
        if (!exited_) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    bool HasExited() {
        if (exited_) return true;
        if (pid_ <= 0) return true;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }

private:
    static std::string CurrentFolder() {
        char buffer[4096];
        return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string(".");
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

}  // namespace OstrinEngine::test
