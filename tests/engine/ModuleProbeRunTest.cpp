// The built program loading the modules of its resource script: each is first loaded by the probe
// program, a process of one thread started with exec that holds nothing of the game's but its
// three standard descriptors, dumps no core, leads a group of its own and gives a load its share
// of processor time. A module the loader would work on for minutes is refused with a line on standard error
// that names it and says why; a good one loads, and the game plays on. One larger than the probe
// takes is refused by its size, unread.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "AudioTestSupport.h"
#include "EngineRunFixture.h"
#include "ProcessTable.h"
#include "StallingModules.h"

namespace OstrinEngine {
namespace {

class ModuleProbeRunTest : public testing::EngineRunFixture {
protected:
    // The demo game with these modules of Data/Music (name, content) among the resources it loads
    // at its start, in this order.
    void DemoWithModules(const std::vector<std::pair<std::string, std::string>>& modules) {
        std::filesystem::copy(OSTRIN_DEMO_DIR, game.Path(), std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(game / "Data/Music");
        std::ofstream out(game / "Data/Resources.res", std::ios::app);
        for (const auto& [name, content] : modules) {
            testing::WriteFile(game / ("Data/Music/" + name + ".mod"), content);
            out << "Music " << name << " { filename = \"Data\\Music\\" << name << ".mod\"  resgroup = 1 }\n";
        }
    }
};

TEST_F(ModuleProbeRunTest, AStallingModuleIsRefusedByAProbeThatHoldsNothingOfTheGame) {
    DemoWithModules({{"Tune", platform::MakeModule(3)}, {"Stall", testing::MakeModuleWithTempoInLoops(0x60, false)}});
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), game / "stderr.txt");
    ASSERT_TRUE(run.Started());

    // The probe, once it has set the limit of a load's processor time (its soft limit: the
    // seconds it may have used once the load's share is spent).
    test::ProcessEntry probe;
    ASSERT_TRUE(run.WaitFor(
        [&] {
            for (const test::ProcessEntry& process : test::Processes()) {
                if (process.parent != run.Pid() || process.program != "ostrin-probe") continue;
                const std::string cpu = test::Limit(process.pid, "Max cpu time");
                if (cpu.empty() || cpu.rfind("unlimited", 0) == 0) continue;
                probe = process;
                return true;
            }
            return false;
        },
        std::chrono::seconds(120)))
        << testing::ReadFile(game / "stderr.txt") << Log();
    EXPECT_EQ(test::OpenDescriptors(probe.pid), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(test::Limit(probe.pid, "Max core file size"), "0 0");
    EXPECT_EQ(test::StatusField(probe.pid, "Threads"), "1");
    EXPECT_EQ(probe.group, probe.pid);

    const std::string refused = "Module Data\\Music\\Stall.mod refused: the module library's load took longer";
    ASSERT_TRUE(run.WaitFor([&] { return testing::ReadFile(game / "stderr.txt").find(refused) != std::string::npos; },
                            std::chrono::seconds(120)))
        << testing::ReadFile(game / "stderr.txt");
    EXPECT_EQ(testing::ReadFile(game / "stderr.txt").find("Tune.mod"), std::string::npos);
    ASSERT_TRUE(run.WaitFor([&] { return Log().find("Initialization completed.") != std::string::npos; }, std::chrono::seconds(120)))
        << Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << testing::ReadFile(game / "stderr.txt");
    EXPECT_TRUE(test::GroupMembers(probe.pid).empty());
}

// A sparse file of 2 GiB and a byte that starts as a real module: refused by its size before any of
// it is read, with its line, and the game starts holding no more memory than a game does.
TEST_F(ModuleProbeRunTest, AModuleLargerThanTheProbeTakesIsRefusedUnread) {
    DemoWithModules({{"Big", platform::MakeModule(1)}});
    std::filesystem::resize_file(game / "Data/Music/Big.mod", (uint64_t{1} << 31) + 1);
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), game / "stderr.txt");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(
        run.WaitFor([&] { return Log().find("Sample game: menu shown") != std::string::npos; }, std::chrono::seconds(120)))
        << testing::ReadFile(game / "stderr.txt") << Log();
    EXPECT_NE(testing::ReadFile(game / "stderr.txt")
                  .find("Module Data\\Music\\Big.mod refused: it is larger than the 2 GiB a module may have\n"),
              std::string::npos)
        << testing::ReadFile(game / "stderr.txt");
    EXPECT_LT(std::stoll("0" + test::StatusField(run.Pid(), "VmHWM")), 1 << 20) << "kB at the most";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << testing::ReadFile(game / "stderr.txt");
}

}  // namespace
}  // namespace OstrinEngine
