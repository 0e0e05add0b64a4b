// Decision: the bounds of a desktop's quit (platform/QuitSignals.h) are kept by a thread of its own,
// started with the signal handlers and woken by a semaphore, the one thing a signal handler may
// post. Scripts are judged by the game thread's CPU time, so a busy machine does not cut a script
// that would end by itself; the wall-clock bound is for what no hook reaches (a finalizer, a C call)
// and it is generous, since a desktop waits 90 s before it kills: a script blocked 15 s in a C call
// still gets the close and the exit save. A save (the exit save from building its documents to its
// last rename, and a script's own) is never cut within its own bound, and the game is given a few
// seconds after one to reach its exit save. The exit save's time is not counted against the
// bound: a large profile on a busy machine does not leave the teardown after it cut. Past the
// bound the watchdog formats its report first, then writes it from another thread with write(2)
// alone (no stdio, no log lock: the game thread may hold them, blocked on a full pipe) and ends
// the process with _exit(1) a second later at most, whatever the writes do: no destructor or exit
// handler runs, and a save cut short is left as its temporary file, the file it replaces whole.
#include "platform/posix/QuitWatchdog.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace OstrinEngine::platform {
namespace {

using Nanoseconds = int64_t;
constexpr Nanoseconds kSecond = 1000 * 1000 * 1000;

enum class ExitSave : int { NotReached, Writing, Made, NotMade };

sem_t g_wake;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_stopping{false};
std::atomic<bool> g_watching{false};
std::atomic<bool> g_boundPassed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used by a signal handler");
// Never destroyed while it runs: a process that ends without removing the signal handlers must
// not find a joinable thread among its statics.
std::thread* g_watchdog = nullptr;
clockid_t g_gameCpuClock = CLOCK_THREAD_CPUTIME_ID;
long g_utcOffset = 0;  // seconds east of UTC where the log's times are read

// The saves, written by the game's thread alone; the watchdog reads the atomics.
std::atomic<int> g_savesBeingWritten{0};
std::atomic<Nanoseconds> g_saveStarted{0};
std::atomic<Nanoseconds> g_saveEnded{0};
std::atomic<ExitSave> g_exitSave{ExitSave::NotReached};
// The wall time the exit save took: the bound's clock stands still while it is written, so the
// teardown after a slow exit save keeps its time. Added before g_exitSave leaves Writing, and read
// after it, so that a watchdog that sees the save ended sees its time too.
std::atomic<Nanoseconds> g_exitSaveTook{0};
Nanoseconds g_saveCpuStarted = 0;
Nanoseconds g_cpuInSaves = 0;

// Each path the log started, kept for the process: the watchdog may be reading an older one.
std::atomic<const char*> g_logPath{nullptr};
std::deque<std::string>* g_logPaths = nullptr;

Nanoseconds Read(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<Nanoseconds>(now.tv_sec) * kSecond + now.tv_nsec;
}
Nanoseconds Now() { return Read(CLOCK_MONOTONIC); }

// Waits for the semaphore until `deadline` (CLOCK_MONOTONIC), or for ever without one; false
// when the deadline passed.
bool Wake(const Nanoseconds* deadline) {
    timespec until{};
    if (deadline) {
        until.tv_sec = static_cast<time_t>(*deadline / kSecond);
        until.tv_nsec = static_cast<long>(*deadline % kSecond);
    }
    for (;;) {
        const int result = deadline ? sem_clockwait(&g_wake, CLOCK_MONOTONIC, &until) : sem_wait(&g_wake);
        if (result == 0) return true;
        if (errno == ETIMEDOUT) return false;
    }
}

// When the scripts' bound passes, the request having come at `asked`; none while the exit save is
// being written.
Nanoseconds BoundAt(Nanoseconds asked) {
    if (g_exitSave.load() == ExitSave::Writing) return INT64_MAX;
    return asked + g_exitSaveTook.load() + kQuitBoundSeconds * kSecond;
}

// When the watchdog ends the process, the request having come at `asked`.
Nanoseconds Deadline(Nanoseconds asked) {
    Nanoseconds deadline = asked + g_exitSaveTook.load() + (kQuitBoundSeconds + kAfterBoundSeconds) * kSecond;
    if (g_savesBeingWritten.load() > 0) deadline = std::max(deadline, g_saveStarted.load() + kSaveBoundSeconds * kSecond);
    const Nanoseconds ended = g_saveEnded.load();
    if (ended > asked + kQuitBoundSeconds * kSecond) deadline = std::max(deadline, ended + kAfterBoundSeconds * kSecond);
    return std::min(deadline, asked + kQuitCapSeconds * kSecond);
}

// Text put together in a fixed buffer: nothing is allocated once the game is late.
class Text {
public:
    Text& operator<<(const char* text) {
        const size_t n = std::min(std::strlen(text), sizeof(buffer_) - 1 - size_);
        std::memcpy(buffer_ + size_, text, n);
        size_ += n;
        buffer_[size_] = '\0';
        return *this;
    }
    Text& Number(long value, int width = 1) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 || n < width);
        char text[24];
        for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        text[n] = '\0';
        return *this << text;
    }
    const char* Data() const { return buffer_; }
    size_t Size() const { return size_; }

private:
    char buffer_[1024] = {};
    size_t size_ = 0;
};

Text g_standardError;
Text g_logEntry;
int g_logFile = -1;
sem_t g_reported;

void WriteAll(int fd, const Text& text) {
    for (size_t done = 0; done < text.Size();) {
        const ssize_t n = ::write(fd, text.Data() + done, text.Size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            return;
    }
}

void* WriteReport(void*) {
    // The log first: standard error is the one likely to wait for ever (a full pipe).
    if (g_logFile >= 0) WriteAll(g_logFile, g_logEntry);
    WriteAll(STDERR_FILENO, g_standardError);
    sem_post(&g_reported);
    return nullptr;
}

// Why the game is ended, `seconds` after the request, the game thread busy or waiting.
void Report(long seconds, bool busy) {
    Text why;
    why << "The game did not end within ";
    why.Number(seconds) << " seconds of the request to quit: it waited for ";
    const ExitSave exitSave = g_exitSave.load();
    if (g_savesBeingWritten.load() > 0 && exitSave == ExitSave::Writing)
        why << "the exit save, still being written";
    else if (g_savesBeingWritten.load() > 0)
        why << "a save that a script started, still being written";
    else if (busy)
        why << "a script that would not stop (one the quit cannot reach, such as a finalizer)";
    else
        why << "a call that did not return (a script waiting in a C call, or an output that nobody reads)";
    why << ". Ended without it; ";
    switch (exitSave) {
    case ExitSave::NotReached: why << "the exit save was not reached: what was done since the last save is lost."; break;
    case ExitSave::Writing:
        why << "the exit save was cut while being written: the saves before it stay whole, what was done since them is lost.";
        break;
    case ExitSave::Made: why << "the exit save was made."; break;
    case ExitSave::NotMade: why << "the exit save was not made (it failed)."; break;
    }
    g_standardError << "Error: " << why.Data() << "\n";
    // The log's own entry: a new line, the local time and a tab, lines ending in CR LF.
    const Nanoseconds local = Read(CLOCK_REALTIME) + static_cast<Nanoseconds>(g_utcOffset) * kSecond;
    const long ofDay = static_cast<long>((local / kSecond) % 86400);
    g_logEntry << "\r\n";
    g_logEntry.Number(ofDay / 3600, 2) << ":";
    g_logEntry.Number(ofDay / 60 % 60, 2) << ":";
    g_logEntry.Number(ofDay % 60, 2) << ":";
    g_logEntry.Number(static_cast<long>(local % kSecond / (1000 * 1000)), 3) << "\tError: " << why.Data();
    if (const char* path = g_logPath.load()) g_logFile = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Written from another thread: the bound holds even where a write never returns.
    sem_init(&g_reported, 0, 0);
    pthread_t writer;
    if (pthread_create(&writer, nullptr, &WriteReport, nullptr) != 0) return;
    const Nanoseconds written = Now() + kSecond;
    timespec until{static_cast<time_t>(written / kSecond), static_cast<long>(written % kSecond)};
    while (sem_clockwait(&g_reported, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
}

void Watch() {
    Wake(nullptr);
    if (g_stopping.load()) return;
    const Nanoseconds asked = Now();
    // The game thread's CPU time at the last wake: at the end, whether it works or waits.
    Nanoseconds sampledAt = asked, cpu = Read(g_gameCpuClock);
    for (;;) {
        const Nanoseconds now = Now();
        const Nanoseconds boundAt = BoundAt(asked);
        if (now >= boundAt) g_boundPassed = true;
        const Nanoseconds deadline = Deadline(asked);
        if (now >= deadline) {
            const bool busy = Read(g_gameCpuClock) - cpu > (now - sampledAt) / 10;  // a wait uses none
            Report(static_cast<long>((now - asked) / kSecond), busy);
            _exit(1);
        }
        sampledAt = now;
        cpu = Read(g_gameCpuClock);
        // Woken at the bound, and half a second before the end to look at the game's thread once
        // more; a further signal posts again, and only the stop ends the wait.
        Nanoseconds until = g_boundPassed.load() ? deadline : std::min(boundAt, deadline);
        if (until - now > kSecond / 2) until = std::min(until, deadline - kSecond / 2);
        if (Wake(&until) && g_stopping.load()) return;
    }
}

}  // namespace

bool QuitBoundPassed() { return g_boundPassed.load(); }

std::chrono::nanoseconds QuitGraceClock() {
    return std::chrono::nanoseconds(Read(CLOCK_THREAD_CPUTIME_ID) - g_cpuInSaves);
}

SaveBeingWritten::SaveBeingWritten(Kind kind) : kind_(kind) {
    // Marked started before it counts, so the watchdog that counts it finds its start.
    if (g_savesBeingWritten.load() == 0) {
        g_saveStarted = Now();
        g_saveCpuStarted = Read(CLOCK_THREAD_CPUTIME_ID);
    }
    if (kind_ == Kind::Exit) {
        exitStarted_ = Now();
        g_exitSave = ExitSave::Writing;
    }
    ++g_savesBeingWritten;
}

SaveBeingWritten::~SaveBeingWritten() {
    if (kind_ == Kind::Exit) {
        g_exitSaveTook = g_exitSaveTook.load() + (Now() - exitStarted_);
        g_exitSave = made_ ? ExitSave::Made : ExitSave::NotMade;
    }
    if (g_savesBeingWritten.load() == 1) {
        g_cpuInSaves += Read(CLOCK_THREAD_CPUTIME_ID) - g_saveCpuStarted;
        g_saveEnded = Now();
    }
    --g_savesBeingWritten;
    // The deadline moved: the watchdog, asleep until the save's own, looks again.
    if (g_savesBeingWritten.load() == 0 && g_watching.load() && g_armed.load()) sem_post(&g_wake);
}

void SaveBeingWritten::Made(bool made) { made_ = made; }

void SetQuitReportLog(const std::string& path) {
    const char* published = g_logPath.load();
    if (published && path == published) return;
    if (!g_logPaths) g_logPaths = new std::deque<std::string>();
    g_logPaths->push_back(path);  // the strings before stay where they are
    g_logPath = g_logPaths->back().c_str();
}

namespace posix {

void StartQuitWatchdog() {
    if (g_watchdog) return;
    sem_init(&g_wake, 0, 0);
    g_armed = false;
    g_stopping = false;
    g_boundPassed = false;
    g_exitSave = ExitSave::NotReached;
    g_saveEnded = 0;
    g_exitSaveTook = 0;
    pthread_getcpuclockid(pthread_self(), &g_gameCpuClock);
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) g_utcOffset = local.tm_gmtoff;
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

void ArmQuitWatchdog() {
    if (!g_watching.load() || g_armed.exchange(true)) return;
    sem_post(&g_wake);
}

}  // namespace posix
}  // namespace OstrinEngine::platform
