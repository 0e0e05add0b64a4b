#pragma once
// A small program of the engine's own, started beside the game for work the game cannot bound or
// must not do itself (a module's first load, a message box). It is started with exec, never as a
// fork of the game: it holds none of the game's threads, locks or memory, and no descriptor but
// the three it is given. It makes itself die with the thread that started it and dumps no core
// (platform/helpers/HelperStart.h); it leads a process group of its own, which Stop takes down whole.
#include <sys/types.h>

#include <string>
#include <vector>

namespace OstrinEngine::platform::posix {

// The helper program `name` in the running program's folder, or in the one OSTRIN_HELPER_DIR names
// where that is an absolute path (tests that run the engine in their own process); empty where it
// is not there, which standard error is told once per helper, with what the game does `without` it.
std::string HelperProgram(const std::string& name, const std::string& without);

class HelperProcess {
public:
    HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess() { Stop(); }

    // Starts `program` with the arguments after the ones every helper takes first; its standard
    // input and output are `channel` (a socket whose other end the caller keeps), or nothing
    // where none is given; its standard error is the game's.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, int channel = -1);
    pid_t Pid() const { return pid_; }
    // The helper has ended (it is not reaped yet, so its group cannot be reused meanwhile).
    bool Ended() const;
    // Waits up to `milliseconds` for the helper to end; true once it has.
    bool WaitEnded(int milliseconds) const;
    // Ends the helper's whole process group (what it started too) and reaps the helper; its exit
    // status, -1 where it did not exit on its own.
    int Stop();

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

}  // namespace OstrinEngine::platform::posix
