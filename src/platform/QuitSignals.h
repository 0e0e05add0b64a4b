#pragma once
// How the game ends: the one owner of the ending's requests, bounds and save guard.
//
// The player's own ways out (the game's Quit, the window's close, Alt+F4) end the game through its
// close (PerformExit, the exit save, the teardown) with no deadline at all. The desktop's ways
// (SIGTERM, SIGINT, SIGHUP, a lost display) take the same path, bounded:
// - a script that runs when the request comes, and each script after it until the close is taken,
//   has a grace of kQuitScriptCpuSeconds of the game thread's own CPU time, saves left out
//   (QuitGraceClock), then ends with a Lua error (the script host); the close's scripts have one
//   such grace anew; other programs' load never shortens it;
// - kQuitBoundSeconds after the first request, the exit save's own time left out, every script
//   ends at its next instruction (QuitBoundPassed), and kAfterBoundSeconds later the process is
//   ended, status 1, by the watchdog, unless a save is being written (SaveBeingWritten);
// - a save is never cut within kSaveBoundSeconds of its start, and one that ends past the bound
//   leaves the game kAfterBoundSeconds more to reach and make its exit save;
// - nothing lets the game outlive kQuitCapSeconds: a desktop sends SIGKILL after 90 (systemd).
// Past its bound the watchdog writes why (what it waited for, what became of the exit save) to
// standard error and the log with write(2) alone, so a game thread stuck writing to an output
// nobody reads cannot hold it up, and ends the process within a second whatever the writes do.
#include <chrono>
#include <cstdint>
#include <string>

namespace OstrinEngine::platform {

constexpr int kQuitScriptCpuSeconds = 3;
constexpr int kQuitBoundSeconds = 20;
constexpr int kAfterBoundSeconds = 5;
constexpr int kSaveBoundSeconds = 60;
constexpr int kQuitCapSeconds = 85;

// Runs inside the signal handler, on the thread that installed the handlers (the game's): it may
// only do what a signal handler may. The script host's, ending a script that runs.
using QuitInterrupt = void (*)();
void SetQuitInterrupt(QuitInterrupt interrupt);

// The display server went away (any thread may report it). The game then ends through its quit
// path without touching the display again, and the process ends without the platform's end
// (which would talk to the server) once the engine's own teardown is done.
void ReportDisplayLost();
bool DisplayLost();
// A quit signal came, or the display went: the desktop, not the player, is ending the game.
bool QuitAskedFromOutside();
// kQuitBoundSeconds have passed since the desktop's request: scripts end at once.
bool QuitBoundPassed();
// What a quit's grace is measured on: the game thread's CPU time, less the time spent in saves.
std::chrono::nanoseconds QuitGraceClock();

// Held on the game's thread while the players are saved, from building the documents to the
// last rename: the watchdog lets it finish (see above). The exit save says so, and says whether
// it was made, for the watchdog's report.
class SaveBeingWritten {
public:
    enum class Kind { Any, Exit };
    explicit SaveBeingWritten(Kind kind = Kind::Any);
    ~SaveBeingWritten();
    void Made(bool made);
    SaveBeingWritten(const SaveBeingWritten&) = delete;
    SaveBeingWritten& operator=(const SaveBeingWritten&) = delete;

private:
    Kind kind_;
    bool made_ = false;
    int64_t exitStarted_ = 0;  // CLOCK_MONOTONIC, nanoseconds
};

// The log file the watchdog's report is appended to (the log's own format); the log tells it each
// time it starts a file.
void SetQuitReportLog(const std::string& path);

}  // namespace OstrinEngine::platform
