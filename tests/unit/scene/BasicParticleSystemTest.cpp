// The core's small particle system: its 128-byte parameter file read field by field, made
// for "Particle" resources of resource scripts through the scene's factory, and simulated.
#include <gtest/gtest.h>

#include <cmath>

#include "CoreTestFixture.h"
#include "ParticleFiles.h"
#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"
#include "scene/particles/BasicParticleSystem.h"
#include "scene/particles/ParticleFactory.h"

namespace OstrinEngine::testing {
namespace {

// Mirrors the order BlockFile writes. With the 4 leading junk bytes, the 4-byte emission, five
// 4-byte floats, the relative byte and its three filler bytes, two speeds and the 22 floats in
// rest, that is 4 + 4 + 20 + 4 + 8 + 88 = 128 bytes.
struct Block {
    int32_t emission = 100;
    // A lifetime of -1 gives a system that never ages, as EmitsEndlesslyUpToFiveHundred checks
    // through GetAge.
    float lifetime = -1.0f, lifeMin = 10.0f, lifeMax = 10.0f, direction = 0.0f, spread = 0.0f;
    uint8_t relative = 0;
    float speedMin = 50.0f, speedMax = 50.0f;
    float rest[22] = {};  // gravity .. alpha variation
};

// The file: a 32-bit pointer's worth of junk first, then the fields, then extra bytes.
std::string BlockFile(const Block& b, size_t extra = 0) {
    ByteWriter w;
    w.U32(0xDEADBEEF).I32(b.emission).F32(b.lifetime).F32(b.lifeMin).F32(b.lifeMax).F32(b.direction).F32(b.spread);
    // The three filler bytes after relative are non-zero on purpose. Since
    // TheBlockIsReadFieldByField expects relative to be false, only the one byte may be taken as
    // the flag, and the speeds must be read from the next 4-byte boundary.
    w.U8(b.relative).U8(0xAA).U8(0xBB).U8(0xCC).F32(b.speedMin).F32(b.speedMax);
    for (float f : b.rest) w.F32(f);
    // Bytes past the 128-byte block; TheBlockIsReadFieldByField passes 9 of them to show that a
    // longer file still loads.
    w.bytes.append(extra, '\x7F');
    return w.bytes;
}

class BasicParticleSystemTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // A fixed seed makes the spawn positions and speeds of the emission test repeat from run
        // to run.
        core->Random_Seed(7);
    }
    void TearDown() override {
        // The factory is set on the class, not on one manager, so it is cleared here; otherwise it
        // would carry into later tests.
        ostResourceManager::SetParticleFactory(nullptr);
        CoreFixture::TearDown();
    }
};

TEST_F(BasicParticleSystemTest, TheBlockIsReadFieldByField) {
    Block b;
    b.rest[0] = 1.0f;    // gravity min
    b.rest[7] = 2.0f;    // size end
    b.rest[12] = 0.25f;  // colour start red
    b.rest[21] = 0.5f;   // alpha variation
    // A file of 137 bytes: the block plus 9 extra bytes, which must not stop the load.
    WriteFile(temp / "a.psi", BlockFile(b, 9));
    ostSprite sprite(nullptr, 0, 0, 4, 4);
    ostBasicParticleSystem system("a.psi", &sprite);
    ASSERT_TRUE(system.IsLoaded());
    // The sprite comes from the constructor's argument, not from the file.
    EXPECT_EQ(system.info.sprite, &sprite);
    EXPECT_EQ(system.info.emission, 100);
    EXPECT_EQ(system.info.lifetime, -1.0f);
    EXPECT_EQ(system.info.speedMax, 50.0f);
    EXPECT_EQ(system.info.gravityMin, 1.0f);
    EXPECT_EQ(system.info.sizeEnd, 2.0f);
    EXPECT_EQ(system.info.colorStart.r, 0.25f);
    EXPECT_EQ(system.info.alphaVar, 0.5f);
    // The file's relative byte is 0 although the three bytes after it are not.
    EXPECT_FALSE(system.info.relative);
}

TEST_F(BasicParticleSystemTest, ResourceScriptsMakeSystemsThroughTheFactory) {
    WriteFile(temp / "Data/Particles/sparks.psi", BlockFile(Block{}));
    // One byte short of the 128-byte block, so this file cannot be read whole.
    WriteFile(temp / "Data/Particles/short.psi", BlockFile(Block{}).substr(0, 127));
    // Set before the script is loaded, because the script's Particle resources are made through
    // this factory.
    ostResourceManager::SetParticleFactory(&CParticleFactory::Instance());
    ostResourceManager manager;
    const std::string script =
        "Sprite Spark { rect = 0,0,4,4 }\n"
        "Particle Sparks { filename = \"Data\\Particles\\sparks.psi\" sprite = Spark }\n"
        "Particle Short { filename = \"Data\\Particles\\short.psi\" sprite = Spark }\n"
        "Particle Absent { filename = \"Data\\Particles\\absent.psi\" sprite = Spark }\n";
    ASSERT_TRUE(manager.LoadScript(script.c_str(), static_cast<uint32_t>(script.size())));
    ostBasicParticleSystem* sparks = manager.GetParticleSystem("Sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->info.sprite, manager.GetSprite("Spark"));
    // A second lookup gives the same pointer, so the manager keeps one system per name rather than
    // making a new one each time.
    EXPECT_EQ(manager.GetParticleSystem("Sparks"), sparks);
    // A short file is not read past its end: one log line, no system.
    EXPECT_EQ(manager.GetParticleSystem("Short"), nullptr);
    EXPECT_EQ(LogCount("Warning: Damaged particle file Data\\Particles\\short.psi: the file ends early"), 1u);
    // A missing file also gives no system; unlike the short file, no log line is checked for it.
    EXPECT_EQ(manager.GetParticleSystem("Absent"), nullptr);
}

TEST_F(BasicParticleSystemTest, EmitsEndlesslyUpToFiveHundred) {
    WriteFile(temp / "a.psi", BlockFile(Block{}));
    ostSprite sprite(nullptr, 0, 0, 4, 4);
    ostBasicParticleSystem system("a.psi", &sprite);
    system.FireAt(100.0f, 100.0f);
    // An endless system reports an age of -1 both before and after it updates.
    EXPECT_EQ(system.GetAge(), -1.0f);
    system.Update(0.1f);
    // 100 particles per second over 0.1 s gives 10 particles.
    ASSERT_EQ(system.GetParticlesAlive(), 10);
    EXPECT_EQ(system.GetAge(), -1.0f);
    for (int k = 0; k < 10; ++k) {
        const ostParticle& p = system.GetParticles()[k];
        // Within two pixels of the emitter, flying up at 50 px/s.
        EXPECT_LE(std::fabs(p.x - 100.0f), 2.0f);
        EXPECT_LE(std::fabs(p.y - 100.0f), 2.0f);
        EXPECT_NEAR(p.motionY, -50.0f, 1e-3f);
    }
    // 60 more steps of 0.1 s would emit 600 more particles, and none of them die within their 10 s
    // life. The count stops at kMaxParticles, and the leftover fraction of a particle is not
    // banked above one.
    for (int i = 0; i < 60; ++i) system.Update(0.1f);
    EXPECT_EQ(system.GetParticlesAlive(), ostBasicParticleSystem::kMaxParticles);
    EXPECT_LT(system.GetResidue(), 1.0f);
    // Stop(true) removes every living particle at once instead of letting them die out.
    system.Stop(true);
    EXPECT_EQ(system.GetParticlesAlive(), 0);

    // Without its file the system is all zero and never emits.
    ostBasicParticleSystem missing("absent.psi", &sprite);
    EXPECT_FALSE(missing.IsLoaded());
    missing.Fire();
    missing.Update(1.0f);
    EXPECT_EQ(missing.GetParticlesAlive(), 0);
}

TEST_F(BasicParticleSystemTest, SizeSpinAndColourChangeOverLife) {
    ostParticleSystemInfo info;
    info.emission = 10;
    // 10 particles per second, so each 0.1 s update adds one.
    info.lifetime = 5.0f;
    info.particleLifeMin = info.particleLifeMax = 2.0f;
    info.sizeStart = 1.0f;
    info.sizeEnd = 3.0f;
    info.spinStart = 0.0f;
    info.spinEnd = 4.0f;
    info.colorStart = ostColorRGB(1, 0, 0, 1);
    info.colorEnd = ostColorRGB(0, 0, 1, 0);
    ostBasicParticleSystem system(info);
    system.Fire();
    system.Update(0.1f);
    ASSERT_EQ(system.GetParticlesAlive(), 1);
    // After ten more steps the first particle is 1.0 s into its 2 s life, halfway. Size 1 to 3
    // gives 2, spin 0 to 4 gives 2, and each colour channel is at 0.5.
    for (int i = 0; i < 10; ++i) system.Update(0.1f);
    const ostParticle& p = system.GetParticles()[0];
    EXPECT_NEAR(p.age, 1.0f, 1e-5f);
    EXPECT_NEAR(p.size, 2.0f, 1e-4f);
    EXPECT_NEAR(p.spin, 2.0f, 1e-4f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4f);
    // The copy is a system of its own.
    ostBasicParticleSystem copy(system);
    copy.Stop(true);
    // The original still has 1 + 10 = 11 particles after the copy was stopped, so the two do not
    // share particles.
    EXPECT_EQ(system.GetParticlesAlive(), 11);
}

}  // namespace
}  // namespace OstrinEngine::testing
