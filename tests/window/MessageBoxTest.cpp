// The built program with a box up on a private X server (the box that a save failed, shown while
// playing; the test limits the size of the files the program may write): the box is a program of
// its own that holds none of the game's descriptors, the save folder's lock included. A quit
// signal closes it (its text then goes to standard error) and the game goes on to its exit save;
// a game killed outright takes its box with it, and the next start is not refused. A copy of the
// program without its helper programs writes its boxes to standard error. Skipped where Xvfb is
// missing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ModuleFiles.h"
#include "ProcessTable.h"
#include "SaveFailureGame.h"
#include "XServer.h"

namespace OstrinEngine {
namespace {

class MessageBoxTest : public testing::SaveFailureGame {
protected:
    // The program on `x`; its first save fails, and it shows the box.
    std::unique_ptr<test::ProgramRun> StartOn(const test::XServer& x) {
        auto environment = Environment();
        environment["SDL_VIDEODRIVER"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["DISPLAY"] = x.Display();
        return StartWithSmallFiles(environment);
    }

    // A window titled "Error" is on the screen.
    static bool ErrorBoxShown(const test::XServer& x) {
        return x.Tool("xwininfo -root -tree").find("\"Error\": (") != std::string::npos;
    }

    // The box program the game started, once its window is on the screen.
    static test::ProcessEntry BoxUp(test::ProgramRun& run, const test::XServer& x) {
        test::ProcessEntry box;
        const bool up = run.WaitFor(
            [&] {
                for (const test::ProcessEntry& process : test::Processes())
                    if (process.parent == run.Pid() && process.program == "ostrin-box") box = process;
                return box.pid > 0 && ErrorBoxShown(x);
            },
            std::chrono::seconds(120));
        return up ? box : test::ProcessEntry{};
    }
};

TEST_F(MessageBoxTest, AQuitSignalClosesTheBoxAndAKilledGameTakesItsBoxWithIt) {
    if (!test::OnPath("Xvfb") || !test::OnPath("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    const int signals[] = {SIGTERM, SIGHUP, SIGKILL};
    for (const int signal : signals) {
        SCOPED_TRACE(signal);
        std::remove((game / "progress.txt").c_str());
        testing::WriteFile(game / "case.txt", "wait");
        test::XServer x;
        ASSERT_TRUE(x.Running()) << "Xvfb did not start";
        auto run = StartOn(x);
        ASSERT_TRUE(run->Started());
        const test::ProcessEntry box = BoxUp(*run, x);
        ASSERT_GT(box.pid, 0) << Errors() << Progress();
        // Beyond its three standard ones, the box holds only what it opened itself (its connection
        // to the server, a pipe to its own child): nothing the game holds, nothing of the saves.
        const auto gameHolds = test::DescriptorTargets(run->Pid());
        for (const auto& [fd, target] : test::DescriptorTargets(box.pid)) {
            EXPECT_EQ(target.find(home.Path()), std::string::npos) << fd << " " << target;
            if (fd <= 2) continue;
            for (const auto& [gameFd, gameTarget] : gameHolds) EXPECT_NE(target, gameTarget) << fd << " is the game's " << gameFd;
        }
        EXPECT_EQ(box.group, box.pid);

        if (signal == SIGKILL) {
            run->Signal(SIGKILL);
            run->Wait(std::chrono::seconds(120));
            EXPECT_TRUE(testing::WaitUntil([&] { return test::GroupMembers(box.pid).empty(); }, std::chrono::seconds(60)))
                << test::GroupMembers(box.pid).size() << " processes of the box remain";
            EXPECT_TRUE(testing::WaitUntil([&] { return !ErrorBoxShown(x); }, std::chrono::seconds(60)));
            // The save folder is free: the next start, headless, plays.
            std::remove((game / "progress.txt").c_str());
            test::ProgramRun next(OSTRIN_PROGRAM, game.Path(), Environment(), game / "stderr.txt");
            ASSERT_TRUE(next.WaitFor([&] { return Progress().find("level 2\n") != std::string::npos; })) << Errors() << Log();
            next.Signal(SIGTERM);
            EXPECT_EQ(next.Wait(std::chrono::seconds(120)), 0) << Errors() << Log();
            continue;
        }
        // The folder can be written again, as once a full disk has room.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(prlimit(run->Pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
        run->Signal(signal);
        EXPECT_EQ(run->Wait(std::chrono::seconds(120)), 0) << Errors() << Log();
        EXPECT_NE(Progress().find("PerformExit\n"), std::string::npos) << Progress();
        EXPECT_NE(testing::ReadFile(Profile()).find("bulk"), std::string::npos) << "the exit save was written";
        EXPECT_TRUE(test::GroupMembers(box.pid).empty());
        EXPECT_FALSE(ErrorBoxShown(x));
        // Closed unread: its text is on standard error.
        EXPECT_NE(Errors().find("Message box [Error]: The players' progress could not be saved"), std::string::npos)
            << Errors();
    }
}

// The program copied alone into a folder of its own, with a display: it starts no helper, not even
// the ones in the folder it was built in, and says so once for each, naming where it looked; its
// boxes go to standard error, no module is refused, and the game plays on.
TEST_F(MessageBoxTest, AProgramWithoutItsHelpersNamesEachOnceAndWritesItsBoxesToStandardError) {
    if (!test::OnPath("Xvfb") || !test::OnPath("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    testing::TempFolder alone;
    const std::string program = alone / "ostrin";
    std::filesystem::copy_file(OSTRIN_PROGRAM, program);
    // The cursors the engine loads at its start, before the modules (their load stops at a failure).
    std::filesystem::create_directories(game / "Data/Textures");
    std::filesystem::copy(OSTRIN_DEMO_DIR "/Data/Textures/Cursors", game / "Data/Textures/Cursors");
    std::filesystem::create_directories(game / "Data/Music");
    testing::WriteFile(game / "Data/Music/Tune.mod", platform::MakeModule(1));
    testing::WriteFile(game / "Data/Resources.res",
                       "Music One { filename = \"Data\\Music\\Tune.mod\"  resgroup = 1 }\n"
                       "Music Two { filename = \"Data\\Music\\Tune.mod\"  resgroup = 1 }\n");
    test::XServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    auto environment = Environment();
    environment["SDL_VIDEODRIVER"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    environment["DISPLAY"] = x.Display();
    environment["OSTRIN_HELPER_DIR"] = "";
    auto run = StartWithSmallFiles(environment, program);
    ASSERT_TRUE(run->Started());
    const std::string box = "Message box [Error]: The players' progress could not be saved";
    const auto boxWrittenAndPlayed = [&] {
        return Errors().find(box) != std::string::npos && Progress().find("level 2\n") != std::string::npos;
    };
    ASSERT_TRUE(run->WaitFor(boxWrittenAndPlayed, std::chrono::seconds(120)))
        << Errors() << Progress();
    EXPECT_FALSE(ErrorBoxShown(x));
    const std::string errors = Errors();
    for (const std::string helper : {"ostrin-probe", "ostrin-box"}) {
        const std::string missing = helper + " is missing (looked for " + (alone / helper) + "): ";
        const size_t first = errors.find(missing);
        EXPECT_NE(first, std::string::npos) << errors;
        EXPECT_EQ(errors.find(helper + " is missing", first + 1), std::string::npos) << errors;
    }
    EXPECT_EQ(errors.find("refused"), std::string::npos) << errors;

    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(run->Pid(), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(std::chrono::seconds(120)), 0) << Errors() << Log();
}

// The box program alone: its text, one long line (a save folder's path within a sentence, a word
// longer than a line), is broken into lines, so that the box fits the screen.
TEST(MessageBoxProgramTest, ALongLineIsBrokenSoThatTheBoxFitsTheScreen) {
    if (!test::OnPath("Xvfb") || !test::OnPath("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    test::XServer x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    const std::string file = "/home/someone/.local/share/" + std::string(40, 'a') + "/Saves/Players.xml";
    const std::string text = "The players list goes on past its end (line 7, column 16), which its next save does not keep: " +
                             file + " as it was is kept as " + file + ".20261215-184959. " + std::string(150, 'b');
    testing::TempFolder folder;
    const std::string box = (std::filesystem::path(OSTRIN_PROGRAM).parent_path() / "ostrin-box").string();
    test::ProgramRun run(box, folder.Path(), {{"DISPLAY", x.Display()}, {"SDL_VIDEODRIVER", ""}, {"WAYLAND_DISPLAY", ""}}, "",
                         {std::to_string(getpid()), "warning", "Warning", text});
    std::string tree;
    ASSERT_TRUE(run.WaitFor(
        [&] {
            tree = x.Tool("xwininfo -root -tree");
            return tree.find("\"Warning\": (") != std::string::npos;
        },
        std::chrono::seconds(120)))
        << "no box";
    const size_t entry = tree.find("\"Warning\": (");
    const int width = std::stoi(tree.substr(tree.find_first_of("0123456789", tree.find(')', entry))));
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 1280) << tree.substr(entry, 80);
    run.Signal(SIGTERM);
    EXPECT_TRUE(run.WaitFor([&] { return run.HasExited(); }, std::chrono::seconds(120)));
}

}  // namespace
}  // namespace OstrinEngine
