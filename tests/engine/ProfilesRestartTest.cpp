// The built program keeps a player's progress across a restart: the game's script creates a
// player and stores state, the program is ended with SIGTERM, and the next run finds it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

class ProfilesRestartTest : public testing::EngineRunFixture {
protected:
    // The fixture game defines only what the test needs: the engine's calls to the rest fail, as
    // they should, and the game goes on.
    ProfilesRestartTest() { ExpectScriptErrors(); }

    void PackProfilesGame() {
        const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/profiles " +
                                    game / "Scripts.pak" + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }
    std::string Saves(const std::string& name) const { return home / ("data/Harwick/Duskvane_Thornquell/Saves/" + name); }

    // Runs the program until the game has started, then ends it with SIGTERM.
    int RunAndStop() {
        const size_t before = Trace().size();
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), game / "stderr.txt");
        if (!run.WaitFor([&] {
                const std::string trace = Trace();
                return trace.size() > before && trace.find('\n', before) != std::string::npos &&
                       (trace.find("stored", before) != std::string::npos ||
                        trace.find("note=", before) != std::string::npos);
            }))
            return -2;
        run.Signal(SIGTERM);
        return run.Wait();
    }
};

TEST_F(ProfilesRestartTest, ProgressSurvivesARestart) {
    PackProfilesGame();
    ASSERT_EQ(RunAndStop(), 0) << Log();
    EXPECT_EQ(Trace(), "first run, load result ''\nstored\nPerformExit\n");
    EXPECT_TRUE(std::filesystem::exists(Saves("Players.xml"))) << Log();
    EXPECT_TRUE(std::filesystem::exists(Saves("Anna_profile.xml")));

    ASSERT_EQ(RunAndStop(), 0) << Log();
    EXPECT_EQ(Trace(),
              "first run, load result ''\nstored\nPerformExit\n"
              "found Anna level=3 inventory=key music=0.25 players=1\n"
              "note=Tom & \"Jerry\" <3>\nsecond line\n"
              "PerformExit\n");

    // A damaged profile is moved aside and the next run starts over, told why.
    const std::string profile = testing::ReadFile(Saves("Anna_profile.xml"));
    const size_t level = profile.find("Value=\"3\"");
    ASSERT_NE(level, std::string::npos);
    testing::WriteFile(Saves("Anna_profile.xml"), std::string(profile).replace(level, 9, "Value=\"9\""));
    ASSERT_EQ(RunAndStop(), 0) << Log();
    EXPECT_NE(Trace().find("first run, load result 'profile corrupted:Anna'\nstored\n"), std::string::npos) << Trace();
    EXPECT_FALSE(std::filesystem::is_empty(Saves("Damaged")));
}

// A players list nested far deeper than any save, in a way a careless depth count misses: it
// would overflow the XML library's stack at every start. It is damaged, and moved aside.
TEST_F(ProfilesRestartTest, ADeepPlayersListIsMovedAsideAndTheGameStarts) {
    PackProfilesGame();
    // An unknown node ends at its first ">", not at a "?>" far behind the elements; stray end
    // tags before the root buy no depth.
    std::string deep = "</a></a></a><!x <b>";
    while (deep.size() < 350 * 1024) deep += "<a>";
    deep += "?>";
    std::filesystem::create_directories(Saves(""));
    testing::WriteFile(Saves("Players.xml"), deep);
    ASSERT_EQ(RunAndStop(), 0) << Log();
    EXPECT_EQ(Trace(), "first run, load result 'profiles list corrupted'\nstored\nPerformExit\n");
    const std::string errors = testing::ReadFile(game / "stderr.txt");
    EXPECT_NE(errors.find("its elements nest deeper than 64 levels"), std::string::npos) << errors;
    EXPECT_EQ(Log().find("nest deeper"), std::string::npos) << "standard error's alone: " << Log();
    std::vector<std::string> moved;
    for (const auto& entry : std::filesystem::directory_iterator(Saves("Damaged")))
        moved.push_back(entry.path().string());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].find("Players.xml."), std::string::npos);
    EXPECT_TRUE(testing::ReadFile(moved[0]) == deep) << "kept whole for recovery";
    EXPECT_NE(testing::ReadFile(Saves("Players.xml")).find("Anna"), std::string::npos) << "this run's player is saved";
}

}  // namespace
}  // namespace OstrinEngine
