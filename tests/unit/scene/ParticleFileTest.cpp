// Particle files: byte-exact round trips of both versions through the engine's reader and
// writer, what the older version reads as, files that end early read up to their end, and
// damaged files refused with one line on standard error.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

#include "CoreTestFixture.h"
#include "ParticleFiles.h"
#include "core/gfx/Animation.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine::testing {
namespace {

// Runs without a GL context. Read writes the bytes under temp and reads them back by their bare
// name.
class ParticleFileTest : public CoreFixture {
protected:
    EParticleFileRead Read(const std::string& bytes, qimParticleParameters& info, const std::string& name = "p.psi") {
        WriteFile(temp / name, bytes);
        return qimParticleSystem::ReadParticleFile(name, info);
    }
    // Counts matches in captured standard error, resuming the search one character past each hit.
    static int CountOf(const std::string& text, const std::string& what) {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }
};

TEST_F(ParticleFileTest, CurrentVersionRoundTripsByteForByte) {
    const std::string file = SampleVersion11();
    qimParticleParameters info;
    // Reading a current-version sample and writing it back must give the same bytes. The reader
    // and writer therefore agree on every field, including graph point counts and names.
    ASSERT_EQ(Read(file, info), EParticleFileRead::Read);
    EXPECT_EQ(qimParticleSystem::WriteSPSF(info), file);

    // Spot checks that the fields landed where they belong.
    EXPECT_EQ(info.gBlendmode, 3);
    EXPECT_EQ(info.gFrame, -2);
    EXPECT_TRUE(info.pUnlimited);
    EXPECT_EQ(info.eLifetime, 2.5f);
    EXPECT_EQ(info.ePartLimit, 300);
    EXPECT_EQ(info.eMoveType, MOVE_SPLINE);
    EXPECT_EQ(info.eDirDiscretization, 6);
    EXPECT_EQ(info.pSizeProportion.count, 2);  // graph 13: 13 % 3 + 1 points
    EXPECT_EQ(info.pSizeProportion.points[1].value, 20.5f);
    EXPECT_EQ(info.pSizeProportion.mode, 1);
    EXPECT_EQ(info.pColor.count, 3);  // graph 17
    EXPECT_EQ(info.pColor.points[1].color, 0x00112131u);
    EXPECT_EQ(info.eMoveSpeed.points[1].time, 0.25f);
    EXPECT_STREQ(info.emitterImage, "Spark.png");
    EXPECT_STREQ(info.movePath, "Loop.spl");
    // A sound file logs nothing about particle files.
    EXPECT_EQ(LogCount("particle file"), 0u);
}

TEST_F(ParticleFileTest, OlderVersionReadsWithPresetsAndWritesAsCurrent) {
    const std::string expected = SampleVersion11("Spark.png", "Loop.spl", true);
    // Both magics are accepted for the older version. Fields it lacks are filled with presets, and
    // writing it out gives the current version.
    for (const char* magic : {"SPSF", "SPS1"}) {
        SCOPED_TRACE(magic);
        qimParticleParameters info;
        ASSERT_EQ(Read(SampleVersion10(magic), info), EParticleFileRead::Read);
        EXPECT_EQ(info.eDirDiscretization, 0);
        EXPECT_EQ(info.pSizeProportion.count, 1);
        EXPECT_EQ(info.pSizeProportion.points[0].value, 1.0f);
        EXPECT_EQ(info.eEmitterAng.points[0].value, 6.2831855f);
        EXPECT_EQ(info.pColor.points[2].color, 0x00122232u);
        EXPECT_EQ(qimParticleSystem::WriteSPSF(info), expected);
    }
}

TEST_F(ParticleFileTest, OddButSoundRecords) {
    // Graph records: an empty one, then the older version's colours out of range.
    ByteWriter w;
    w.Text("SPSF").U16(10).U8(0).I16(0).U8(0).F32(1).U8(0).I16(10).U8(0).U8(0);
    // A record with no points still reads as one point with value 0, and the record's mode 1 is
    // kept.
    w.U8(1).U8(0);  // pLifeMin: mode 1, no points
    // Index 0, pLifeMin, was written above. Only entries flagged in FileGraphs get a record,
    // matching the set the reader expects.
    for (size_t g = 1; g < FileGraphs().size(); ++g) {
        const std::string name = FileGraphs()[g].first;
        if (!FileGraphs()[g].second) continue;
        if (name == "pColor") {
            // Older colour values are doubles, and the expectations show how they convert. -5 and
            // NaN become 0, 1e12 becomes 0xFFFFFFFF, and 16744512.9 is cut to 16744512.
            w.U8(0).U8(4).F64(-5.0).F64(0).F64(1e12).F64(0.3).F64(std::nan("")).F64(0.6).F64(16744512.9).F64(1);
        } else {
            w.U8(0).U8(1).F64(1e300).F64(0);  // beyond a float: the largest float
        }
    }
    // A name whose code units exceed a byte keeps their low bytes.
    w.Name({0x0141, 0x0062}).Name({});
    qimParticleParameters info;
    ASSERT_EQ(Read(w.bytes, info), EParticleFileRead::Read);
    EXPECT_EQ(info.pLifeMin.count, 1);
    EXPECT_EQ(info.pLifeMin.mode, 1);
    EXPECT_EQ(info.pLifeMin.points[0].value, 0.0f);
    EXPECT_EQ(info.pColor.points[0].color, 0u);
    EXPECT_EQ(info.pColor.points[1].color, 0xFFFFFFFFu);
    EXPECT_EQ(info.pColor.points[2].color, 0u);
    EXPECT_EQ(info.pColor.points[3].color, 16744512u);
    EXPECT_EQ(info.pAlpha.points[0].value, FLT_MAX);
    EXPECT_STREQ(info.emitterImage, "Ab");
    EXPECT_STREQ(info.movePath, "");
}

TEST_F(ParticleFileTest, MissingOrForeignFilesKeepTheBlockWithoutALogLine) {
    qimParticleParameters info;
    info.ePartLimit = 77;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qimParticleSystem::ReadParticleFile("absent.psi", info), EParticleFileRead::Missing);
    EXPECT_EQ(Read("PNG\x0D\x0A", info, "picture.psi"), EParticleFileRead::Missing);
    EXPECT_EQ(Read("SP", info, "short.psi"), EParticleFileRead::Missing);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(info.ePartLimit, 77);
    // "article file" matches the phrase whether it is capitalised or not.
    EXPECT_EQ(LogCount("article file"), 0u);
    // The author is told which file and why.
    for (const std::string& line : {std::string("Particle file absent.psi is not there;"),
                                    std::string("Particle file picture.psi is not a particle file"),
                                    std::string("Particle file short.psi is not a particle file")})
        EXPECT_NE(told.find("Warning: " + line), std::string::npos) << line << "\n" << told;
}

// Every field past the end keeps the value it had: the defaults, a graph's one point (0, 0).
TEST_F(ParticleFileTest, AFileThatEndsEarlyKeepsTheDefaultsPastItsEnd) {
    const std::string sound = SampleVersion11();
    qimParticleParameters whole;
    ASSERT_EQ(Read(sound, whole, "whole.psi"), EParticleFileRead::Read);
    const auto samePoints = [](const sysPar& a, const sysPar& b) {
        if (a.count != b.count || a.mode != b.mode) return false;
        for (int i = 0; i < a.count; ++i)
            if (a.points[i].value != b.points[i].value || a.points[i].time != b.points[i].time) return false;
        return true;
    };
    const auto isDefault = [](const sysPar& graph) {
        return graph.count == 1 && graph.mode == 0 && graph.points[0].value == 0.0f && graph.points[0].time == 0.0f;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(const qimParticleParameters&)> check;
    };
    // Each cut keeps everything before it. The header cut at 12 bytes falls inside eLifetime, so
    // eLifetime stays 0 while the fields before it are read. Dropping the last 3 bytes shortens
    // "Loop.spl" to "Loop.s".
    const std::vector<Case> cases = {
        {"cut in the header", sound.substr(0, 12),
         [&](const qimParticleParameters& info) {
             EXPECT_EQ(info.gBlendmode, 3);
             EXPECT_EQ(info.gFrame, -2);
             EXPECT_TRUE(info.pUnlimited);
             EXPECT_EQ(info.eLifetime, 0.0f) << "cut inside the field";
             EXPECT_EQ(info.ePartLimit, 0);
             EXPECT_EQ(info.eDirDiscretization, 0);
             EXPECT_TRUE(isDefault(info.pLifeMin));
             EXPECT_TRUE(isDefault(info.eMoveSpeed));
         }},
        {"cut in a graph", sound.substr(0, 40),
         [&](const qimParticleParameters& info) {
             EXPECT_EQ(info.ePartLimit, 300);
             EXPECT_EQ(info.eDirDiscretization, 6);
             EXPECT_TRUE(samePoints(info.pLifeMin, whole.pLifeMin));
             // Its head and first point are in the file, the second point is not.
             EXPECT_EQ(info.pLifeMax.count, whole.pLifeMax.count);
             EXPECT_EQ(info.pLifeMax.points[0].value, whole.pLifeMax.points[0].value);
             EXPECT_EQ(info.pLifeMax.points[1].value, 0.0f);
             EXPECT_NE(whole.pLifeMax.points[1].value, 0.0f);
             EXPECT_TRUE(isDefault(info.pAddSpeed));
             EXPECT_TRUE(isDefault(info.pSizeProportion));
             EXPECT_EQ(info.pColor.count, 1);
             EXPECT_STREQ(info.emitterImage, "");
         }},
        {"cut in the last name", sound.substr(0, sound.size() - 3),
         [&](const qimParticleParameters& info) {
             EXPECT_TRUE(samePoints(info.eMoveSpeed, whole.eMoveSpeed));
             EXPECT_STREQ(info.emitterImage, "Spark.png");
             EXPECT_STREQ(info.movePath, "Loop.s");
         }},
        {"a version and nothing else", std::string("SPSF\x0B", 5),
         [&](const qimParticleParameters& info) {
             EXPECT_EQ(info.gFrame, 0);
             EXPECT_EQ(info.eLifetime, 0.0f);
             EXPECT_TRUE(isDefault(info.eEmission));
         }},
    };
    // Lets each case also build a whole system from the short file.
    auto animation = std::make_unique<ostAnimation>(nullptr, 1, 0.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "short" + std::to_string(i) + ".psi";
        qimParticleParameters info;
        ASSERT_EQ(Read(c.bytes, info, name), EParticleFileRead::Read);
        c.check(info);
        // Each short file logs exactly one "ends early" warning and is never reported as damaged.
        EXPECT_EQ(LogCount("Warning: Particle file " + name + " ends early"), 1u);
        EXPECT_EQ(LogCount("Damaged particle file"), 0u);
        // The system's constructor reads the short file the same way, and ends up with the same
        // part limit.
        EXPECT_EQ(qimParticleSystem(name, animation.get()).info.ePartLimit, info.ePartLimit);
    }
}

TEST_F(ParticleFileTest, DamagedFilesAreRefusedWithOneLineOnStandardError) {
    const std::string sound = SampleVersion11();
    ByteWriter tooManyPoints;
    tooManyPoints.Text("SPSF").U16(11).U8(0).I16(0).U8(0).F32(1).U8(0).I16(10).U8(0).U8(0).U8(0);
    // The graph record that follows declares 51 points, one more than the limit of 50.
    tooManyPoints.U8(0).U8(51);
    for (int i = 0; i < 51; ++i) tooManyPoints.F32(1).F32(0);
    ByteWriter tooManyColors;
    tooManyColors.Text("SPSF").U16(10).U8(0).I16(0).U8(0).F32(1).U8(0).I16(10).U8(0).U8(0);
    for (size_t g = 0; g < FileGraphs().size(); ++g) {
        if (!FileGraphs()[g].second) continue;
        // Every record holds one point except pColor, whose count of 200 goes over the same limit.
        tooManyColors.U8(0).U8(std::string(FileGraphs()[g].first) == "pColor" ? 200 : 1);
        tooManyColors.F64(0).F64(0);
    }
    std::string unknownVersion = sound;
    // The version field follows the four-byte magic, which puts its low byte at index 4, so this
    // turns version 11 into 12.
    unknownVersion[4] = 12;
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a graph of 51 points", tooManyPoints.bytes, "graph pLifeMin has 51 points, more than 50"},
        {"a colour graph of 200 points", tooManyColors.bytes, "graph pColor has 200 points, more than 50"},
        {"an emitter name of 64 characters", SampleVersion11(std::string(64, 'e')),
         "emitter image name of 64 characters is longer than 63"},
        {"a move path name of 200 characters", SampleVersion11("Spark.png", std::string(200, 'p')),
         "move path name of 200 characters is longer than 63"},
        {"an unknown version", unknownVersion, "unknown version 12"},
    };
    auto animation = std::make_unique<ostAnimation>(nullptr, 1, 0.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "damaged" + std::to_string(i) + ".psi";
        qimParticleParameters info;
        info.ePartLimit = 77;
        ::testing::internal::CaptureStderr();
        // A damaged file is refused whole: no field is taken, so ePartLimit stays 77.
        EXPECT_EQ(Read(c.bytes, info, name), EParticleFileRead::Damaged);
        EXPECT_EQ(info.ePartLimit, 77);  // nothing of the file taken
        // A system of it has the defaults, as one of a missing file: it emits nothing.
        qimParticleSystem system(name, animation.get());
        system.Fire();
        system.Update(1.0f);
        EXPECT_EQ(system.GetParticlesAlive(), 0);
        EXPECT_EQ(system.info.ePartLimit, 0);
        const std::string told = ::testing::internal::GetCapturedStderr();
        // Exactly one warning line per file goes to standard error, naming the file and the
        // reason. The log gets none.
        EXPECT_EQ(CountOf(told, "Warning: Damaged particle file " + name + ": " + c.reason + "; "), 1) << told;
        EXPECT_EQ(LogCount("Damaged particle file"), 0u);
    }
    // A sound file makes a system that emits.
    WriteFile(temp / "sound.psi", sound);
    // A sound file, read through the same constructor, gives the sample's part limit of 300.
    qimParticleSystem system("sound.psi", animation.get());
    EXPECT_EQ(system.info.ePartLimit, 300);
}

}  // namespace
}  // namespace OstrinEngine::testing
