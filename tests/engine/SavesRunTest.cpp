// The built program where a player's progress is at risk: a save that cannot be written, a
// players list that cannot be read, and a second copy of the game on the same save folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

class SavesRunTest : public testing::EngineRunFixture {
protected:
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
    int RunAndStop(rlim_t fileSizeLimit = RLIM_INFINITY) {
        const size_t before = Started();
        rlimit kept{};
        getrlimit(RLIMIT_FSIZE, &kept);
        rlimit limited = kept;
        limited.rlim_cur = std::min(fileSizeLimit, kept.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limited);
        const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), ErrorFile());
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

}  // namespace
}  // namespace OstrinEngine
