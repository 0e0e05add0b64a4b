// Decision: the bound is a thread of its own, started with the signal handlers and woken by a
// semaphore, the one thing a signal handler may post. Past the bound it calls the report the
// engine installed (the reason in the log) and ends the process with _exit: no destructor or exit
// handler runs. A save being written is let finish first, for at most another bound; one still
// cut is left as its temporary file and the file it replaces stays whole.
#include "platform/posix/QuitWatchdog.h"

#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace OstrinEngine::platform {
namespace {

std::atomic<QuitOverdue> g_report{nullptr};
sem_t g_wake;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_stopping{false};
std::atomic<bool> g_watching{false};
std::atomic<int> g_savesBeingWritten{0};
static_assert(std::atomic<bool>::is_always_lock_free, "used by a signal handler");
// Never destroyed while it runs: a process that ends without removing the signal handlers must
// not find a joinable thread among its statics.
std::thread* g_watchdog = nullptr;

// Waits for the semaphore until `deadline` (CLOCK_MONOTONIC), or for ever without one; false
// when the deadline passed.
bool Wake(const timespec* deadline) {
    for (;;) {
        const int result = deadline ? sem_clockwait(&g_wake, CLOCK_MONOTONIC, deadline) : sem_wait(&g_wake);
        if (result == 0) return true;
        if (errno == ETIMEDOUT) return false;
    }
}

void Watch() {
    Wake(nullptr);
    if (g_stopping.load()) return;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kQuitBoundSeconds;
    // A further signal posts again; only the stop ends the wait.
    while (Wake(&deadline))
        if (g_stopping.load()) return;
    deadline.tv_sec += kQuitBoundSeconds;
    while (g_savesBeingWritten.load() > 0) {
        timespec step{};
        clock_gettime(CLOCK_MONOTONIC, &step);
        if (step.tv_sec > deadline.tv_sec || (step.tv_sec == deadline.tv_sec && step.tv_nsec >= deadline.tv_nsec))
            break;
        step.tv_nsec += 20 * 1000 * 1000;
        if (step.tv_nsec >= 1000 * 1000 * 1000) {
            step.tv_nsec -= 1000 * 1000 * 1000;
            ++step.tv_sec;
        }
        if (Wake(&step) && g_stopping.load()) return;
    }
    if (QuitOverdue report = g_report.load()) report(kQuitBoundSeconds);
    _exit(1);
}

}  // namespace

void SetQuitOverdue(QuitOverdue report) { g_report = report; }

namespace posix {

void StartQuitWatchdog() {
    if (g_watchdog) return;
    sem_init(&g_wake, 0, 0);
    g_armed = false;
    g_stopping = false;
    // Signals go to the game's thread, never to this one.
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    g_watchdog = new std::thread(&Watch);
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    g_watching = true;
}

void StopQuitWatchdog() {
    if (!g_watchdog) return;
    g_watching = false;
    g_stopping = true;
    sem_post(&g_wake);
    g_watchdog->join();
    delete g_watchdog;
    g_watchdog = nullptr;
    sem_destroy(&g_wake);
}

SaveBeingWritten::SaveBeingWritten() { ++g_savesBeingWritten; }
SaveBeingWritten::~SaveBeingWritten() { --g_savesBeingWritten; }

void ArmQuitWatchdog() {
    if (!g_watching.load() || g_armed.exchange(true)) return;
    sem_post(&g_wake);
}

}  // namespace posix
}  // namespace OstrinEngine::platform
