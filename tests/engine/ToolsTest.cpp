// The tools an author runs: each answers --help with its usage and status 0 and refuses an option
// it does not know, writing nothing either way; ostrin-particles makes a particle file from a
// text description, field by field, and names a faulty line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "UtilTestSupport.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {
namespace {

// Runs a command in `folder`; answers its exit status, its standard output and error in files.
int RunIn(const std::string& folder, const std::string& command) {
    // The command runs through the shell after changing into the folder, so anything a tool writes
    // by relative path lands there, and each call overwrites the previous out.txt and err.txt.
    const std::string line = "cd '" + folder + "' && " + command + " > out.txt 2> err.txt";
    const int status = std::system(line.c_str());
    // A tool killed by a signal gives -1, which matches none of the statuses the tests expect (0,
    // 1 or 2).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each entry is a whole command prefix: built tools run directly, shell scripts run through bash
// from the source tree, and the option under test is appended after a space.
const char* const kTools[] = {
    OSTRIN_BUILD_DIR "/tools/ostrin-pictures",       OSTRIN_BUILD_DIR "/tools/ostrin-sounds",
    OSTRIN_BUILD_DIR "/tools/ostrin-particles",      OSTRIN_BUILD_DIR "/tools/ostrin-videogen",
    OSTRIN_BUILD_DIR "/tools/ostrin-pack",           "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/test",
    "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/run-demo", "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/build-engine",
    "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/run-game", "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/bootstrap",
    "bash " OSTRIN_TEST_SOURCE_DIR "/../tools/test-sanitized",
};

// Only out.txt and err.txt, the captured output, are in the folder.
int FilesWritten(const std::string& folder) {
    int count = 0;
    // Counts whatever is left in the folder besides the two capture files, so a tool that writes
    // anything at all fails the check.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename() != "out.txt" && entry.path().filename() != "err.txt";
    return count;
}

TEST(ToolsTest, EveryToolAnswersHelpAndRefusesAnUnknownOptionWritingNothing) {
    for (const char* tool : kTools) {
        // Each tool gets a fresh folder, so files left by one tool never count against the next.
        testing::TempFolder folder;
        EXPECT_EQ(RunIn(folder.Path(), std::string(tool) + " --help"), 0) << tool;
        const std::string usage = testing::ReadFile(folder / "out.txt");
        // A reply of more than 20 bytes is required, so an empty reply or a stray word is not
        // taken for usage.
        EXPECT_GT(usage.size(), 20u) << tool << " prints its usage";
        // A refused option must exit with 2, apart from the 1 that ostrin-particles uses for a
        // faulty description.
        EXPECT_EQ(RunIn(folder.Path(), std::string(tool) + " --no-such-option"), 2) << tool;
        EXPECT_NE(testing::ReadFile(folder / "err.txt").find("--no-such-option"), std::string::npos) << tool;
        // Checked after both runs, so neither the --help run nor the refused run may leave a file
        // behind.
        EXPECT_EQ(FilesWritten(folder.Path()), 0) << tool << " wrote into its working folder";
    }
}

TEST(ToolsTest, ParticlesMakesAParticleFileFromADescriptionFieldByField) {
    testing::TempFolder folder;
    {
        std::ofstream description(folder / "Glow.txt");
        description << "; a comment\n"
                       "eLifetime = -1\n"
                       "eContinuous = true\n"
                       "ePartLimit = 200   # another comment\n"
                       "eEmitterType = 1\n"
                       "gBlendmode = 3\n"
                       "eEmission = 80\n"
                       "pAlpha = life 255@0 0@1\n"
                       "pColor = FFF0B0@0 FF9040@0.5\n"
                       "emitterImage = Shape.png\n";
    }
    // The output goes into Effects, which does not exist yet, so the tool must create the folder
    // for the comparison below to find the file.
    ASSERT_EQ(RunIn(folder.Path(), OSTRIN_BUILD_DIR "/tools/ostrin-particles Glow.txt Effects/Glow.psf"), 0)
        << testing::ReadFile(folder / "err.txt");

    // Starting from the defaults means that every field the description leaves out must come out
    // at its default value.
    qimParticleSystemInfo expected;
    qimParticleSystem::SetDefaults(expected);
    expected.eLifetime = -1;
    expected.eContinuous = true;
    expected.ePartLimit = 200;
    expected.eEmitterType = EMITTER_RECT;
    expected.gBlendmode = 3;
    expected.eEmission.points[0].value = 80;
    // The "life" word in the description sets mode 1.
    expected.pAlpha.mode = 1;
    expected.pAlpha.count = 2;
    expected.pAlpha.points[0] = {255, 0};
    expected.pAlpha.points[1] = {0, 1};
    expected.pColor.count = 2;
    expected.pColor.points[0] = {0xFFF0B0, 0};
    expected.pColor.points[1] = {0xFF9040, 0.5f};
    std::strcpy(expected.emitterImage, "Shape.png");
    // A byte-for-byte match with WriteSPSF shows that the comment lines and the trailing "# ..."
    // text added nothing to the file.
    EXPECT_EQ(testing::ReadFile(folder / "Effects/Glow.psf"), qimParticleSystem::WriteSPSF(expected));
}

TEST(ToolsTest, ParticlesNamesEachFaultyLineAndWritesNothing) {
    testing::TempFolder folder;
    {
        std::ofstream description(folder / "Bad.txt");
        description << "eEmission = 80\n"
                       "eEmision = 80\n"                // 2: no such field
                       "pAlpha = 255@0 0@0\n"           // 3: times do not rise
                       "eEmitterType = 7\n"             // 4: out of range
                       "pColor = orange\n"              // 5: no colour
                       "eContinuous = yes\n";           // 6: no bool
    }
    // A faulty description exits with 1.
    EXPECT_EQ(RunIn(folder.Path(), OSTRIN_BUILD_DIR "/tools/ostrin-particles Bad.txt Bad.psf"), 1);
    const std::string errors = testing::ReadFile(folder / "err.txt");
    for (const char* line : {"Bad.txt:2: eEmision", "Bad.txt:3: pAlpha", "Bad.txt:4: eEmitterType", "Bad.txt:5: pColor",
                             "Bad.txt:6: eContinuous"})
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
    EXPECT_EQ(errors.find("Bad.txt:1:"), std::string::npos) << errors;
    // Even one faulty line means no particle file is written, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(folder / "Bad.psf"));
}

}  // namespace
}  // namespace OstrinEngine
