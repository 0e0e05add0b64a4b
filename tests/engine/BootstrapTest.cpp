// tools/bootstrap with stand-ins for the package tools first on the PATH: while another install
// holds the package manager's lock it waits and tries again, and any other failure ends it at
// once. The dependencies' prefix is a temporary one that counts as built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

using testing::Lines;

class BootstrapTest : public testing::EngineRunFixture {
protected:
    void SetUp() override {
        // The script adds its own source list once; without it the script would write into /etc.
        if (!std::filesystem::exists("/etc/apt/sources.list.d/ostrin-src.sources"))
            GTEST_SKIP() << "tools/bootstrap has not run on this machine";
        testing::WriteFile(home / "deps/.stamp-v2", "");
        // One package is missing; every other one is installed.
        Program("dpkg-query", "for last; do :; done\n[ \"$last\" = xdotool ] || printf 'install ok installed'\n");
        Program("sudo", "exec \"$@\"\n");
    }
    void Program(const std::string& name, const std::string& body) {
        testing::WriteFile(home / ("bin/" + name), "#!/bin/sh\n" + body);
        std::filesystem::permissions(home / ("bin/" + name), std::filesystem::perms::owner_all);
    }
    // Runs the script; its output goes to a file of the home folder.
    int Run() {
        auto environment = Environment();
        environment["PATH"] = home / "bin:/usr/bin:/bin";
        environment["OSTRIN_DEPS_PREFIX"] = home / "deps";
        environment["TMPDIR"] = home.Path();
        environment["CALLS"] = home / "calls.txt";
        const std::string command = "exec bash " OSTRIN_TEST_SOURCE_DIR "/../tools/bootstrap > " + home / "out.txt" + " 2>&1";
        test::ProgramRun run("/bin/sh", game.Path(), environment, "", {"-c", command});
        return run.Wait(testing::kGenerousWait);
    }
};

TEST_F(BootstrapTest, WaitsWhileAnotherInstallHoldsThePackageManagersLock) {
    // The first two calls find the lock taken, as apt-get says it.
    Program("apt-get",
            "echo \"$*\" >> \"$CALLS\"\n"
            "[ $(wc -l < \"$CALLS\") -gt 2 ] && exit 0\n"
            "echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)' >&2\n"
            "exit 100\n");
    EXPECT_EQ(Run(), 0) << testing::ReadFile(home / "out.txt");
    EXPECT_NE(testing::ReadFile(home / "out.txt").find("bootstrap: waiting for the package manager"), std::string::npos);
    const std::vector<std::string> calls = Lines(testing::ReadFile(home / "calls.txt"));
    ASSERT_EQ(calls.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(calls[i].find("update"), std::string::npos) << calls[i];
    EXPECT_NE(calls[3].find("install"), std::string::npos);
    EXPECT_NE(calls[3].find("xdotool"), std::string::npos);
    for (const std::string& call : calls) EXPECT_NE(call.find("DPkg::Lock::Timeout=600"), std::string::npos) << call;
}

TEST_F(BootstrapTest, AnyOtherFailureEndsItAtOnce) {
    Program("apt-get", "echo \"$*\" >> \"$CALLS\"\necho 'E: The repository does not have a Release file.' >&2\nexit 100\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Lines(testing::ReadFile(home / "calls.txt")).size(), 1u);
    EXPECT_NE(testing::ReadFile(home / "out.txt").find("bootstrap: apt-get update failed"), std::string::npos);
}

}  // namespace
}  // namespace OstrinEngine
