// The built program running a packed probe game: what its scripts see of the rules for script
// names, string-table keys, pre-cached textures, particle files, videos that give no clip and a
// screen's AttachElement, and a clean teardown with a script's picture still in a Lua global.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <string>

#include "EngineRunFixture.h"
#include "ParticleFiles.h"
#include "PictureFiles.h"

namespace OstrinEngine {
namespace {

class GameRulesTest : public testing::EngineRunFixture {
protected:
    void SetUp() override {
        Pack("", "rules");
        testing::WriteFile(game / "Data/Strings.txt", "[OSTSTRINGTABLE]\n" + std::string(70, 'K') + " = \"cut\"\n" +
                                                          std::string(63, 'M') + " = \"whole\"\n");
        for (const char* picture : {"Held", "Kept", "Other"})
            ASSERT_TRUE(testing::WriteSolidPicture(game / ("Data/Pictures/" + std::string(picture) + ".png"), 8, 8,
                                                   0xFFFFFFFF));
        // A sound particle file cut inside its second graph, one that declares more points than
        // a graph holds, and 200 bytes of noise.
        testing::WriteFile(game / "Data/Particles/Short.psi", testing::SampleVersion11().substr(0, 40));
        testing::ByteWriter damaged;
        damaged.Text("SPSF").U16(11).U8(0).I16(0).U8(0).F32(1).U8(0).I16(10).U8(0).U8(0).U8(0).U8(0).U8(51);
        testing::WriteFile(game / "Data/Particles/Damaged.psi", damaged.bytes);
        std::mt19937 random(20240611);
        std::string noise(200, '\0');
        for (char& byte : noise) byte = static_cast<char>(random() & 0xFF);
        testing::WriteFile(game / "Data/Particles/Noise.psi", noise);
        testing::WriteFile(game / "Data/Video/Damaged.ogv", std::string(4096, '\x5A'));
    }
    std::map<std::string, std::string> Results() const { return KeyValueLines("results.txt"); }
    // Where `line` first stands in the log; npos when it does not.
    size_t At(const std::string& line) const { return Log().find(line); }
};

TEST_F(GameRulesTest, ScriptsSeeTheRulesOfNamesKeysTexturesParticlesVideosAndAttachedElements) {
    const std::string errors = game / "stderr.txt";
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment(), errors);
    // The probe game ends itself; a run that never gets there is stopped.
    if (!run.WaitFor([&] { return Log().find("Graphic engine is shutdown.") != std::string::npos; }))
        run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << Log();

    // Errors raised by the replacement dofile carry its own position.
    const std::string at = "[string \"local standardDofile = dofile...\"]:";
    const std::map<std::string, std::string> expected = {
        {"dofile.lua inside the name", "1"},
        {"dofile.blank", "true"},
        {"dofile.case", "ok 2"},
        {"dofile.backslashes", at + "5: load file invalid format, Data\\Scripts\\Probe\\Evaluate.lua"},
        {"dofile.no folder", at + "5: load file invalid format, InitGame.lua"},
        {"dofile.upper case extension", at + "10: error loading Data/Scripts/Probe/Evaluate.LUA"},
        {"dofile.missing", at + "10: error loading Data/Scripts/Probe/Missing.lua"},
        {"ParseDirectory.backslashes", "2"},
        {"ParseDirectory.slashes", "0"},
        {"GetString.cut key", "cut"},
        {"HasString.whole long key", "false"},
        {"GetString.63 characters", "whole"},
        {"PreCacheTexture.in use", "true"},
        {"PreCacheTexture.new", "true"},
        {"particles.short file", "300"},
        {"particles.damaged file", "0"},
        {"particles.missing file", "0"},
        {"particles.random bytes", "0"},
        {"done", "true"},
    };
    EXPECT_EQ(Results(), expected);

    const std::string log = Log();
    // A pre-cache of a texture in use keeps nothing: it goes with its last user.
    const size_t released = At("Info: Lua: textures released");
    ASSERT_NE(released, std::string::npos) << log;
    EXPECT_LT(At("Info: Free data\\pictures\\held.png"), released) << log;
    EXPECT_GT(At("Info: Free data\\pictures\\kept.png"), released) << log;
    // The particle file that ends early is read up to its end. Those that give no parameters are
    // told on standard error alone, each with its file and why.
    EXPECT_NE(At("Warning: Particle file Data\\Particles\\Short.psi ends early"), std::string::npos) << log;
    const std::string told = testing::ReadFile(errors);
    for (const std::string& line :
         {std::string("Damaged particle file Data\\Particles\\Damaged.psi: graph pLifeMin has 51 points"),
          std::string("Particle file Data\\Particles\\Missing.psi is not there"),
          std::string("Particle file Data\\Particles\\Noise.psi is not a particle file")}) {
        EXPECT_NE(told.find("Warning: " + line), std::string::npos) << line << "\n" << told;
        EXPECT_EQ(log.find(line), std::string::npos) << line;
    }
    // Videos that give no clip say why.
    EXPECT_NE(At("Warning: Wrong video file name is specified: \"Data\\Video\\Missing.ogv\""), std::string::npos)
        << log;
    EXPECT_NE(At("Warning: The video \"Data\\Video\\Damaged.ogv\" cannot be decoded"), std::string::npos) << log;
    // Adopted entities are registered by AttachElement and found by their full names; the check
    // box, registered at its creation, is attached only, and says so once.
    const size_t attached = At("Info: Lua: attached"), lookedUp = At("Info: Lua: looked up");
    ASSERT_NE(lookedUp, std::string::npos) << log;
    EXPECT_EQ(log.find("Attaching to a NULL object"), std::string::npos) << log;
    const std::string twice = "Warning: AttachElement: \"box\" is registered already; it is attached only.";
    EXPECT_LT(At(twice), attached) << log;
    EXPECT_EQ(log.find(twice, At(twice) + 1), std::string::npos) << log;
    // The teardown: the script's picture is freed after the graphics, quietly.
    EXPECT_NE(At("Info: Graphic engine is shutdown."), std::string::npos) << log;
    EXPECT_EQ(log.find("stale"), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

}  // namespace
}  // namespace OstrinEngine
