// The built program running a packed script that uses the scripts' picture, texture and
// tool-folder functions: what they answered, and what the engine logged about them.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "EngineRunFixture.h"
#include "PictureFiles.h"

namespace OstrinEngine {
namespace {

// Reads the script's key-value results file and counts how often a text occurs in the log.
class AnimationScriptTest : public testing::EngineRunFixture {
protected:
    std::map<std::string, std::string> Results() const { return KeyValueLines("results.txt"); }
    size_t LogCount(const std::string& text) const {
        const std::string log = Log();
        size_t count = 0;
        // Searching again from at + 1 also counts occurrences that overlap.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
};

TEST_F(AnimationScriptTest, ScriptsMakeUseAndFreeTheirAnimations) {
    // Packs the fixture scripts into Scripts.pak with the pack tool; its output is discarded and
    // any nonzero exit fails the test.
    const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/animation " +
                                game / "Scripts.pak" + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A 4x2 picture of eight equal pixels, the size the script reports as ByTextureName.size.
    ASSERT_TRUE(testing::WritePicture(game / "Data/Pictures/Strip.png", 4, 2, std::vector<uint32_t>(8, 0xFFFF0000)));
    // Two tool icons whose names differ only in case; the script's scan of the tool folder is
    // expected to find two entries.
    testing::WriteFile(game / "Data/Tools/SwordInvIcon.png", "x");
    testing::WriteFile(game / "Data/Tools/SWORDWNDICON.png", "x");

    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    // The script writes "done" when it has finished; if it never does, the log is printed.
    ASSERT_TRUE(run.WaitFor([&] { return Results().count("done") == 1; })) << Log();
    // The program is ended with SIGTERM and must still exit with status zero.
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);

    const std::map<std::string, std::string> expected = {
        {"CreateAnimation.frames", "2"},
        {"CreateAnimation.size", "2x1"},
        {"GetColorStr", "0x80FF0010"},
        {"GetColor(3)", "80FF0010"},
        {"GetColor(4)", "false"},
        {"ByTextureName.size", "4x2"},
        {"ByTextureName.hotspot", "2,1"},
        {"ChangeTextureRect.width", "1"},
        {"Clone", "1 4x2 false"},
        {"GetSpriteColorStr", "0x000000FF"},
        {"Texture", "true"},
        {"GetAnimation", "true"},
        {"GetAnimation.missing", "true"},
        {"DeleteAnimation(resource)", "false"},
        {"deleted.texture", "0"},
        {"PreCacheTexture", "true"},
        {"PreCacheDirectory.missing", "false"},
        {"ParseToolsDirectory.size", "2"},
        {"ParseToolsDirectory.get(1)", "true"},
        {"fix_angle", "7"},
        {"done", "true"},
    };
    std::map<std::string, std::string> results = Results();
    // ToolInfo may name either of the two records, so it is taken out of the map and checked on
    // its own below.
    const std::string tool = results["ToolInfo"];
    results.erase("ToolInfo");
    EXPECT_EQ(results, expected);
    // One record per exact name: "Sword" with its inventory picture, "SWORD" with its window one.
    EXPECT_TRUE(tool == "Sword Data/Tools/SwordInvIcon.png " || tool == "SWORD  Data/Tools/SWORDWNDICON.png") << tool;

    // Each warning is logged exactly once, and no Lua error is logged at all.
    EXPECT_EQ(LogCount("Warning: DeleteAnimation: the animation was not made by CreateAnimation"), 1u) << Log();
    EXPECT_EQ(LogCount("Warning: DeleteAnimation: the animation was deleted already"), 1u) << Log();
    EXPECT_EQ(LogCount("Lua error"), 0u) << Log();
}

}  // namespace
}  // namespace OstrinEngine
