// The built program loading the modules of its resource script: each is first loaded by the probe
// program, a process of one thread started with exec that holds nothing of the game's but its
// three standard descriptors, dumps no core, leads a group of its own and gives a load its share
// of processor time. A module the loader would work on for minutes is refused with a line on standard error
// that names it and says why; a good one loads, and the game plays on.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "EngineRunFixture.h"
#include "ProcessTable.h"
#include "StallingModules.h"

namespace OstrinEngine {
namespace {

using ModuleProbeRunTest = testing::EngineRunFixture;

TEST_F(ModuleProbeRunTest, AStallingModuleIsRefusedByAProbeThatHoldsNothingOfTheGame) {
    std::filesystem::copy(OSTRIN_DEMO_DIR, game.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(game / "Data/Music");
    testing::WriteFile(game / "Data/Music/Stall.mod", testing::MakeModuleWithTempoInLoops(0x60, false));
    testing::WriteFile(game / "Data/Music/Tune.mod", platform::MakeModule(3));
    {
        std::ofstream out(game / "Data/Resources.res", std::ios::app);
        out << "Music Tune { filename = \"Data\\Music\\Tune.mod\"  resgroup = 1 }\n"
            << "Music Stall { filename = \"Data\\Music\\Stall.mod\"  resgroup = 1 }\n";
    }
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

}  // namespace
}  // namespace OstrinEngine
