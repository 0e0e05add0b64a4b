// Particle simulation under the core's seeded random numbers: emission, motion, life and
// death, control, emitter shapes, and who owns the particle picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PictureFiles.h"
#include "ParticleTestSupport.h"

namespace OstrinEngine::testing {
namespace {

class ParticleSystemTest : public ParticleFixture {};

TEST_F(ParticleSystemTest, EmissionCarriesTheFractionFromFrameToFrame) {
    auto system = Make(PointEmitter(10.0f));
    system->Fire();
    EXPECT_EQ(system->GetGraphTime(), -1.0f);  // endless
    const std::pair<int, int> table[] = {{6, 0}, {7, 1}, {13, 2}, {20, 3}, {101, 16}};
    int frame = 0;
    for (const auto& [frames, alive] : table) {
        for (; frame < frames; ++frame) system->Update(0.016f);
        EXPECT_EQ(system->GetParticlesAlive(), alive) << "after " << frames << " frames";
    }
    EXPECT_EQ(system->GetAge(), 0.0f);  // an endless system does not age
}

TEST_F(ParticleSystemTest, ParticlesFlyUpFromWhereTheyWereBorn) {
    auto system = Make(PointEmitter(10.0f));
    system->FireAt(50.0f, 200.0f);
    for (int i = 0; i < 5; ++i) system->Update(0.1f);
    ASSERT_EQ(system->GetParticlesAlive(), 5);
    for (int k = 0; k < 5; ++k) {
        const qimParticle& p = system->GetParticles()[k];
        EXPECT_NEAR(p.x, 50.0f, 1e-3f);
        EXPECT_NEAR(p.y, 200.0f - 10.0f * static_cast<float>(4 - k), 1e-3f) << "particle " << k;
    }

    // Gravity pulls through the drift: y += (v + g t) dt, step by step.
    qimParticleSystemInfo info = PointEmitter(10.0f);
    SetValue(info.eSpeedMin, 0.0f);
    SetValue(info.eSpeedMax, 0.0f);
    SetValue(info.pGravityMin, 100.0f);
    SetValue(info.pGravityMax, 100.0f);
    auto falling = Make(info);
    falling->FireAt(0.0f, 0.0f);
    for (int i = 0; i < 4; ++i) falling->Update(0.1f);
    // The first particle was moved in three updates: drift 10, 20, 30 a second.
    EXPECT_NEAR(falling->GetParticles()[0].y, 6.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, SeededRunsRepeatAndArcsPlaceParticlesOnTheirRing) {
    qimParticleSystemInfo info = PointEmitter(200.0f);
    info.eEmitterType = EMITTER_ARC;
    SetValue(info.eEmitterW, 20.0f);
    SetValue(info.eEmitterH, 20.0f);
    SetValue(info.eEmitterAng, 6.2831855f);
    SetValue(info.eSpeedMin, 0.0f);
    SetValue(info.eSpeedMax, 0.0f);
    SetValue(info.pLifeMin, 1.0f);
    SetValue(info.pLifeMax, 3.0f);
    auto run = [&] {
        core->Random_Seed(99);
        auto system = Make(info);
        system->FireAt(300.0f, 300.0f);
        system->Update(0.1f);
        return system;
    };
    auto first = run();
    auto second = run();
    ASSERT_EQ(first->GetParticlesAlive(), 20);
    ASSERT_EQ(second->GetParticlesAlive(), 20);
    for (int k = 0; k < 20; ++k) {
        const qimParticle& a = first->GetParticles()[k];
        const qimParticle& b = second->GetParticles()[k];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.life, b.life);
        EXPECT_NEAR(std::hypot(a.x - 300.0f, a.y - 300.0f), 20.0f, 1e-3f);
        EXPECT_GE(a.life, 1.0f);
        EXPECT_LE(a.life, 3.0f);
    }
}

TEST_F(ParticleSystemTest, LimitsCapEmission) {
    qimParticleSystemInfo info = PointEmitter(1000.0f);
    info.ePartLimit = 5;
    auto limited = Make(info);
    limited->Fire();
    limited->Update(0.1f);
    EXPECT_EQ(limited->GetParticlesAlive(), 5);

    info = PointEmitter(1e9f);
    auto flood = Make(info);
    flood->Fire();
    flood->Update(1.0f);
    EXPECT_EQ(flood->GetParticlesAlive(), qimParticleSystem::kMaxParticles);
    // Not a number of particles per second: nothing, and nothing owed.
    SetValue(info.eEmission, std::nanf(""));
    auto broken = Make(info);
    broken->Fire();
    broken->Update(1.0f);
    EXPECT_EQ(broken->GetParticlesAlive(), 0);
}

TEST_F(ParticleSystemTest, EmissionEndsOrStartsAgainAtTheEndOfItsLifetime) {
    // Steps of an eighth of a second add up exactly.
    qimParticleSystemInfo info = PointEmitter(8.0f);
    info.eLifetime = 1.0f;
    SetValue(info.pLifeMin, 0.45f);
    SetValue(info.pLifeMax, 0.45f);
    auto once = Make(info);
    once->Fire();
    for (int i = 0; i < 7; ++i) once->Update(0.125f);
    EXPECT_EQ(once->GetAge(), 0.875f);
    EXPECT_EQ(once->GetParticlesAlive(), 4);
    once->Update(0.125f);  // the lifetime is over: no more emission, the particles live on
    EXPECT_EQ(once->GetGraphTime(), qimParticleSystem::kNotEmitting);
    EXPECT_EQ(once->GetParticlesAlive(), 3);
    for (int i = 0; i < 3; ++i) once->Update(0.125f);
    EXPECT_EQ(once->GetParticlesAlive(), 0);

    info.eContinuous = true;
    SetGraph(info.eEmission, {{0.0f, 0.0f}, {100.0f, 1.0f}});
    auto looping = Make(info);
    looping->Fire();
    for (int i = 0; i < 4; ++i) looping->Update(0.125f);
    EXPECT_EQ(looping->info.eEmission.value, 50.0f);
    for (int i = 0; i < 4; ++i) looping->Update(0.125f);
    EXPECT_EQ(looping->GetGraphTime(), 0.0f);  // started again
    EXPECT_EQ(looping->info.eEmission.value, 0.0f);
    looping->Update(0.125f);
    EXPECT_EQ(looping->info.eEmission.value, 12.5f);
}

TEST_F(ParticleSystemTest, StopFireScaleAndMove) {
    auto system = Make(PointEmitter(10.0f));
    system->Fire();
    for (int i = 0; i < 5; ++i) system->Update(0.1f);
    system->Stop(false);
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticlesAlive(), 5);  // kept, no new ones
    system->Stop(true);
    EXPECT_EQ(system->GetParticlesAlive(), 0);

    // Fire clears the records of live particles: they die at the next update.
    system->Fire();
    for (int i = 0; i < 3; ++i) system->Update(0.1f);
    system->Fire();
    system->Update(0.1f);
    EXPECT_EQ(system->GetParticlesAlive(), 1);  // only the one born in this update

    system->SetScale(-1.0f);
    EXPECT_EQ(system->GetScale(), -1.0f);
    system->SetScale(1.0f);
    EXPECT_EQ(system->GetScale(), -1.0f);

    // Moved while stopped, then fired: every particle starts at the new place, no streak.
    auto moved = Make(PointEmitter(100.0f));
    moved->MoveTo(400.0f, 100.0f);
    moved->Fire();
    moved->Update(0.1f);
    ASSERT_EQ(moved->GetParticlesAlive(), 10);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(moved->GetParticles()[k].y, 100.0f, 1e-3f);

    // Moving with the particles carries them along.
    moved->MoveTo(400.0f, 300.0f, true);
    EXPECT_NEAR(moved->GetParticles()[0].y, 300.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, ImageEmittersUseOnlyOpaquePixelsOfTheImage) {
    // A 5 x 3 image with one opaque pixel at (4, 0); the texture may be wider than the image.
    std::vector<uint32_t> one(15, 0x00000000);
    one[4] = 0xFF00FF00;
    ASSERT_TRUE(WritePicture(temp / "Data/Particles/One.png", 5, 3, one));
    ASSERT_TRUE(WritePicture(temp / "Data/Particles/Clear.png", 5, 3, std::vector<uint32_t>(15, 0x00FFFFFF)));
    qimParticleSystemInfo info = PointEmitter(100.0f);
    info.eEmitterType = EMITTER_IMAGE;
    SetValue(info.eEmitterW, 2.0f);  // scale
    SetValue(info.eEmitterH, 0.0f);  // rotation
    std::strcpy(info.emitterImage, "One.png");
    auto single = Make(info);
    single->FireAt(100.0f, 100.0f);
    single->Update(0.1f);
    ASSERT_EQ(single->GetParticlesAlive(), 10);
    for (int k = 0; k < 10; ++k) {
        // (4 - 5/2, 0 - 3/2) in whole pixels, times the scale.
        EXPECT_NEAR(single->GetParticles()[k].x, 100.0f + 2 * 2.0f, 1e-3f);
        EXPECT_NEAR(single->GetParticles()[k].y, 100.0f - 1 * 2.0f, 1e-3f);
    }

    // No opaque pixel at all: the image emits like a point instead of searching for ever.
    std::strcpy(info.emitterImage, "Clear.png");
    auto clear = Make(info);
    clear->FireAt(100.0f, 100.0f);
    clear->Update(0.1f);
    ASSERT_EQ(clear->GetParticlesAlive(), 10);
    EXPECT_NEAR(clear->GetParticles()[9].x, 100.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, ParticleLifeGraphsFollowEachParticle) {
    qimParticleSystemInfo info = PointEmitter(10.0f);
    SetValue(info.pLifeMin, 1.0f);
    SetValue(info.pLifeMax, 1.0f);
    SetGraph(info.pAlpha, {{255.0f, 0.0f}, {0.0f, 1.0f}}, 1);
    SetGraph(info.pSize, {{1.0f, 0.0f}, {3.0f, 0.5f}, {3.0f, 1.0f}}, 1);
    SetGraph(info.pSpin, {{2.0f, 0.0f}}, 1);
    info.pColor.mode = 1;
    info.pColor.count = 2;
    info.pColor.points[0] = {0x00FF0000, 0.0f};
    info.pColor.points[1] = {0x000000FF, 1.0f};
    auto system = Make(info);
    system->Fire();
    system->Update(0.1f);  // one particle, born now
    for (int i = 0; i < 4; ++i) system->Update(0.1f);
    const qimParticle& p = system->GetParticles()[0];
    EXPECT_NEAR(p.age, 0.4f, 1e-5f);
    EXPECT_NEAR(p.alpha, 255.0f * 0.6f, 0.01f);
    EXPECT_NEAR(p.color.a, 0.6f, 1e-4f);
    EXPECT_NEAR(p.size, 2.6f, 1e-4f);
    EXPECT_NEAR(p.red, 255.0f * 0.6f, 0.01f);
    EXPECT_NEAR(p.blue, 255.0f * 0.4f, 0.01f);
    EXPECT_NEAR(p.color.b, 0.4f, 1e-4f);
    EXPECT_EQ(p.spin, 2.0f);
    system->Update(0.11f);  // the size reaches its second point
    EXPECT_EQ(system->GetParticles()[0].size, 3.0f);
}

TEST_F(ParticleSystemTest, EachSystemOwnsItsOwnPicture) {
    auto a = Make(PointEmitter(10.0f));
    auto b = Make(PointEmitter(10.0f));
    ASSERT_NE(a->info.gParticle, nullptr);
    EXPECT_NE(a->info.gParticle.get(), picture.get());
    b->info.gFrame = 3;
    a->info = b->info;
    EXPECT_NE(a->info.gParticle, b->info.gParticle);
    EXPECT_EQ(a->info.gFrame, 3);
    b.reset();  // a's picture survives b
    a->info.gParticle->SetFrame(2);
    EXPECT_EQ(a->info.gParticle->GetFrame(), 2);
    qimParticleSystem copy(*a);
    EXPECT_NE(copy.info.gParticle, a->info.gParticle);
    // The records are not inside the system object.
    EXPECT_LT(sizeof(qimParticleSystem), 65536u);
}

}  // namespace
}  // namespace OstrinEngine::testing
