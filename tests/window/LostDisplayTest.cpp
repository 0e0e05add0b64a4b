// The display server goes away under the game (a crash of the server, a logout that takes it
// down): the game ends through its close, saves what it has in memory, says why on standard
// error and leaves its save folder free, idle, in a script that never returns or while a level
// loads its textures (calls on the render thread, whose answers the game waits for). Skipped
// where Xvfb is missing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineRunFixture.h"
#include "PictureFiles.h"
#include "XServer.h"

namespace OstrinEngine {
namespace {

class LostDisplayTest : public testing::EngineRunFixture {
protected:
    // Interrupted scripts are what one case provokes.
    LostDisplayTest() { ExpectScriptErrors(); }
    void SetUp() override {
        Pack("", "quitting");
        // Large, so that a texture's calls on the render thread take a while, and read at once.
        std::filesystem::create_directories(game / "Data/Textures/Load");
        for (uint32_t i = 0; i < 4; ++i)
            ASSERT_TRUE(testing::WriteDdsPicture(game / ("Data/Textures/Load/" + std::to_string(i) + ".dds"), 2048, 2048,
                                                 std::vector<uint32_t>(2048 * 2048, 0xFF204080u + i)));
    }

    std::string Progress() const { return testing::ReadFile(game / "progress.txt"); }
    bool Progressed(const std::string& line) const { return Progress().find(line + "\n") != std::string::npos; }
    std::string Errors() const { return testing::ReadFile(game / "stderr.txt"); }
    std::string Saved() const { return testing::ReadFile(home / "data/Harwick/Duskvane_Thornquell/Saves/Anna_profile.xml"); }
};

// The value of a state in the player's file: <GameState Key="name" Value="..."/>.
std::string SavedState(const std::string& file, const std::string& name) {
    const size_t at = file.find("<GameState Key=\"" + name + "\"");
    const size_t value = at == std::string::npos ? at : file.find("Value=\"", at);
    if (value == std::string::npos) return "(missing)";
    return file.substr(value + 7, file.find('"', value + 7) - value - 7);
}

TEST_F(LostDisplayTest, TheGameSavesAndEndsWhenTheServerDies) {
    if (!test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/bootstrap installs it)";
    struct Case {
        const char* script;
        const char* reached;
        const char* saved;  // "first" in the profile
    };
    const Case cases[] = {{"changed", "changed", "changed"}, {"pcall", "looping", "0"}, {"loading", "loading", "loading"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::filesystem::remove_all(home / "data");
        std::remove((game / "progress.txt").c_str());
        testing::WriteFile(game / "case.txt", c.script);
        auto x = std::make_unique<test::XServer>();
        ASSERT_TRUE(x->Running()) << "Xvfb did not start";
        auto environment = Environment();
        environment["SDL_VIDEODRIVER"] = "";
        environment["WAYLAND_DISPLAY"] = "";
        environment["DISPLAY"] = x->Display();
        // Under the address sanitizer: a call on the render thread that writes into the frame of
        // a caller that has left is reported.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            environment["ASAN_OPTIONS"] = std::string(asan) + ":detect_stack_use_after_return=1";
        test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), environment, game / "stderr.txt");
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor([&] { return Progressed(c.reached); })) << Progress() << Log();

        x->Crash();
        EXPECT_EQ(run.Wait(std::chrono::seconds(120)), 0) << Errors() << Log();
        EXPECT_TRUE(Progressed("PerformExit")) << Progress();
        EXPECT_NE(Errors().find("The display " + x->Display() + " went away"), std::string::npos) << Errors();
        testing::ExpectInOrder(Log(), {"\tInfo: Initialization completed.", "\tInfo: EntityManager is destroyed.",
                                       "\tInfo: Graphic engine is shutdown."});
        EXPECT_EQ(SavedState(Saved(), "first"), c.saved) << Saved();

        // The save folder is free: the next start, headless, is not refused as a second copy.
        std::remove((game / "progress.txt").c_str());
        testing::WriteFile(game / "case.txt", "changed");
        test::ProgramRun next(OSTRIN_PROGRAM, game.Path(), Environment());
        ASSERT_TRUE(next.WaitFor([&] { return Progressed("changed"); })) << Log();
        next.Signal(SIGTERM);
        EXPECT_EQ(next.Wait(std::chrono::seconds(120)), 0) << Log();
    }
}

}  // namespace
}  // namespace OstrinEngine
