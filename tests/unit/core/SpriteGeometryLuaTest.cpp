// The Lua classes "Vector" and "Rect", run by real Lua.
#include <gtest/gtest.h>

#include <string>

#include "LuaChunks.h"

namespace OstrinEngine {

// Declared here so the fixture can register both script classes into its own Lua state.
void RegisterVectorLua(lua_State* L);
void RegisterRectLua(lua_State* L);

namespace {

// Each test gets a fresh Lua state with luabind opened and Vector and Rect registered, and
// TearDown closes it, so nothing a chunk defines carries over to the next test.
class SpriteGeometryLuaTest : public ::testing::Test {
protected:
    // Registration must follow opening, since both register calls write into the state just made.
    void SetUp() override {
        L = testing::OpenLuaWithLuabind();
        RegisterVectorLua(L);
        RegisterRectLua(L);
    }
    void TearDown() override { lua_close(L); }
    // Answers an empty string when the chunk runs through and a nonempty one when it fails, which
    // the last check of Rectangles relies on.
    std::string Run(const std::string& chunk) { return testing::RunLuaChunk(L, chunk); }
    lua_State* L = nullptr;
};

// Angle is signed: from (1, 0) to (0, 1) gives pi/2, the reverse gives -pi/2. Rotate turns the
// vector in place as well as returning it.
TEST_F(SpriteGeometryLuaTest, VectorsAsScriptsUseThem) {
    ASSERT_EQ(Run(R"(
        local function near(a, b) return math.abs(a - b) < 1e-5 end
        local v = Vector(3, 4)
        assert(v.x == 3 and v.y == 4 and v:Length() == 5)
        local z = Vector()
        assert(z.x == 0 and z.y == 0)
        v.x = 6
        assert(v.x == 6)
        assert(near(Vector(1, 0):Angle(Vector(0, 1)), math.pi / 2))
        assert(near(Vector(0, 1):Angle(Vector(1, 0)), -math.pi / 2))
        assert(near(Vector(0, 1):Angle(), math.pi / 2))
        assert(near(Vector(0, 1):Angle(nil), math.pi / 2))
        local r = Vector(1, 0)
        local same = r:Rotate(math.pi / 2)
        assert(near(r.x, 0) and near(r.y, 1))
        assert(near(same.y, 1))
        local n = -Vector(1, -2)
        assert(n.x == -1 and n.y == 2)
        local d = Vector(1, 2) - Vector(3, 5)
        assert(d.x == -2 and d.y == -3)
        local s = Vector(1, 2) + Vector(3, 5)
        assert(s.x == 4 and s.y == 7)
        local m = Vector(1, 2) * 3
        assert(m.x == 3 and m.y == 6)
        local q = Vector(3, 6) / 3
        assert(q.x == 1 and q.y == 2)
        assert(Vector(1, 2) == Vector(1, 2))
        assert(not (Vector(1, 2) == Vector(1, 3)))
    )"),
              "");
}

TEST_F(SpriteGeometryLuaTest, Rectangles) {
    ASSERT_EQ(Run(R"(
        local r = Rect(1, 2, 3, 4)
        assert(r.x1 == 1 and r.y1 == 2 and r.x2 == 3 and r.y2 == 4)
        r.x2 = 10
        assert(r.x2 == 10)
        local e = Rect()
        e.y1 = 5
        assert(e.y1 == 5)
    )"),
              "");
    // A failing check is reported, so the checks above do run.
    EXPECT_NE(Run("assert(Rect(1, 2, 3, 4).x1 == 2)"), "");
}

}  // namespace
}  // namespace OstrinEngine
