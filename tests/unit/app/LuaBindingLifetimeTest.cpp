// Every binding that hands Lua an object, with a full garbage collection right after it: what a
// script holds must stay valid (the address sanitizer sees any read of freed memory).
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

// The shared script fixture is used as it stands, with nothing added.
class LuaBindingLifetimeTest : public testing::ScriptTest {};

// Each value is used after two full collections. In Lua, anything held back by a finalizer in the
// first collection is freed in the second, so a value whose memory was released would be read
// after being freed.
TEST_F(LuaBindingLifetimeTest, ObjectsHandedToLuaOutliveACollection) {
    // The game manager's first script must exist, because GetGameManager is called below.
    BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
    Host().DoString(R"(
        local function gc() collectgarbage("collect") collectgarbage("collect") end
        local function near(a, b) return math.abs(a - b) < 1e-5 end

        -- Rotate answers the vector it rotated; the answer keeps that vector alive.
        local v = Vector(1, 0):Rotate(0)
        gc()
        assert(v.x == 1 and v.y == 0)
        local chained = Vector(0, 2):Rotate(math.pi / 2):Rotate(math.pi / 2)
        gc()
        assert(near(chained.x, 0) and near(chained.y, -2))
        local original = Vector(3, 0)
        local same = original:Rotate(0)
        same.y = 5
        assert(original.y == 5)
        original = nil
        gc()
        assert(same.x == 3 and same.y == 5)

        local results = { -Vector(1, 2), Vector(1, 2) + Vector(3, 4), Vector(1, 2) - Vector(3, 4),
                          Vector(1, 2) * 2, Vector(2, 4) / 2, Vector(), Vector(7, 8) }
        gc()
        local expected = { {-1, -2}, {4, 6}, {-2, -2}, {2, 4}, {1, 2}, {0, 0}, {7, 8} }
        for i, e in ipairs(expected) do
            assert(results[i].x == e[1] and results[i].y == e[2], "vector " .. i)
        end
        assert(Vector(1, 0):Angle(Vector(0, 1)) > 0)

        local rect = Rect(1, 2, 3, 4)
        local empty = Rect()
        gc()
        assert(rect.x1 == 1 and rect.y2 == 4 and empty.x2 == 0)

        local profiler = Profiler()
        gc()
        profiler:ProfileBegin("section")
        profiler:ProfileEnd("section")

        local manager = GetGameManager()
        gc()
        assert(manager ~= nil and GetGameManager() ~= nil)

        local files = ParseDirectory(".")
        gc()
        files:push_back("added")
        gc()
        assert(files:get(files:size() - 1) == "added")
        local text = files:get(files:size() - 1)
        files:clear()
        gc()
        assert(text == "added" and files:size() == 0)

        lifetimeChecks = "done"
    )");
    // A failed assert in the chunk becomes an Error entry in the log. Printing the log shows which
    // check failed.
    EXPECT_TRUE(LogEntries("Error").empty()) << LogText();
    // The global is set only on the chunk's last line, so this confirms that every check before it
    // ran.
    EXPECT_EQ(GlobalText("lifetimeChecks"), "done");
}

}  // namespace
}  // namespace OstrinEngine
