// Emitter movement by type: ellipse, bounce, a path traced through an image, a spline path
// file; each checked frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ParticleFiles.h"
#include "ParticleTestSupport.h"
#include "PictureFiles.h"

namespace OstrinEngine::testing {
namespace {

class ParticleEmitterMovementTest : public ParticleFixture {
protected:
    // An endless emitter of nothing, so every update moves it.
    static qimParticleSystemInfo Mover(uint8_t type, float speed) {
        qimParticleSystemInfo info = PointEmitter(0.0f);
        info.eMoveType = type;
        SetValue(info.eMoveSpeed, speed);
        return info;
    }

    void ExpectPath(qimParticleSystem& system, float dt, const std::vector<std::pair<float, float>>& path) {
        for (size_t i = 0; i < path.size(); ++i) {
            system.Update(dt);
            const auto [x, y] = Position(system);
            EXPECT_NEAR(x, path[i].first, 1e-3f) << "update " << i + 1;
            EXPECT_NEAR(y, path[i].second, 1e-3f) << "update " << i + 1;
        }
    }

    // A 12 x 8 path image: the start (magenta) at (2, 3), black to (9, 3), crossed at (6, 3)
    // (red) by a black line from (6, 1) to (6, 6).
    void WriteTrace(const std::string& name) {
        std::vector<uint32_t> pixels(12 * 8, 0x00000000);
        auto at = [&](int x, int y) -> uint32_t& { return pixels[static_cast<size_t>(y * 12 + x)]; };
        at(2, 3) = 0xFFFF00FF;
        for (int x = 3; x <= 9; ++x) at(x, 3) = 0xFF000000;
        for (int y = 1; y <= 6; ++y) at(6, y) = 0xFF000000;
        at(6, 3) = 0xFFFF0000;
        ASSERT_TRUE(WritePicture(temp / ("Data/Particles/" + name), 12, 8, pixels));
    }
};

TEST_F(ParticleEmitterMovementTest, EllipseGoesRoundOnceASecond) {
    qimParticleSystemInfo info = Mover(MOVE_ELLIPSE, 6.2831855f);
    SetValue(info.eMoveSize1, 100.0f);
    SetValue(info.eMoveSize2, 50.0f);
    auto system = Make(info);
    system->FireAt(200.0f, 200.0f);
    EXPECT_EQ(Position(*system), std::make_pair(300.0f, 200.0f));
    ExpectPath(*system, 0.25f, {{200, 250}, {100, 200}, {200, 150}, {300, 200}, {200, 250}});
}

TEST_F(ParticleEmitterMovementTest, BounceTurnsAtTheFirstSizeAlongItsDirection) {
    qimParticleSystemInfo info = Mover(MOVE_BOUNCE, 100.0f);
    SetValue(info.eMoveSize1, 10.0f);
    SetValue(info.eMoveSize2, 1000.0f);  // plays no part
    SetValue(info.eMoveAngle, 0.0f);
    auto along = Make(info);
    along->FireAt(0.0f, 0.0f);
    ExpectPath(*along, 0.05f, {{5, 0}, {10, 0}, {10, 0}, {5, 0}, {0, 0}, {-5, 0}, {-10, 0}, {-10, 0}, {-5, 0}, {0, 0}});
    // Placed anew, it keeps its offset from the new place.
    along->MoveTo(100.0f, 0.0f);
    EXPECT_EQ(Position(*along), std::make_pair(100.0f, 0.0f));

    SetValue(info.eMoveAngle, 1.5707964f);
    auto down = Make(info);
    down->FireAt(0.0f, 0.0f);
    ExpectPath(*down, 0.05f, {{0, 5}, {0, 10}, {0, 10}, {0, 5}});
}

TEST_F(ParticleEmitterMovementTest, TracerFollowsThePathOverCrossingsAndBackFromItsEnd) {
    WriteTrace("Trace.png");
    qimParticleSystemInfo info = Mover(MOVE_TRACE, 30.0f);
    std::strcpy(info.movePath, "Trace.png");
    auto system = Make(info);
    system->FireAt(100.0f, 100.0f);
    // Three path pixels a tenth of a second: (3..5, 3); over the crossing to (8, 3); to the
    // end at (9, 3), a standstill, and back to (8, 3).
    ExpectPath(*system, 0.1f, {{103, 100}, {106, 100}, {106, 100}});
    // A long frame walks several pixels at once.
    ExpectPath(*system, 0.2f, {{100, 100}});
}

TEST_F(ParticleEmitterMovementTest, EachTracerKeepsItsOwnCrossing) {
    WriteTrace("Trace.png");
    qimParticleSystemInfo info = Mover(MOVE_TRACE, 10.0f);
    std::strcpy(info.movePath, "Trace.png");
    auto a = Make(info);
    auto b = Make(info);
    a->FireAt(0.0f, 0.0f);
    b->FireAt(0.0f, 0.0f);
    a->Update(0.4f);  // onto the crossing, going straight on next
    EXPECT_EQ(Position(*a), std::make_pair(4.0f, 0.0f));
    b->Update(0.1f);  // b searches for its own next pixel
    EXPECT_EQ(Position(*b), std::make_pair(1.0f, 0.0f));
    a->Update(0.1f);
    EXPECT_EQ(Position(*a), std::make_pair(5.0f, 0.0f));
}

TEST_F(ParticleEmitterMovementTest, SplinePathRunsAndStartsAgainAtItsEnd) {
    ByteWriter path;
    path.U32(24).U8(0).F32(10.9f).F32(20.2f);
    path.I32(10).I32(20).I32(110).I32(20).I32(210).I32(20).I32(7);  // a partial point at the end
    WriteFile(temp / "Data/Particles/Line.spl", path.bytes);
    qimParticleSystemInfo info = Mover(MOVE_SPLINE, 60.0f);
    std::strcpy(info.movePath, "Line.spl");
    auto system = Make(info);
    system->FireAt(0.0f, 50.0f);
    EXPECT_EQ(Position(*system), std::make_pair(0.0f, 50.0f));
    ExpectPath(*system, 1.0f, {{60, 50}, {120, 50}, {180, 50}, {0, 50}, {60, 50}});

    // Steps beyond reason are capped; a missing file leaves the emitter where it is placed.
    ByteWriter greedy;
    greedy.U32(0xFFFFFFFFu).U8(1).F32(0).F32(0).I32(0).I32(0).I32(100).I32(0).I32(100).I32(100);
    WriteFile(temp / "Data/Particles/Greedy.spl", greedy.bytes);
    std::strcpy(info.movePath, "Greedy.spl");
    auto capped = Make(info);
    capped->FireAt(0.0f, 0.0f);
    capped->Update(1.0f);
    EXPECT_NE(Position(*capped), std::make_pair(0.0f, 0.0f));
    std::strcpy(info.movePath, "Absent.spl");
    auto still = Make(info);
    still->FireAt(5.0f, 5.0f);
    still->Update(1.0f);
    EXPECT_EQ(Position(*still), std::make_pair(5.0f, 5.0f));
}

}  // namespace
}  // namespace OstrinEngine::testing
