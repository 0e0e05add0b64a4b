// The built program running the sample game with more declared in its resource script than the
// machine should give: refused with a line that names the declaration, and the game plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

using ResourceLimitsRunTest = testing::EngineRunFixture;

// The peak resident memory of a running process, in bytes; -1 when it cannot be read.
int64_t PeakMemory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

TEST_F(ResourceLimitsRunTest, OversizedTargetsOfTheFirstGroupAreRefusedWithTheirLine) {
    std::filesystem::copy(OSTRIN_DEMO_DIR, game.Path(), std::filesystem::copy_options::recursive);
    const std::string script = game / "Data/Resources.res";
    const std::string declared = testing::ReadFile(script);
    const int firstLine = static_cast<int>(std::count(declared.begin(), declared.end(), '\n')) + 1;
    // Each would be 1 GiB of texels, made by the pre-cache at start-up.
    {
        std::ofstream out(script, std::ios::app);
        for (int i = 1; i <= 3; ++i) out << "Target Big" << i << " { size = 16384,16384  resgroup = 1 }\n";
    }
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    ASSERT_TRUE(run.Started());
    // The newest declaration is made first, and the pre-cache stops at the first that fails.
    const std::string refused = "\tInfo: Data\\Resources.res, line " + std::to_string(firstLine + 2) +
                                ": Target 'Big3' of 16384 x 16384 was not created";
    ASSERT_TRUE(run.WaitFor([&] { return Log().find(refused) != std::string::npos; })) << Log();
    const int64_t peak = PeakMemory(run.Pid());
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
    testing::ExpectInOrder(Log(), {
        "\tInfo: Initialization completed.",
        "\tInfo: Render target of 16384 x 16384 texels refused: more than a texture can hold",
        "\tInfo: Can't create render target texture",
        refused,
        "\tInfo: Graphic engine is shutdown.",
    });
    EXPECT_EQ(Log().find("Target 'Big2'"), std::string::npos) << Log();
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, int64_t{1} << 30) << peak / (1 << 20) << " MiB at the peak";
}

}  // namespace
}  // namespace OstrinEngine
