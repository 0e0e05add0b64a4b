// The built program where a player's progress is at risk: a save that cannot be written, a
// players list or a profile that cannot be read, a players list gone, a second copy of the game
// on the same save folder, and a save folder that is full at start.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

class SavesRunTest : public testing::EngineRunFixture {
protected:
    // The fixture game defines only what the test needs: the engine's calls to the rest fail,
    // as they should, and the game goes on.
    SavesRunTest() { ExpectScriptErrors(); }

    void SetUp() override { Pack("", "saves"); }

    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }
    std::string SaveFolder() const { return home / "data/Harwick/Duskvane_Thornquell/"; }
    std::string Saves(const std::string& name) const { return SaveFolder() + "Saves/" + name; }
    std::string ErrorFile() const { return game / "stderr.txt"; }
    std::string Errors() const { return testing::ReadFile(ErrorFile()); }

    static size_t CountStarts(const std::string& trace) {
        size_t count = 0;
        for (size_t at = trace.find("started\n"); at != std::string::npos; at = trace.find("started\n", at + 1)) ++count;
        return count;
    }
    size_t Started() const { return CountStarts(Trace()); }
    // Waits until the game has started more often than `before` times.
    bool WaitStarted(test::ProgramRun& run, size_t before) const {
        return run.WaitFor([&] { return Started() > before; });
    }

    // Runs the game until it has started, then ends it with SIGTERM; the exit status. With a
    // file size limit, the program may grow no file past it, and a write that would gets an error
    // instead of the signal (it inherits both).
    int RunAndStop(rlim_t fileSizeLimit = RLIM_INFINITY) { return RunAndStopWith({}, fileSizeLimit); }
    // The same, the program started by way of `prefix` (a program and its arguments).
    int RunAndStopWith(const std::vector<std::string>& prefix, rlim_t fileSizeLimit = RLIM_INFINITY) {
        const size_t before = Started();
        rlimit kept{};
        getrlimit(RLIMIT_FSIZE, &kept);
        rlimit limited = kept;
        limited.rlim_cur = std::min(fileSizeLimit, kept.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limited);
        const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
        std::vector<std::string> arguments(prefix.begin() + (prefix.empty() ? 0 : 1), prefix.end());
        if (!prefix.empty()) arguments.push_back(OSTRIN_PROGRAM);
        test::ProgramRun run(prefix.empty() ? OSTRIN_PROGRAM : prefix[0], game.Path(), Environment(), ErrorFile(),
                             arguments);
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, keptSignal);
        if (!WaitStarted(run, before)) return -2;
        run.Signal(SIGTERM);
        return run.Wait();
    }

    // The first run: Anna at level 1, saved at exit.
    void CreateAnna() {
        ASSERT_EQ(RunAndStop(), 0) << Log();
        ASSERT_EQ(Trace(), "created, load result ''\nstarted\nPerformExit\n");
        ASSERT_TRUE(fs::exists(Saves("Anna_profile.xml")));
    }

    // A run that stores more than the save folder takes and saves at once: the script's call
    // and the save at exit fail, the exit says why with status 1, and the old files stay. Then,
    // with room again, the next run finds the old progress.
    void ExpectSaveAndExitFail(const std::string& bulk, rlim_t fileSizeLimit, const std::string& reason) {
        const std::string list = testing::ReadFile(Saves("Players.xml"));
        const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
        testing::WriteFile(game / "ask.txt", "grow " + bulk);
        EXPECT_EQ(RunAndStop(fileSizeLimit), 1) << Errors();
        EXPECT_NE(Trace().find("found level=1\nsave=false\nstarted\nPerformExit\n"), std::string::npos)
            << "the script's save call says so: " << Trace();
        EXPECT_NE(Errors().find("The players' progress could not be saved at exit: " + Saves("Anna_profile.xml") +
                                ": " + reason + ".\n"),
                  std::string::npos)
            << Errors();
        EXPECT_NE(Log().find("Anna_profile.xml: " + reason), std::string::npos) << Log();
        EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), list) << "the old files stay";
        EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);
        for (const auto& entry : fs::directory_iterator(Saves("")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

        fs::remove(game / "ask.txt");
        EXPECT_EQ(RunAndStop(), 0) << Errors();
        EXPECT_NE(Trace().rfind("found level=1\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    }
};

// A file system that refuses files beyond a size: a real write that fails, on any machine,
// whoever runs the test.
TEST_F(SavesRunTest, ASaveThatCannotBeWrittenFailsTheCallAndTheExit) {
    CreateAnna();
    ExpectSaveAndExitFail("100000", 64 * 1024, std::strerror(EFBIG));
}

// A save folder on a small file system that fills up. Mounting needs the right to; where the
// machine withholds it, the test above still fails a real write.
TEST_F(SavesRunTest, AFullDiskFailsTheCallAndTheExitAndKeepsTheOldFiles) {
    const std::string data = home / "data";
    fs::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{data};
    CreateAnna();
    ExpectSaveAndExitFail("1048576", RLIM_INFINITY, std::strerror(ENOSPC));
}

TEST_F(SavesRunTest, AnUnreadablePlayersListIsNeverSavedOver) {
    CreateAnna();
    // Larger than a save may be: the list is there, and the game cannot read it.
    testing::WriteFile(Saves("Players.xml"), testing::ReadFile(Saves("Players.xml")) + std::string(17 << 20, ' '));
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().find("PerformExit\ncreated, load result ''\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    EXPECT_TRUE(testing::ReadFile(Saves("Players.xml")) == list) << "the list is byte for byte as it was";
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);
    EXPECT_NE(Errors().find("The players list " + Saves("Players.xml") + " cannot be read (it is larger than the 16 MB a save may be)"),
              std::string::npos)
        << Errors();
    std::string apart;
    for (const auto& entry : fs::directory_iterator(Saves("")))
        if (entry.is_directory()) apart = entry.path().string();
    ASSERT_NE(apart.find("/Apart-"), std::string::npos) << "the run's player is saved apart";
    EXPECT_NE(Errors().find("saved apart, in " + apart), std::string::npos) << Errors();
    EXPECT_TRUE(fs::exists(apart + "/Anna_profile.xml"));
    EXPECT_TRUE(fs::exists(apart + "/Players.xml"));
    EXPECT_NE(Log().find("cannot be read"), std::string::npos);
}

TEST_F(SavesRunTest, ASecondCopyFindsTheSaveFolderInUseAndWritesNothing) {
    CreateAnna();
    test::ProgramRun first(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(WaitStarted(first, 1)) << Trace();
    // The first copy goes on logging while the second starts: only what it wrote so far is fixed.
    const std::string log = Log();
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const auto entries = [](const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("Log entry:"); at != std::string::npos; at = text.find("Log entry:", at + 1)) ++count;
        return count;
    };

    test::ProgramRun second(OSTRIN_PROGRAM, game.Path(), Environment(), ErrorFile());
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(Errors().find("Message box [Error]: The game is already running: another copy uses the save folder " +
                            SaveFolder() + ". Close it before starting the game again."),
              std::string::npos)
        << Errors();
    EXPECT_FALSE(first.HasExited()) << "the first copy plays on";
    const std::string after = Log();
    EXPECT_EQ(after.compare(0, log.size(), log), 0) << "the log so far is kept";
    EXPECT_EQ(entries(after), entries(log)) << "the second copy starts no log entry of its own\n" << after;
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), list);
    EXPECT_EQ(Started(), 2u) << "the second copy never started the game";

    // The first copy still saves at its end, and once it is gone the next copy runs.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_EQ(Started(), 3u);
}

// A crash leaves no lock behind: the system drops it with the process.
TEST_F(SavesRunTest, ACopyThatWasKilledLeavesTheSaveFolderFree) {
    CreateAnna();
    {
        test::ProgramRun killed(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(WaitStarted(killed, 1)) << Trace();
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Wait(), -1);
    }
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_EQ(Started(), 3u);
}

// The players list deleted while Anna's profile lies there: the game starts without players and
// the log says why; adding Anna again keeps her old profile aside instead of deleting it.
TEST_F(SavesRunTest, AMissingListIsLoggedAndAddingThePlayerAgainKeepsHerOldProfile) {
    CreateAnna();
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    fs::remove(Saves("Players.xml"));
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().find("PerformExit\ncreated, load result ''\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    const std::string told = "The players list " + Saves("Players.xml") + " is missing while a profile file lies beside it (" +
                             Saves("Anna_profile.xml") + ")";
    const std::string log = Log();
    ASSERT_NE(log.find(told), std::string::npos) << log;
    EXPECT_EQ(log.find(told, log.find(told) + 1), std::string::npos) << "said once";
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(Saves("Damaged"))) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().rfind("Anna_profile.xml.", 0), 0u) << aside[0];
    EXPECT_EQ(testing::ReadFile(aside[0].string()), anna) << "her old progress is kept byte for byte";
    EXPECT_NE(log.find("An earlier profile of the new player Anna moved aside: " + Saves("Anna_profile.xml") + " -> " +
                       aside[0].string()),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(Saves("Anna_profile.xml"))) << "the new Anna is saved";
}

// Anna's profile unreadable to the player who runs the game (root reads every file, so the game
// runs as another user here): nothing is moved or saved over, and once the file is readable
// again, Anna is back with her progress.
TEST_F(SavesRunTest, AnUnreadableProfileIsNeverMovedOrSavedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "the game must run as another user than the files' owner, which needs root";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const auto handOver = [&] {
        for (const std::string& root : {home.Path(), game.Path()}) {
            ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
            for (const auto& entry : fs::recursive_directory_iterator(root))
                ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        }
    };
    handOver();
    ASSERT_EQ(RunAndStopWith(asNobody), 0) << Errors();
    ASSERT_EQ(Trace(), "created, load result ''\nstarted\nPerformExit\n");
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    fs::permissions(Saves("Anna_profile.xml"), fs::perms::none);

    EXPECT_EQ(RunAndStopWith(asNobody), 0) << Errors();
    EXPECT_NE(Trace().find("PerformExit\ncreated, load result ''\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    EXPECT_NE(Errors().find("the profile " + Saves("Anna_profile.xml") + " cannot be read (" + std::strerror(EACCES) +
                            "). Nothing beside " + Saves("Players.xml") + " is moved or saved over"),
              std::string::npos)
        << Errors();
    EXPECT_FALSE(fs::exists(Saves("Damaged")));
    fs::permissions(Saves("Anna_profile.xml"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), list);
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);

    handOver();
    EXPECT_EQ(RunAndStopWith(asNobody), 0) << Errors();
    EXPECT_NE(Trace().rfind("PerformExit\nfound level=1\nstarted\nPerformExit\n"), std::string::npos) << Trace();
}

// Whatever lies in the save folder under the old lock file's name, the folder itself is locked:
// a second copy is refused and the first one's progress stays its own.
TEST_F(SavesRunTest, NothingInTheSaveFolderDefeatsItsLock) {
    CreateAnna();
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } blockers[] = {
        {"a folder", [](const std::string& path) { fs::create_directory(path); }},
        {"a link into no folder", [](const std::string& path) { fs::create_symlink("/nonexistent/lock", path); }},
    };
    for (const auto& blocker : blockers) {
        const std::string lock = SaveFolder() + "Running.lock";
        fs::remove_all(lock);
        blocker.make(lock);
        const size_t before = Started();
        test::ProgramRun first(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(WaitStarted(first, before)) << blocker.what;
        test::ProgramRun second(OSTRIN_PROGRAM, game.Path(), Environment(), ErrorFile());
        EXPECT_EQ(second.Wait(), 1) << blocker.what;
        EXPECT_NE(Errors().find("The game is already running: another copy uses the save folder " + SaveFolder()),
                  std::string::npos)
            << blocker.what << ": " << Errors();
        EXPECT_EQ(Started(), before + 1) << blocker.what;
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(), 0) << blocker.what;
    }
}

// A new player whose profile cannot be written (larger than a save may be) is not named in the
// list either: the next start finds no damaged profile, only the players that were saved.
TEST_F(SavesRunTest, ANewPlayerWhoseProfileCouldNotBeWrittenIsNotListed) {
    testing::WriteFile(game / "ask.txt", "grow 17000000");
    EXPECT_EQ(RunAndStop(), 1) << Errors();
    EXPECT_EQ(Trace(), "created, load result ''\nsave=false\nstarted\nPerformExit\n");
    EXPECT_NE(Errors().find("The players' progress could not be saved at exit: " + Saves("Anna_profile.xml") +
                            ": it would be larger than the 16 MB a save may be."),
              std::string::npos)
        << Errors();
    EXPECT_FALSE(fs::exists(Saves("Anna_profile.xml")));
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")).find("Anna"), std::string::npos);

    fs::remove(game / "ask.txt");
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().find("PerformExit\ncreated, load result ''\nstarted\nPerformExit\n"), std::string::npos)
        << "no \"profile corrupted:Anna\": " << Trace();
    EXPECT_EQ(Log().find("profile of Anna is missing"), std::string::npos);
}

// The save folder's disk is full at start: the run uses the next folder, as before, and a message
// box says whose players it does not show and why. Once there is room, the players are back.
TEST_F(SavesRunTest, AFullDiskAtStartIsToldInAMessageBox) {
    // The next folder is the system-wide one: a file system of the test's own stands in for it,
    // seen only by this process and the games it starts.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/var/lib", "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "no private file system can be mounted here (" << std::strerror(errno) << ")";
    const std::string data = home / "data";
    fs::create_directories(data);
    ASSERT_EQ(::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=512k"), 0) << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{data};
    CreateAnna();
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    const std::string log = Log();
    {
        std::ofstream filler(data + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }

    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().find("PerformExit\ncreated, load result ''\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    const std::string elsewhere = "/var/lib/ostrin/Harwick/Duskvane_Thornquell/";
    EXPECT_NE(Errors().find("Message box [Warning]: Cannot save data in " + SaveFolder() + " (" + std::strerror(ENOSPC) +
                            "); this run keeps its log and players in " + elsewhere + ", so the players saved in " +
                            SaveFolder() + " are not there."),
              std::string::npos)
        << Errors();
    EXPECT_TRUE(fs::exists(elsewhere + "Saves/Anna_profile.xml")) << "the run saved in the next folder";
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);
    EXPECT_EQ(Log(), log);

    fs::remove(data + "/filler");
    EXPECT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().rfind("PerformExit\nfound level=1\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    EXPECT_EQ(Errors().find("Message box"), std::string::npos) << Errors();
}

}  // namespace
}  // namespace OstrinEngine
