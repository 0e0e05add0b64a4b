// The built program asked to quit while its timer script runs: a script that loops where the quit
// request cannot reach it at once (inside pcall, inside a coroutine, in a screen's event raised
// again after the close) ends, and the game closes through its close path; a finalizer that never
// returns is left after the bound, the saves whole; a script that returns on its own is left to
// finish; a script that makes engine objects until memory runs out ends with a Lua error, and the
// game goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineRunFixture.h"
#include "platform/QuitSignals.h"

namespace OstrinEngine {
namespace {

constexpr char kInterrupted[] = "interrupted: the game is quitting";
constexpr char kOverdue[] = "\tError: The game did not end within ";

class QuitRunTest : public testing::EngineRunFixture {
protected:
    // Interrupted scripts and a script out of memory are what these tests provoke.
    QuitRunTest() { ExpectScriptErrors(); }

    void SetUp() override { Pack("", "quitting"); }
    void Ask(const std::string& what) { testing::WriteFile(game / "case.txt", what); }
    std::string Progress() const { return testing::ReadFile(game / "progress.txt"); }
    bool Progressed(const std::string& line) const { return Progress().find(line + "\n") != std::string::npos; }
    std::string Saved() const { return testing::ReadFile(home / "data/Harwick/Duskvane_Thornquell/Saves/Anna_profile.xml"); }
};

// The value of a state in the player's file: <GameState Key="name" Value="..."/>.
std::string SavedRecord(const std::string& file, const std::string& name) {
    const std::string key = "<GameState Key=\"" + name + "\"";
    const size_t at = file.find(key);
    if (at == std::string::npos) return "(missing)";
    const size_t value = file.find("Value=\"", at);
    if (value == std::string::npos) return "(no value)";
    const size_t start = value + 7;
    return file.substr(start, file.find('"', start) - start);
}

TEST_F(QuitRunTest, SigtermEndsLoopsThatCatchOrHideTheInterruptAndTheGameClosesAsUsual) {
    for (const char* loop : {"pcall", "coroutine", "coroutines in a pcall loop", "coroutine after an engine call",
                             "retry loops four deep", "OnUpdate loops", "OnMouseMove loops"}) {
        SCOPED_TRACE(loop);
        Ask(loop);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progressed("looping"); })) << Progress() << Log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
        EXPECT_TRUE(Progressed("PerformExit")) << Progress();
        EXPECT_NE(Log().find(kInterrupted), std::string::npos) << Log();
        testing::ExpectInOrder(Log(), {"\tInfo: Initialization completed.", kInterrupted,
                                       "\tInfo: EntityManager is destroyed.", "\tInfo: Graphic engine is shutdown."});
        EXPECT_EQ(SavedRecord(Saved(), "first"), "0") << "the close saved the player";
        std::remove((game / "progress.txt").c_str());
    }
}

// Lua runs finalizers with hooks off, so one that never returns holds the game up: the bound after
// the request ends it with status 1 and the reason in the log. A save made before, by a script or
// by the close, stays whole.
TEST_F(QuitRunTest, AFinalizerThatNeverReturnsIsLeftAfterTheBoundAndTheSavesStayWhole) {
    const struct {
        const char* name;
        bool closed;        // the close ran before the finalizer
        const char* saved;  // the player's first state, on the disk
        const char* exitSave;  // what the report says of the exit save
    } cases[] = {
        {"finalizer", false, "kept", "the exit save was not reached"},
        {"finalizer at the close", true, "0", "the exit save was made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home / "data");
        Ask(c.name);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progressed("looping"); })) << Progress() << Log();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 1) << Log();
        EXPECT_EQ(Progressed("PerformExit"), c.closed) << Progress();
        if (c.closed) {
            EXPECT_TRUE(Progressed("finalizer")) << Progress();
            testing::ExpectInOrder(Log(), {"\tInfo: Graphic engine is shutdown.", kOverdue});
        } else {
            EXPECT_NE(Log().find(kOverdue), std::string::npos) << Log();
        }
        EXPECT_EQ(SavedRecord(Saved(), "first"), c.saved);
        EXPECT_NE(Log().find("it waited for a script that would not stop"), std::string::npos) << Log();
        EXPECT_NE(Log().find(c.exitSave), std::string::npos) << Log();
        std::remove((game / "progress.txt").c_str());
    }
}

// How a desktop ends a program: a closed terminal, and a logout that sends SIGTERM and SIGHUP at
// once; idle or in a script that never returns, the game saves what it has in memory.
TEST_F(QuitRunTest, HangupsEndTheGameThroughItsCloseAndSave) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<int> signals;
    };
    const Case cases[] = {
        {"a closed terminal", "changed", {SIGHUP}},
        {"a logout", "changed", {SIGTERM, SIGHUP}},
        {"a closed terminal while a script loops", "pcall", {SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home / "data");  // each row's save is its own
        Ask(c.script);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        const std::string reached = c.script == std::string("changed") ? "changed" : "looping";
        ASSERT_TRUE(run.WaitFor([&] { return Progressed(reached); })) << Progress() << Log();
        for (int signal : c.signals) run.Signal(signal);
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
        EXPECT_TRUE(Progressed("PerformExit")) << Progress();
        testing::ExpectInOrder(Log(), {"\tInfo: Initialization completed.", "\tInfo: EntityManager is destroyed.",
                                       "\tInfo: Graphic engine is shutdown."});
        EXPECT_EQ(SavedRecord(Saved(), "first"), reached == "changed" ? "changed" : "0");
        std::remove((game / "progress.txt").c_str());
    }
}

// Started with hangups ignored (nohup), the game outlives its terminal; SIGTERM still ends it.
TEST_F(QuitRunTest, AGameStartedWithHangupsIgnoredOutlivesItsTerminal) {
    Ask("polling");
    const auto kept = std::signal(SIGHUP, SIG_IGN);
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    std::signal(SIGHUP, kept);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor([&] { return Progressed("started"); })) << Progress() << Log();
    run.Signal(SIGHUP);
    testing::WriteFile(game / "go.txt", "");
    ASSERT_TRUE(run.WaitFor([&] { return Progressed("went on"); })) << Progress() << Log();
    EXPECT_FALSE(Progressed("PerformExit")) << Progress();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
    EXPECT_TRUE(Progressed("PerformExit")) << Progress();
}

// The request comes while a step of ~20 ms runs (the step sends it): the step finishes, and what
// is saved at exit is whole.
TEST_F(QuitRunTest, AScriptThatReturnsOnItsOwnIsNotCut) {
    Ask("steps");
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
    EXPECT_TRUE(Progressed("step 3")) << Progress();
    EXPECT_TRUE(Progressed("PerformExit")) << Progress();
    EXPECT_EQ(Log().find(kInterrupted), std::string::npos) << Log();
    const std::string saved = Saved();
    EXPECT_NE(SavedRecord(saved, "first"), "0") << saved;
    EXPECT_EQ(SavedRecord(saved, "first"), SavedRecord(saved, "second")) << saved;
}

// The first processor this test may run on, where a game and a busy program are put together.
std::string OneProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) return std::to_string(cpu);
    return "0";
}

// Each ending, told by what happens to the scripts and the exit save. The player's own Quit bounds
// no script: a close and a screen's teardown that work longer than a desktop's grace run to their
// end; a standard error whose reader has gone does not end the game before it. The desktop's quit
// waits for a script blocked in a C call and then saves; past its bound it ends a script at its
// next call, however few instructions run between them; it holds each script after the one it
// interrupted to its grace, up to the close (a long StartApplication after a long InitResources, a
// long timer's chunk after a long OnUpdate in one frame); it lets an exit save of a large profile
// finish however long the game, sharing one core with a busy program, takes to build it; and it
// ends a game stuck writing to a standard error that nobody reads, within its bound, saying what it
// waited for and what became of the exit save.
TEST_F(QuitRunTest, EachEndingRunsItsScriptsAndItsExitSaveAsFarAsItsBoundLets) {
    enum StandardError { File, Unread, ReaderGone };  // a pipe for the two last
    struct Case {
        const char* name;
        const char* script;
        const char* reached;  // progress after which the desktop asks; none: the game quits itself
        bool busyCore;
        StandardError standardError;
        int status;
        std::vector<const char*> progress;
        const char* saved;    // the player's first state on the disk
        const char* logged;   // the reason the quit was cut, if it was
        bool interrupted = false;  // a script was ended by the bound
    };
    const Case cases[] = {
        {"the player's Quit", "player quit", nullptr, false, File, 0, {"PerformExit", "OnBeforeDestroy"}, "closed", nullptr},
        {"the player's Quit after a script error written to a pipe whose reader has gone", "closed standard error", nullptr,
         false, ReaderGone, 0, {"PerformExit"}, "written", nullptr},
        {"SIGTERM while a script waits in a C call", "blocked in a C call", "looping", false, File, 0,
         {"slept", "PerformExit"}, "blocked", nullptr},
        {"SIGTERM while a script calls slow C functions without end", "slow calls", "looping", false, File, 0, {},
         "slow calls", nullptr, true},
        {"SIGTERM in a long InitResources, then a long StartApplication", "long start", "looping", false, File, 0, {},
         "long start", nullptr, true},
        {"SIGTERM in a long OnUpdate, then a long timer's chunk", "long update, then a timer", "looping", false, File, 0,
         {}, "timer", nullptr, true},
        {"SIGTERM with a large profile on a busy core", "large profile", "changed", true, File, 0, {"PerformExit"}, "large",
         nullptr},
        {"SIGTERM with standard error a full pipe", "full standard error", "looping", false, Unread, 1, {}, "(missing)",
         "it waited for a call that did not return (a script waiting in a C call, or an output that nobody reads). Ended "
         "without it; the exit save was not reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home / "data");
        std::remove((game / "progress.txt").c_str());
        Ask(c.script);
        // A pipe that nobody reads: opened here so the game's end of it opens at once.
        const std::string pipe = game / "stderr.pipe";
        std::remove(pipe.c_str());
        int unread = -1;
        if (c.standardError != File) {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            unread = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(unread, 0);
        }
        const std::string cpu = OneProcessor();
        std::unique_ptr<test::ProgramRun> busy;
        if (c.busyCore)
            busy = std::make_unique<test::ProgramRun>("/usr/bin/taskset", game.Path(), Environment(), "",
                                                      std::vector<std::string>{"-c", cpu, "sh", "-c", "while :; do :; done"});
        test::ProgramRun run(c.busyCore ? "/usr/bin/taskset" : OSTRIN_PROGRAM, game.Path(), Environment(),
                             c.standardError != File ? pipe : "",
                             c.busyCore ? std::vector<std::string>{"-c", cpu, OSTRIN_PROGRAM} : std::vector<std::string>{});
        ASSERT_TRUE(run.Started());
        // The game holds its end of the pipe once started: the reader leaves before it writes.
        if (c.standardError == ReaderGone) {
            close(unread);
            unread = -1;
        }
        if (c.reached) {
            ASSERT_TRUE(run.WaitFor([&] { return Progressed(c.reached); })) << Progress() << Log();
            run.Signal(SIGTERM);
        }
        EXPECT_EQ(run.Wait(std::chrono::seconds(180)), c.status) << Progress() << Log();
        for (const char* mark : c.progress) EXPECT_TRUE(Progressed(mark)) << mark << "\n" << Progress();
        EXPECT_EQ(SavedRecord(Saved(), "first"), c.saved);
        EXPECT_EQ(Log().find(kInterrupted) != std::string::npos, c.interrupted) << Log();
        if (c.logged) {
            EXPECT_NE(Log().find(kOverdue), std::string::npos) << Log();
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        } else {
            EXPECT_EQ(Log().find(kOverdue), std::string::npos) << Log();
        }
        if (unread >= 0) close(unread);
        std::remove(pipe.c_str());
    }
}

// The watchdog lets an exit save that is being written finish, however late, and the scripts after
// it keep their time: the game is held still (SIGSTOP) while it writes its exit save until the
// bound is long past, then let go. Held anywhere else, the game would be ended at once; a hold that
// missed the save is tried again.
TEST_F(QuitRunTest, TheBoundNeverCutsAnExitSaveBeingWritten) {
    const std::string saves = home / "data/Harwick/Duskvane_Thornquell/Saves";
    bool held = false;
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
        SCOPED_TRACE(attempt);
        std::filesystem::remove_all(home / "data");
        std::remove((game / "progress.txt").c_str());
        Ask("large profile");
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progressed("changed"); })) << Progress() << Log();
        run.Signal(SIGTERM);
        const auto asked = std::chrono::steady_clock::now();
        // The exit save's temporary file shows it is being written.
        const auto writing = [&] {
            std::error_code error;
            for (std::filesystem::directory_iterator it(saves, error), end; !error && it != end; it.increment(error))
                if (it->path().filename().string().find(".tmp-") != std::string::npos) return true;
            return false;
        };
        while (!writing() && !run.HasExited() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(60)) {
        }
        if (run.HasExited()) continue;
        run.Signal(SIGSTOP);
        const bool stoppedWriting = writing();
        // Past the bound, within the save's own.
        std::this_thread::sleep_until(asked + std::chrono::seconds(platform::kQuitBoundSeconds + platform::kAfterBoundSeconds + 2));
        run.Signal(SIGCONT);
        const int status = run.Wait(std::chrono::seconds(120));
        EXPECT_EQ(Log().find("it waited for the exit save"), std::string::npos) << "the bound cut the exit save\n" << Log();
        if (!stoppedWriting || status != 0) continue;  // held before or after the save: nothing learnt
        held = true;
        EXPECT_TRUE(Progressed("PerformExit")) << Progress();
        EXPECT_EQ(SavedRecord(Saved(), "first"), "large");
        EXPECT_EQ(Log().find(kOverdue), std::string::npos) << Log();
        // The save's time is not the scripts': the teardown after it is not cut.
        EXPECT_EQ(Log().find(kInterrupted), std::string::npos) << Log();
    }
    EXPECT_TRUE(held) << "the game was never held while it wrote its exit save";
}

// The address space a process holds now, in bytes.
rlim_t AddressSpace(pid_t pid) {
    std::istringstream status(testing::ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) << 10;
    return 0;
}

// Memory used up under a limit set on the running game (some room above what it holds). Engine
// objects made until it is reached end the script with Lua's own error, which the log holds
// under the limit, and the game goes on; a script that fills Lua's own memory, catching the
// failure, leaves the engine's later calls into Lua (frame after frame) failing as errors of those
// calls, never a panic. Whether the memory is given back first or the quit comes at the limit, the
// game ends through its PerformExit and its exit save, with status 0: the teardown too runs at the
// limit, over a million entities.
TEST_F(QuitRunTest, MemoryUsedUpEndsTheScriptTheGameGoesOnAndEndsThroughItsExitSave) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator aborts under an address-space limit, before the engine can answer";
#endif
    // The script found the limit, and the engine's calls into Lua failed in frames after.
    const auto heldAtTheLimit = [&] {
        return !testing::ReadFile(game / "limit.txt").empty() &&
               Log().find("times: Lua error: not enough memory") != std::string::npos;
    };
    const auto failed = [&] { return Log().find("\tError: Lua error: not enough memory") != std::string::npos; };
    // Room enough for the teardown's old copy of a list of a million loose entities to fail.
    constexpr rlim_t kSmallRoom = 96u << 20, kLargeRoom = 768u << 20;
    struct Case {
        const char* name;
        const char* ask;
        rlim_t room;
        const char* saved;
        bool lift;
        std::function<bool()> atTheLimit;
    };
    const std::vector<Case> cases = {
        {"engine objects, memory given back, then a quit", "exhaust", kSmallRoom, "exhausting", true, failed},
        {"engine objects, a quit at the limit", "exhaust", kLargeRoom, "exhausting", false, failed},
        {"engine objects kept loose, a quit at the limit", "exhaust loose", kLargeRoom, "exhausting", false, failed},
        {"Lua's memory held at its limit, a quit", "Lua memory", kSmallRoom, "hoarding", false, heldAtTheLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(game / "progress.txt");
        std::filesystem::remove(game / "go.txt");
        std::filesystem::remove(game / "lifted.txt");
        std::filesystem::remove(game / "limit.txt");
        std::filesystem::remove_all(home / "data");
        Ask(c.ask);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progressed("started"); })) << Progress() << Log();
        rlimit kept{};
        ASSERT_EQ(prlimit(run.Pid(), RLIMIT_AS, nullptr, &kept), 0);
        const rlim_t holds = AddressSpace(run.Pid());
        ASSERT_GT(holds, 0u);
        rlimit limited = kept;
        limited.rlim_cur = std::min<rlim_t>(holds + c.room, kept.rlim_max);
        ASSERT_EQ(prlimit(run.Pid(), RLIMIT_AS, &limited, nullptr), 0);
        testing::WriteFile(game / "go.txt", "");
        ASSERT_TRUE(run.WaitFor(c.atTheLimit, std::chrono::seconds(180))) << Progress() << Log();
        if (c.lift) {
            testing::WriteFile(game / "lifted.txt", "");
            ASSERT_TRUE(run.WaitFor([&] { return Progressed("released"); })) << Progress() << Log();
            ASSERT_EQ(prlimit(run.Pid(), RLIMIT_AS, &kept, nullptr), 0);
        }
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Log();
        EXPECT_EQ(Log().find("Lua panic"), std::string::npos) << Log();
        EXPECT_TRUE(Progressed("PerformExit")) << Progress();
        EXPECT_EQ(SavedRecord(Saved(), "first"), c.saved) << "the close saved the player";
    }
}

}  // namespace
}  // namespace OstrinEngine
