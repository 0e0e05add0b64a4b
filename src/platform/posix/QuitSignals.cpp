// Decision: SIGTERM, SIGINT and SIGHUP (a closed terminal, a logout) are handled here, SDL's
// handlers off, and a lost display asks the same way (RequestQuitFromAnyThread). The handler
// records the request, which the window's event pump turns into the close command once, and that
// close always ends the game. It also calls the interrupt the engine process installs
// (SetQuitInterrupt), which ends a script that runs on (the script host says how). A handler run on
// another thread hands the signal to the game's thread. The window's own close is read only between
// scripts, so only a signal can end a script that never returns.
#include "platform/posix/QuitSignals.h"

#include "platform/posix/QuitWatchdog.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iterator>

namespace OstrinEngine::platform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_quitRequested = 0;
volatile sig_atomic_t g_askedFromOutside = 0;
std::atomic<QuitInterrupt> g_interrupt{nullptr};
std::atomic<bool> g_displayLost{false};
static_assert(std::atomic<QuitInterrupt>::is_always_lock_free, "read from a signal handler");
pthread_t g_gameThread;
bool g_installed = false;
struct sigaction g_previous[std::size(kQuitSignals)];

void OnQuitSignal(int signal) {
    // The interrupt runs on the game's thread, between two of its steps: from another thread it
    // could race a script's end and leave the hook set for the next script.
    if (!pthread_equal(pthread_self(), g_gameThread)) {
        pthread_kill(g_gameThread, signal);
        return;
    }
    g_quitRequested = 1;
    posix::ArmQuitWatchdog();
    g_askedFromOutside = 1;
    if (QuitInterrupt interrupt = g_interrupt.load()) interrupt();
}

}  // namespace

void SetQuitInterrupt(QuitInterrupt interrupt) { g_interrupt = interrupt; }

void ReportDisplayLost() { g_displayLost = true; }

bool DisplayLost() { return g_displayLost; }

bool QuitAskedFromOutside() { return g_askedFromOutside || g_displayLost; }

namespace posix {

void InstallQuitSignals() {
    if (g_installed) return;
    g_gameThread = pthread_self();
    g_quitRequested = 0;
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    StartQuitWatchdog();
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
        sigaction(kQuitSignals[i], nullptr, &g_previous[i]);
        // Started with hangups ignored (nohup): the player asked to outlive the terminal.
        if (kQuitSignals[i] == SIGHUP && g_previous[i].sa_handler == SIG_IGN) continue;
        sigaction(kQuitSignals[i], &action, nullptr);
    }
    g_installed = true;
}

void RemoveQuitSignals() {
    if (!g_installed) return;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &g_previous[i], nullptr);
    StopQuitWatchdog();
    g_installed = false;
}

void RequestQuitFromAnyThread() {
    if (!g_installed) return;
    // The signal's own path: on the game's thread, between two of its steps, it ends a script.
    pthread_kill(g_gameThread, kQuitSignals[0]);
}

bool TakeQuitRequest() {
    if (!g_quitRequested) return false;
    g_quitRequested = 0;
    return true;
}

}  // namespace posix
}  // namespace OstrinEngine::platform
