// The Lua classes of particle systems, run by real Lua on systems the engine made.
#include <gtest/gtest.h>

#include <string>

#include "LuaChunks.h"
#include "ParticleTestSupport.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

// Declared here and called in SetUp right after luabind is opened, so that scripts can reach the
// particle system classes through the globals set below.
void RegisterParticleSystemLua(lua_State* L);

namespace testing {
namespace {

class ParticleSystemLuaTest : public ParticleFixture {
protected:
    void SetUp() override {
        ParticleFixture::SetUp();
        L = OpenLuaWithLuabind();
        RegisterParticleSystemLua(L);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the Lua state is closed first, then the
        // fixture tears down.
        lua_close(L);
        ParticleFixture::TearDown();
    }
    std::string Run(const std::string& chunk) { return RunLuaChunk(L, chunk); }
    lua_State* L = nullptr;
};

TEST_F(ParticleSystemLuaTest, ScriptsControlSystemsAndCopyParameters) {
    auto a = Make(PointEmitter(10.0f));
    qimParticleSystemInfo quiet = PointEmitter(0.0f);
    quiet.ePartLimit = 3;
    auto b = Make(quiet);
    // The scripts get weak handles, so the unique pointers a and b stay the only owners of the
    // systems.
    luabind::globals(L)["a"] = CWeakHandle<qimParticleSystem>(a.get());
    luabind::globals(L)["b"] = CWeakHandle<qimParticleSystem>(b.get());
    // The chunk must run without a Lua error. SetScale(-1) followed by SetScale(2) expects the
    // scale to stay at -1. Assigning a.info = b.info copies the whole block, but a keeps its own
    // picture.
    ASSERT_EQ(Run(R"(
        assert(b.info.ePartLimit == 3)
        b.info.ePartLimit = 9
        assert(b.info.ePartLimit == 9)
        b.info.eEmission = a.info.eEmission      -- a whole graph, copied
        b:FireAt(10, 20)
        assert(b:GetGraphTime() == -1)
        b:MoveTo(30, 40, false)
        b:SetScale(-1)
        b:SetScale(2)
        assert(b:GetScale() == -1)
        b:Transpose(1, 2)
        b:TrackBoundingBox(true)
        b:Stop(true)
        assert(b:GetParticlesAlive() == 0 and b:GetAge() == 0)
        a.info = b.info                         -- the block, with a picture of its own
        local ok = pcall(function() return a.info.eEmission.points end)
        assert(not ok or a.info.eEmission.points == nil)
    )"), "");
    // Script writes land in the C++ objects. b's limit is 9, and b's emission graph is now a's,
    // whose first point is 10 a second.
    EXPECT_EQ(b->info.ePartLimit, 9);
    EXPECT_EQ(b->info.eEmission.points[0].value, 10.0f);
    // a received b's whole block, including the limit of 9, yet the two systems still point at
    // different pictures.
    EXPECT_EQ(a->info.ePartLimit, 9);
    EXPECT_NE(a->info.gParticle, b->info.gParticle);
    float x = 0, y = 0;
    // Transpose(1, 2) stored the offset, and MoveTo(30, 40, false) set the position, which is read
    // back below.
    b->GetTransposition(&x, &y);
    EXPECT_EQ(y, 2.0f);
    b->GetPosition(&x, &y);
    EXPECT_EQ(x, 30.0f);
}

}  // namespace
}  // namespace testing
}  // namespace OstrinEngine
