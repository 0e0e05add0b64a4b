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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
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
    // The program run, and variables set for it, as ReachableByOthers leaves them.
    std::string program_ = OSTRIN_PROGRAM;
    std::map<std::string, std::string> overrides_;
    testing::TempFolder shared_;

    // Waits until the game has started more often than `before` times.
    bool WaitStarted(test::ProgramRun& run, size_t before) const {
        // Generous: a start that builds a large state takes minutes on a loaded machine.
        return run.WaitFor([&] { return Started() > before; }, std::chrono::seconds(300));
    }

    // Runs the game until it has started, then ends it with SIGTERM; the exit status. With a
    // file size limit, the program may grow no file past it, and a write that would gets an error
    // instead of the signal (it inherits both).
    int RunAndStop(rlim_t fileSizeLimit = RLIM_INFINITY) { return RunAndStopWith({}, fileSizeLimit); }
    // The same, the program started by way of `prefix` (a program and its arguments).
    int RunAndStopWith(const std::vector<std::string>& prefix, rlim_t fileSizeLimit = RLIM_INFINITY, int signal = SIGTERM) {
        const size_t before = Started();
        rlimit kept{};
        getrlimit(RLIMIT_FSIZE, &kept);
        rlimit limited = kept;
        limited.rlim_cur = std::min(fileSizeLimit, kept.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limited);
        const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
        std::vector<std::string> arguments(prefix.begin() + (prefix.empty() ? 0 : 1), prefix.end());
        if (!prefix.empty()) arguments.push_back(program_);
        std::map<std::string, std::string> environment = Environment();
        for (const auto& [key, value] : overrides_) environment[key] = value;
        test::ProgramRun run(prefix.empty() ? program_ : prefix[0], game.Path(), environment, ErrorFile(), arguments);
        setrlimit(RLIMIT_FSIZE, &kept);
        std::signal(SIGXFSZ, keptSignal);
        if (!WaitStarted(run, before)) return -2;
        run.Signal(signal);
        return run.Wait(std::chrono::seconds(300));
    }
    // Runs the game until it has started, then kills it: no exit, no save.
    int RunAndKill() { return RunAndStopWith({}, RLIM_INFINITY, SIGKILL); }
    // Runs the game once with these requests (ask.txt), ended with SIGTERM.
    int RunAsking(const std::string& ask) {
        testing::WriteFile(game / "ask.txt", ask);
        const int status = RunAndStop();
        fs::remove(game / "ask.txt");
        return status;
    }
    // A fresh start for the next case of a table.
    void Forget() {
        fs::remove_all(SaveFolder());
        fs::remove(game / "trace.txt");
    }
    // The files of a folder, by name, with their bytes.
    static std::map<std::string, std::string> Files(const std::string& folder) {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) files[it->path().filename().string()] = testing::ReadFile(it->path().string());
        return files;
    }
    std::vector<std::string> ApartFolders() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(Saves("")))
            if (entry.is_directory() && entry.path().filename().string().rfind("Apart-", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }
    // The program and what the environment has it load (a preload library, a sanitizer's
    // suppressions), where another user can reach them: a build inside a folder of mode 0700 is
    // copied into one of its own. False, with the reason, when that user still cannot run it.
    bool ReachableByOthers(const std::vector<std::string>& asOther, std::string* why) {
        const auto reachable = [&](const std::string& test, const std::string& path) {
            std::vector<std::string> probe = asOther;
            probe.insert(probe.end(), {"/usr/bin/test", test, path});
            test::ProgramRun run(probe[0], "/", {}, "", std::vector<std::string>(probe.begin() + 1, probe.end()));
            return run.Wait() == 0;
        };
        // What a variable holds around the path: "LSAN_OPTIONS=a:suppressions=PATH:b".
        struct Need {
            std::string variable, before, path, after, test;
        };
        std::vector<Need> needs = {{"", "", program_, "", "-x"}};
        if (const char* preload = std::getenv("LD_PRELOAD"); preload && *preload)
            needs.push_back({"LD_PRELOAD", "", preload, "", "-r"});
        if (const char* lsan = std::getenv("LSAN_OPTIONS")) {
            const std::string options = lsan, key = "suppressions=";
            const size_t at = options.find(key);
            if (at != std::string::npos) {
                const size_t start = at + key.size(), end = std::min(options.find(':', start), options.size());
                needs.push_back({"LSAN_OPTIONS", options.substr(0, start), options.substr(start, end - start),
                                 options.substr(end), "-r"});
            }
        }
        fs::permissions(shared_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
        for (Need& need : needs) {
            if (reachable(need.test, need.path)) continue;
            const std::string copy = shared_ / fs::path(need.path).filename().string();
            std::error_code error;
            fs::copy_file(need.path, copy, fs::copy_options::overwrite_existing, error);
            fs::permissions(copy, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                      fs::perms::group_read | fs::perms::group_exec, error);
            if (error || !reachable(need.test, copy)) {
                *why = "another user cannot reach " + need.path + ", nor a copy of it in " + shared_.Path();
                return false;
            }
            if (need.variable.empty())
                program_ = copy;
            else
                overrides_[need.variable] = need.before + copy + need.after;
        }
        return true;
    }
    // The root element's start and end tags renamed.
    static std::string Renamed(std::string text, const std::string& root, const std::string& to) {
        text.replace(text.find("<" + root + ">") + 1, root.size(), to);
        text.replace(text.rfind("</" + root + ">") + 2, root.size(), to);
        return text;
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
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
        EXPECT_NE(Errors().find("Unable to save "), std::string::npos) << Errors();
        EXPECT_EQ(Log().find("Anna_profile.xml: " + reason), std::string::npos) << "not a line of the log's: " << Log();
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
    EXPECT_NE(Errors().find("Message box [Warning]: The players list " + Saves("Players.xml") + " cannot be read"),
              std::string::npos)
        << "the player is told: " << Errors();
    EXPECT_EQ(Log().find("cannot be read"), std::string::npos) << Log();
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

// Players the engine saved whom no list names, each state a way a list loses them: every start
// lists them again, and only the start that finds them says so.
TEST_F(SavesRunTest, PlayersWhomNoListNamesAreListedAgain) {
    const struct {
        const char* what;
        std::function<void(const std::string& earlierList)> lose;
        // No list tells who played last: the game's script then chooses Anna again.
        const char* start;
    } cases[] = {
        {"the list deleted", [&](const std::string&) { fs::remove(Saves("Players.xml")); }, "created, load result ''"},
        {"the list a dangling link",
         [&](const std::string&) {
             fs::remove(Saves("Players.xml"));
             fs::create_symlink("gone.xml", Saves("Players.xml"));
         },
         "created, load result ''"},
        {"a save cut before its list named Bob",
         [&](const std::string& earlierList) { testing::WriteFile(Saves("Players.xml"), earlierList); }, "found level=1"},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        const std::string earlierList = testing::ReadFile(Saves("Players.xml"));
        ASSERT_EQ(RunAsking("add Bob"), 0) << c.what;
        c.lose(earlierList);

        ASSERT_EQ(RunAsking("list"), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind(std::string("PerformExit\n") + c.start + "\nplayers=Anna,Bob\nstarted\nPerformExit\n"),
                  std::string::npos)
            << c.what << ": " << Trace();
        EXPECT_NE(testing::ReadFile(Saves("Players.xml")).find("<Profile Key=\"Bob\"/>"), std::string::npos)
            << c.what << ": the next list names Bob";
        // Said on standard error, which no log line of the engine's names, by the start that found them.
        EXPECT_GE(Count(Errors(), "whose intact profile"), 1u) << c.what << Errors();
        EXPECT_EQ(Count(Log(), "whose intact profile"), 0u) << c.what << Log();
        ASSERT_EQ(RunAsking("list"), 0) << c.what;
        EXPECT_NE(Trace().rfind("found level=1\nplayers=Anna,Bob\nstarted\nPerformExit\n"), std::string::npos) << c.what;
        EXPECT_EQ(Count(Errors(), "whose intact profile"), 0u) << c.what << ": said by the start that found them";
        EXPECT_FALSE(fs::exists(Saves("Damaged"))) << c.what;
    }
}

// What the XML reader stops short of without an error of its own: the file is damaged, kept
// whole in "Damaged", and the game starts over instead of saving nothing over it.
TEST_F(SavesRunTest, AFileTheReaderStopsShortOfIsKeptWholeAsDamaged) {
    const struct {
        const char* what;
        const char* file;
        std::string before;
        const char* result;
        const char* root = nullptr;  // the profile's root renamed to this
    } cases[] = {
        {"a profile of another root", "Anna_profile.xml", "", "profile corrupted:Anna", "Progress"},
        {"a stray byte after the list's declaration", "Players.xml", "<?xml version=\"1.0\"?>x", "profiles list corrupted"},
        {"an entity declared before the list", "Players.xml", "<!DOCTYPE ProfilesMain [<!ENTITY e \"x\">]>",
         "profiles list corrupted"},
        {"a stray byte after the profile's declaration", "Anna_profile.xml", "<?xml version=\"1.0\"?>x",
         "profile corrupted:Anna"},
        {"a zero byte after the profile's declaration", "Anna_profile.xml", std::string("<?xml version=\"1.0\"?>\0", 22),
         "profile corrupted:Anna"},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
        const std::string spoiled = c.before + (c.root ? Renamed(anna, "PlayerProfile", c.root) : testing::ReadFile(Saves(c.file)));
        testing::WriteFile(Saves(c.file), spoiled);

        ASSERT_EQ(RunAndStop(), 0) << c.what << Errors();
        EXPECT_NE(Trace().find(std::string("PerformExit\ncreated, load result '") + c.result + "'\n"), std::string::npos)
            << c.what << ": " << Trace();
        std::map<std::string, std::string> kept;
        for (const auto& [name, bytes] : Files(Saves("Damaged"))) kept[name.substr(0, name.find(".xml.") + 4)] = bytes;
        EXPECT_TRUE(kept[c.file] == spoiled) << c.what << ": kept byte for byte";
        if (std::string(c.file) == "Players.xml") {
            EXPECT_EQ(kept["Anna_profile.xml"], anna) << c.what;
        }
    }
}

// A damaged list that cannot be moved aside is treated as an unreadable one: nothing beside it is
// saved over, the run saves apart, and once the list can go, the players saved apart are back.
TEST_F(SavesRunTest, ADamagedListThatCannotBeMovedAsideIsNeverSavedOver) {
    const struct {
        const char* what;
        std::function<void()> block;
    } cases[] = {
        {"Damaged is a file", [&] { testing::WriteFile(Saves("Damaged"), "not a folder"); }},
        {"Damaged is a link to no folder", [&] { fs::create_symlink("/nonexistent/damaged", Saves("Damaged")); }},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        std::string list = testing::ReadFile(Saves("Players.xml"));
        list.replace(list.find("<CRC>") + 5, 0, "1");
        testing::WriteFile(Saves("Players.xml"), list);
        c.block();
        const std::map<std::string, std::string> before = Files(Saves(""));

        ASSERT_EQ(RunAsking("level 7"), 0) << c.what << Errors();
        EXPECT_NE(Trace().find("PerformExit\ncreated, load result 'profiles list corrupted'\n"), std::string::npos)
            << c.what << ": " << Trace();
        EXPECT_TRUE(Files(Saves("")) == before) << c.what << ": every file beside the list is as it was";
        EXPECT_NE(Errors().find("cannot be moved aside. Nothing beside " + Saves("Players.xml") + " is moved or saved over"),
                  std::string::npos)
            << c.what << ": " << Errors();
        ASSERT_EQ(ApartFolders().size(), 1u) << c.what;

        // The list moves aside now, and with it the profile it named; no list tells who played
        // last, so the game's script chooses Anna again, and finds her saved apart.
        fs::remove(Saves("Damaged"));
        ASSERT_EQ(RunAndStop(), 0) << c.what << Errors();
        EXPECT_NE(Errors().find("The player Anna, saved apart in " + ApartFolders()[0] + "/Anna_profile.xml, is listed again"),
                  std::string::npos)
            << c.what << Errors();
        ASSERT_EQ(RunAndStop(), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=7\nstarted\nPerformExit\n"), std::string::npos)
            << c.what << ": the player saved apart is back: " << Trace();
    }
}

// A run that could not read the list saved its player apart; once the list reads again, the two
// copies of Anna differ, and the one saved later is played, the other kept and named in a box.
TEST_F(SavesRunTest, OfTwoCopiesOfAPlayerTheNewerIsPlayedAndTheOtherKept) {
    const struct {
        const char* what;
        bool apartDatedBack;
        const char* level;
    } cases[] = {
        {"the copy saved apart is newer", false, "7"},
        {"the copy saved apart is dated back", true, "1"},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        const std::string list = testing::ReadFile(Saves("Players.xml"));
        testing::WriteFile(Saves("Players.xml"), list + std::string(17 << 20, ' '));
        ASSERT_EQ(RunAsking("level 7"), 0) << c.what << Errors();
        testing::WriteFile(Saves("Players.xml"), list);
        ASSERT_EQ(ApartFolders().size(), 1u) << c.what;
        const std::string apartFile = ApartFolders()[0] + "/Anna_profile.xml";
        if (c.apartDatedBack) {
            std::string apart = testing::ReadFile(apartFile);
            const size_t date = apart.find("<ModifyDate>") + 12;
            apart.replace(date, apart.find("</ModifyDate>") - date, "01.01.2001 00:00:00");
            testing::WriteFile(apartFile, apart);
        }
        const std::string older = c.apartDatedBack ? testing::ReadFile(apartFile) : testing::ReadFile(Saves("Anna_profile.xml"));

        ASSERT_EQ(RunAndStop(), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind(std::string("PerformExit\nfound level=") + c.level + "\nstarted\nPerformExit\n"),
                  std::string::npos)
            << c.what << ": " << Trace();
        const std::map<std::string, std::string> kept = Files(Saves("Damaged"));
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(kept.begin()->second, older) << c.what << ": kept byte for byte";
        EXPECT_NE(Errors().find("Message box [Warning]: Two saves of the player Anna differ."), std::string::npos)
            << c.what << ": " << Errors();
        EXPECT_NE(Errors().find("is kept in " + Saves("Damaged/" + kept.begin()->first)), std::string::npos) << Errors();
        EXPECT_FALSE(fs::exists(apartFile)) << c.what;

        ASSERT_EQ(RunAndStop(), 0) << c.what;
        EXPECT_NE(Trace().rfind(std::string("PerformExit\nfound level=") + c.level + "\nstarted\nPerformExit\n"),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(Errors().find("Message box"), std::string::npos) << c.what << ": told once: " << Errors();
    }
}

// A player deleted and the game killed before its next save: the list on disk still names her,
// and her profile is still there. The save that forgets her takes her profile too.
TEST_F(SavesRunTest, ADeletedPlayerGoesWithTheSaveThatForgetsHer) {
    CreateAnna();
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    testing::WriteFile(game / "ask.txt", "delete Anna");
    EXPECT_EQ(RunAndKill(), -1);
    fs::remove(game / "ask.txt");
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);

    ASSERT_EQ(RunAsking("delete Anna"), 0) << Errors();
    EXPECT_NE(Trace().rfind("started\nfound level=1\ndelete Anna=true\nstarted\nPerformExit\n"), std::string::npos)
        << "not reported damaged: " << Trace();
    EXPECT_EQ(Files(Saves("")).count("Anna_profile.xml"), 0u);
    EXPECT_EQ(Files(Saves("")).size(), 1u) << "only the list is left";
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")).find("Anna"), std::string::npos);
}

// The store saved by the script into its player's own profile, then the game killed before its
// exit save: the file is the player's whole profile, and the next start finds her progress.
TEST_F(SavesRunTest, AStoreSavedIntoItsOwnProfileWritesTheWholeProfile) {
    CreateAnna();
    testing::WriteFile(game / "ask.txt", "selfsave 5");
    EXPECT_EQ(RunAndKill(), -1);
    fs::remove(game / "ask.txt");
    EXPECT_NE(Trace().rfind("found level=1\nselfsave=true\nstarted\n"), std::string::npos) << Trace();
    const std::string profile = testing::ReadFile(Saves("Anna_profile.xml"));
    for (const char* part : {"<Name>Anna</Name>", "<Options>", "<CRC>", "Value=\"5\""})
        EXPECT_NE(profile.find(part), std::string::npos) << part << "\n" << profile;

    ASSERT_EQ(RunAndStop(), 0) << Errors();
    EXPECT_NE(Trace().rfind("selfsave=true\nstarted\nfound level=5\nstarted\nPerformExit\n"), std::string::npos) << Trace();
    EXPECT_FALSE(fs::exists(Saves("Damaged")));
}

// Whatever lies in the save folder under the old write test's name, the test clashes with
// nothing: the folder is used, and the thing is left as it was.
TEST_F(SavesRunTest, TheWriteTestClashesWithNothingInTheFolder) {
    const std::string probe = SaveFolder() + "writetest.dat";
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a link to a file outside", [&] { fs::create_symlink(game / "outside.txt", probe); }},
        {"a folder", [&] { fs::create_directories(probe + "/inside"); }},
        {"a file", [&] { testing::WriteFile(probe, "someone's"); }},
    };
    for (const auto& c : cases) {
        Forget();
        fs::create_directories(SaveFolder());
        testing::WriteFile(game / "outside.txt", "precious");
        c.make();
        const auto status = fs::symlink_status(probe).type();
        CreateAnna();
        EXPECT_EQ(fs::symlink_status(probe).type(), status) << c.what;
        EXPECT_EQ(testing::ReadFile(game / "outside.txt"), "precious") << c.what;
        EXPECT_EQ(Errors().find("Cannot save data"), std::string::npos) << c.what << ": " << Errors();
        EXPECT_NE(Log().find("Log entry"), std::string::npos) << c.what << ": the folder was used";
        std::error_code error;
        fs::remove_all(probe, error);
    }
}

// Anna's profile unreadable to the player who runs the game (root reads every file, so the game
// runs as another user here): nothing is moved or saved over, and once the file is readable
// again, Anna is back with her progress.
TEST_F(SavesRunTest, AnUnreadableProfileIsNeverMovedOrSavedOver) {
    if (geteuid() != 0) GTEST_SKIP() << "the game must run as another user than the files' owner, which needs root";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::string unreachable;
    if (!ReachableByOthers(asNobody, &unreachable)) GTEST_SKIP() << unreachable;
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


// Content after a whole root is read as the reader reads it, everyone kept; the file as it was is
// kept as a copy, since the next save does not keep what lies past the root. Blanks and a comment
// there, and a processing instruction anywhere, are no loss.
TEST_F(SavesRunTest, ContentPastAWholeRootKeepsEveryPlayer) {
    const std::string pi = "<?editor note=\"a>b\"?>";
    const struct {
        const char* what;
        const char* file;
        std::string before, after;
        bool copied;
    } cases[] = {
        {"a byte after the list's root", "Players.xml", "", "x", true},
        {"a letter after the list's final newline", "Players.xml", "", "\r\nx", true},
        {"damage after the list's root", "Players.xml", "", std::string("\0\x17garbage", 9), true},
        {"a second root after the list", "Players.xml", "", "\r\n<ProfilesMain/>", true},
        {"a stray end tag after the list", "Players.xml", "", "\r\n</ProfilesMain>", true},
        {"a second root after the profile", "Anna_profile.xml", "", "<PlayerProfile><Name>Bob</Name></PlayerProfile>", true},
        {"a stray end tag after the profile", "Anna_profile.xml", "", "</PlayerProfile>\r\n", true},
        {"a byte after the profile's root", "Anna_profile.xml", "", "x", true},
        {"a letter after the profile's final newline", "Anna_profile.xml", "", "\r\nx", true},
        {"a processing instruction holding > before the list", "Players.xml", pi + "\r\n", "", false},
        {"a processing instruction holding > after the list", "Players.xml", "", "\r\n" + pi, false},
        {"a processing instruction holding > before the profile", "Anna_profile.xml", pi, "", false},
        {"a processing instruction holding > after the profile", "Anna_profile.xml", "", pi, false},
        {"blanks after the list's root (control)", "Players.xml", "", "\r\n \t\r\n", false},
        {"a comment after the profile's root (control)", "Anna_profile.xml", "", "<!-- note -->", false},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        const std::string spoiled = c.before + testing::ReadFile(Saves(c.file)) + c.after;
        testing::WriteFile(Saves(c.file), spoiled);

        ASSERT_EQ(RunAsking("level 4"), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=1\nstarted\nPerformExit\n"), std::string::npos)
            << c.what << ": " << Trace();
        const std::map<std::string, std::string> kept = Files(Saves("Damaged"));
        if (c.copied) {
            ASSERT_EQ(kept.size(), 1u) << c.what;
            EXPECT_EQ(kept.begin()->first.rfind(std::string(c.file) + ".", 0), 0u) << c.what;
            EXPECT_TRUE(kept.begin()->second == spoiled) << c.what << ": the file as it was, byte for byte";
            EXPECT_EQ(Count(Errors(), "Message box [Warning]: "), 1u) << c.what << ": " << Errors();
            EXPECT_NE(Errors().find("is kept as " + Saves("Damaged/" + kept.begin()->first)), std::string::npos)
                << c.what << ": " << Errors();
        } else {
            EXPECT_TRUE(kept.empty()) << c.what;
            EXPECT_EQ(Errors().find("Message box"), std::string::npos) << c.what << ": " << Errors();
        }
        ASSERT_EQ(RunAndStop(), 0) << c.what;
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=4\nstarted\nPerformExit\n"), std::string::npos)
            << c.what << ": the run saved on: " << Trace();
        EXPECT_EQ(Files(Saves("Damaged")).size(), kept.size()) << c.what;
    }
}

// Content past a root that cannot be copied aside ("Damaged" a file) is never saved over: the run
// saves apart and its box says so. Once the copy can be made, it holds the file as it was, and
// the progress saved apart is played.
TEST_F(SavesRunTest, ContentPastARootThatCannotBeCopiedAsideIsNeverSavedOver) {
    for (const char* file : {"Players.xml", "Anna_profile.xml"}) {
        Forget();
        CreateAnna();
        ASSERT_EQ(RunAsking("level 7"), 0) << file;
        const std::string spoiled = testing::ReadFile(Saves(file)) + "\r\n<Extra/>";
        testing::WriteFile(Saves(file), spoiled);
        testing::WriteFile(Saves("Damaged"), "not a folder");
        const std::map<std::string, std::string> before = Files(Saves(""));

        ASSERT_EQ(RunAsking("level 8"), 0) << file << Errors();
        EXPECT_TRUE(Files(Saves("")) == before) << file << ": every file beside the list is as it was";
        EXPECT_NE(Errors().find("cannot be copied aside. Nothing beside " + Saves("Players.xml") + " is moved or saved over"),
                  std::string::npos)
            << file << ": " << Errors();
        EXPECT_EQ(Count(Errors(), "Message box [Warning]: "), 1u) << file << ": " << Errors();
        ASSERT_EQ(ApartFolders().size(), 1u) << file;

        fs::remove(Saves("Damaged"));
        ASSERT_EQ(RunAndStop(), 0) << file << Errors();
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=8\nstarted\nPerformExit\n"), std::string::npos)
            << file << ": " << Trace();
        const std::map<std::string, std::string> kept = Files(Saves("Damaged"));
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& entry) {
            return entry.first.rfind(std::string(file) + ".", 0) == 0 && entry.second == spoiled;
        })) << file << ": the file as it was, byte for byte";
    }
}

// A list that parses but names nobody is unreadable: the intact profiles beside it are listed in
// the same run, none is moved aside as an earlier profile of a new player, and the list is kept.
TEST_F(SavesRunTest, AListThatNamesNobodyLeavesThePlayersBesideItListed) {
    const struct {
        const char* what;
        std::string list;
        const char* root = nullptr;  // else the list as saved, its root renamed to this
    } cases[] = {
        {"another root", "<Settings><Volume>3</Volume></Settings>"},
        {"another root around the players", "", "Players"},
        {"a declaration alone", "<?xml version=\"1.0\"?>\r\n"},
        {"an empty players list", "<ProfilesMain/>"},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        ASSERT_EQ(RunAsking("level 7"), 0) << c.what;
        const std::string list = c.root ? Renamed(testing::ReadFile(Saves("Players.xml")), "ProfilesMain", c.root) : c.list;
        testing::WriteFile(Saves("Players.xml"), list);

        ASSERT_EQ(RunAsking("play Anna\nlist"), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=7\nplayers=Anna\nstarted\nPerformExit\n"), std::string::npos)
            << c.what << ": " << Trace();
        const std::map<std::string, std::string> kept = Files(Saves("Damaged"));
        ASSERT_EQ(kept.size(), 1u) << c.what << ": only the list is set aside";
        EXPECT_EQ(kept.begin()->second, list) << c.what;
        EXPECT_NE(testing::ReadFile(Saves("Players.xml")).find("<Profile Key=\"Anna\"/>"), std::string::npos) << c.what;
        EXPECT_NE(Errors().find(c.root ? "Message box [Warning]: The players list is another file"
                                        : "Message box [Warning]: The players list names no players"),
                  std::string::npos)
            << c.what << ": " << Errors();
        ASSERT_EQ(RunAndStop(), 0) << c.what;
        EXPECT_NE(Trace().rfind("PerformExit\nfound level=7\nstarted\nPerformExit\n"), std::string::npos) << c.what;
        EXPECT_NE(testing::ReadFile(Saves("Anna_profile.xml")).find("Key=\"level\" Value=\"7\""), std::string::npos)
            << c.what << ": her progress is hers";
    }
}

// A game's own file read as a store is never moved, renamed or written, whatever it holds: a
// file that does not parse loads nothing; one that parses loads, past its root as the reader
// reads it.
TEST_F(SavesRunTest, AGameFileGivenToAGameStateIsNeverMoved) {
    const std::string state = "<PlayerProfile><Data><GameStates Key=\"Main\"><GameState Key=\"level\" Value=\"5\"/>"
                              "</GameStates></Data></PlayerProfile>";
    const struct {
        const char* what;
        std::string bytes;
        const char* loaded;
    } cases[] = {
        {"a text file", "Read me first.\r\n", "false,"},
        {"a store cut short", state.substr(0, state.size() - 20), "false,"},
        {"a store with a byte after its root", state + "x", "true,5"},
        {"a store behind a stray byte", "<?xml version=\"1.0\"?>x" + state, "false,"},
        {"a whole store (control)", state, "true,5"},
    };
    for (const auto& c : cases) {
        Forget();
        fs::remove_all(game / "Data/Damaged");
        testing::WriteFile(game / "Data/Readme.txt", c.bytes);
        ASSERT_EQ(RunAsking("state Data\\Readme.txt"), 0) << c.what << Errors();
        EXPECT_NE(Trace().find(std::string("state Data\\Readme.txt=") + c.loaded + "\n"), std::string::npos)
            << c.what << ": " << Trace();
        EXPECT_TRUE(testing::ReadFile(game / "Data/Readme.txt") == c.bytes) << c.what << ": byte for byte";
        EXPECT_FALSE(fs::exists(game / "Data/Damaged")) << c.what;
    }
    fs::remove(game / "Data/Readme.txt");
}

// Profiles whose names differ from a listed player's only in letter case cannot both be played:
// such a profile is kept aside and named in a box, once; where no one else has the name, it is
// listed.
TEST_F(SavesRunTest, CaseTwinsAreListedOrKeptAndNamed) {
    const auto renamed = [](std::string profile, const std::string& name) {
        profile.replace(profile.find("<Name>") + 6, profile.find("</Name>") - profile.find("<Name>") - 6, name);
        return profile;
    };
    const struct {
        const char* what;
        const char* twinFile;
        const char* twinName;
        bool listLost;
        const char* players;  // the second run's, the twin kept aside
        const char* keptFile;
    } cases[] = {
        {"ANNA saved apart beside a listed Anna", "Apart-20240101-000000/ANNA_profile.xml", "ANNA", false, "Anna",
         "Apart-20240101-000000/ANNA_profile.xml"},
        {"an unlisted anna beside a listed Anna", "anna_profile.xml", "anna", false, "Anna", "anna_profile.xml"},
        // Without a list the first in file order is listed.
        {"ANNA and Anna with no list", "ANNA_profile.xml", "ANNA", true, "ANNA", "Anna_profile.xml"},
    };
    for (const auto& c : cases) {
        Forget();
        CreateAnna();
        const std::string twin = renamed(testing::ReadFile(Saves("Anna_profile.xml")), c.twinName);
        fs::create_directories(fs::path(Saves(c.twinFile)).parent_path());
        testing::WriteFile(Saves(c.twinFile), twin);
        if (c.listLost) fs::remove(Saves("Players.xml"));

        ASSERT_EQ(RunAsking(std::string("play ") + c.players + "\nlist"), 0) << c.what << Errors();
        EXPECT_NE(Trace().rfind(std::string("players=") + c.players + "\nstarted\n"), std::string::npos)
            << c.what << ": " << Trace();
        const std::map<std::string, std::string> kept = Files(Saves("Damaged"));
        ASSERT_EQ(kept.size(), 1u) << c.what;
        const std::string other = c.listLost ? renamed(twin, "Anna") : twin;
        EXPECT_EQ(kept.begin()->second, other) << c.what << ": kept byte for byte";
        EXPECT_EQ(Count(Errors(), "Message box [Warning]: "), 1u) << c.what << ": " << Errors();
        EXPECT_NE(Errors().find("only in letter case"), std::string::npos) << c.what << ": " << Errors();
        EXPECT_FALSE(fs::exists(Saves(c.keptFile))) << c.what;

        ASSERT_EQ(RunAsking("list"), 0) << c.what;
        EXPECT_EQ(Errors().find("Message box"), std::string::npos) << c.what << ": told once: " << Errors();
        EXPECT_NE(Trace().rfind(std::string("found level=1\nplayers=") + c.players + "\n"), std::string::npos) << c.what;
    }
}

// A player deleted and added again in other letter case is saved in the old name's file; once the
// list is lost, the name inside the file lists the player again, with the new progress.
TEST_F(SavesRunTest, APlayerAddedAgainInOtherCaseIsFoundAgain) {
    CreateAnna();
    ASSERT_EQ(RunAsking("swap Anna ANNA"), 0) << Errors();
    EXPECT_NE(Trace().rfind("swap Anna ANNA=true,true\n"), std::string::npos) << Trace();
    fs::remove(Saves("Players.xml"));

    ASSERT_EQ(RunAsking("play ANNA\nlist"), 0) << Errors();
    EXPECT_NE(Trace().rfind("PerformExit\nfound level=9\nplayers=ANNA\nstarted\nPerformExit\n"), std::string::npos)
        << Trace();
    EXPECT_FALSE(fs::exists(Saves("Damaged")));
    ASSERT_EQ(RunAndStop(), 0);
    EXPECT_NE(Trace().rfind("PerformExit\nfound level=9\nstarted\nPerformExit\n"), std::string::npos) << Trace();
}

// A script keeps the store of a player who is then deleted and added again under the same name:
// the old store's save never writes into the new player's profile.
TEST_F(SavesRunTest, AKeptGameStateNeverSavesIntoAnotherPlayersProfile) {
    CreateAnna();
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    testing::WriteFile(game / "ask.txt", "renew");
    EXPECT_EQ(RunAndKill(), -1);
    fs::remove(game / "ask.txt");
    EXPECT_NE(Trace().rfind("found level=1\nkept save=false\nstarted\n"), std::string::npos) << Trace();
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna) << "the profile is as the last save left it";
    EXPECT_NE(Errors().find("is not saved into " + Saves("Anna_profile.xml")), std::string::npos) << Errors();

    ASSERT_EQ(RunAsking("renew"), 0) << Errors();
    ASSERT_EQ(RunAndStop(), 0);
    EXPECT_NE(Trace().rfind("PerformExit\nfound level=2\nstarted\nPerformExit\n"), std::string::npos)
        << "the new player's own progress: " << Trace();
}

// Whatever the players' load finds, a run opens one log entry; what the save rules set aside is
// said on standard error and named in one box, not in the log.
TEST_F(SavesRunTest, OneLogEntryARunAndTheSaveRulesOwnLinesOnStandardError) {
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* said;
        bool boxed;  // something was set aside
    } cases[] = {
        {"a list whose check does not match",
         [&] {
             std::string list = testing::ReadFile(Saves("Players.xml"));
             list.replace(list.find("<CRC>") + 5, 0, "1");
             testing::WriteFile(Saves("Players.xml"), list);
         },
         "is damaged (its check does not match)", true},
        {"a profile gone", [&] { fs::remove(Saves("Anna_profile.xml")); }, "The profile of Anna is missing", false},
        {"nothing (control)", [] {}, nullptr, false},
    };
    for (const auto& c : cases) {
        Forget();
        fs::remove(SaveFolder() + "Log.txt");
        CreateAnna();
        c.spoil();
        ASSERT_EQ(RunAndStop(), 0) << c.what << Errors();
        EXPECT_EQ(Count(Log(), "Log entry:"), 2u) << c.what << ": " << Log();
        for (const char* line : {"moved aside", "damaged", "is missing", "refused", "to select"})
            EXPECT_EQ(Log().find(line), std::string::npos) << c.what << ": " << line << "\n" << Log();
        if (c.said) {
            EXPECT_NE(Errors().find(c.said), std::string::npos) << c.what << ": " << Errors();
        }
        EXPECT_EQ(Count(Errors(), "Message box [Warning]: "), c.boxed ? 1u : 0u) << c.what << ": " << Errors();
        ASSERT_EQ(RunAndStop(), 0) << c.what;
        EXPECT_EQ(Count(Log(), "Log entry:"), 3u) << c.what;
        EXPECT_EQ(Errors().find("Message box"), std::string::npos) << c.what << ": told once: " << Errors();
    }
}

}  // namespace
}  // namespace OstrinEngine
