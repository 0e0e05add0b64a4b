// The scene's Lua names on a real Lua state: entities made, moved and attached by a script, the
// derived class's operations reached through the base class's methods, and entities that the
// manager deleted while a script still holds them.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ScriptTestSupport.h"
#include "scene/EntityManager.h"
#include "scene/MouseHolder.h"

namespace OstrinEngine {
namespace {

// Each test runs on the Lua state that the ScriptTest base provides, plus a fresh entity manager
// that the tests move on frame by frame with Update.
class EntityLuaTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The pack holds one script at that path, and its body is only a comment, so running it
        // changes nothing that the tests look at.
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        manager = std::make_unique<CEntityManager>();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the manager and the entities it still holds
        // go first, and only then does the base take down the script state.
        manager.reset();
        ScriptTest::TearDown();
    }
    // The manager is owned here, so each test gets a new one and TearDown decides when it is
    // deleted.
    std::unique_ptr<CEntityManager> manager;
};

TEST_F(EntityLuaTest, ScriptsBuildAndQueryTreesOfEntities) {
    // Worked numbers: root sits at (100,50) with scale 2, so the child's local (10,5) lands on
    // screen at 100+10·2=120 and 50+5·2=60. SetScrXY(0,0) inverts this to (−100/2, −50/2) =
    // (−50,−25). The box (1,2,3,4) reads back with y2 = 2+4 = 6. Opacity 3 is clamped to 1.
    Host().DoString(R"(
        local function near(a, b) return math.abs(a - b) < 1e-4 end
        local root = CreateRenderedEntity()
        local child = CreateRenderedEntity()
        root:SetName("root")
        child:SetName("child")
        root:SetXY(100, 50)
        root:SetScale(2)
        root:SetLayer(3)
        child:AttachTo(root)
        child:SetXY(10, 5)
        assert(child:GetParent():GetName() == "root")
        assert(root:GetParent() == nil)
        assert(near(child:GetScrX(), 120) and near(child:GetScrY(), 60))
        child:SetScrXY(0, 0)
        assert(near(child:GetX(), -50) and near(child:GetY(), -25))
        assert(child:GetLayer() == 3 and root:HasChilds())
        child:SetOpacity(3)
        assert(child:GetOpacity() == 1)
        child:Hide()
        assert(child:IsHidden() and not child:IsVisible())
        child:Show()
        root:Stop()
        assert(child:IsPaused() and not child:IsActive())
        root:Go()
        child:AttachTo(child)                 -- refused
        child:AttachTo(nil)                   -- keeps its parent
        assert(child:GetParent():GetName() == "root")
        child:SetRenderBox(1, 2, 3, 4)
        local box = child:GetRenderBox()
        assert(box.x1 == 1 and box.y2 == 6 and child:IsRenderBoxSet())
        box.x1 = 99                           -- a copy: the entity keeps its box
        assert(child:GetRenderBox().x1 == 1)
        child:ResetRenderBox()
        assert(not child:IsRenderBoxSet())
        child:SetRespondable(false)
        assert(not child:IsRespondable() and not child:IsOwnRespondable())
        kept = child
        keptRoot = root
        luaChecks = "done"
    )");
    // luaChecks is set only on the script's last line, so "done" shows that every assert before it
    // passed; the log is printed to show where the script stopped.
    EXPECT_EQ(GlobalText("luaChecks"), "done") << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
    // Exactly one warning, and it names an attach that was refused.
    ASSERT_EQ(LogEntries("Warning").size(), 1u) << LogText();
    EXPECT_NE(LogEntries("Warning")[0].find("cannot be attached"), std::string::npos);
}

TEST_F(EntityLuaTest, AnEntityDeletedUnderAScriptIsRefusedByNameWhereverItIsUsed) {
    Host().DoString(R"(
        doomed = CreateRenderedEntity()
        parent = CreateRenderedEntity()
        doomed:AttachTo(parent)
        doomed:Destroy()
        doomed:Destroy()
    )");
    // Destroy only marks the entity. It is deleted here, so the second script holds a Lua value
    // whose entity no longer exists.
    manager->Update(0.01f);  // deletes the destroyed entity
    // The collections run around the refused calls, so finalizing the dead entity's Lua value must
    // also leave the error log empty.
    Host().DoString(R"(
        collectgarbage("collect")
        local refused = {}
        for _, use in ipairs({ function() doomed:SetX(5) end,
                               function() return doomed:GetName() end,
                               function() return doomed.GetParent(doomed) end,
                               function() parent:AttachTo(doomed) end }) do
            local ok, message = pcall(use)
            refused[#refused + 1] = tostring(ok) .. " " .. message
        end
        afterDeath = table.concat(refused, "\n") .. "\n" .. tostring(parent:GetParent()) .. "|" ..
                     tostring(parent:HasChilds())
        collectgarbage("collect")
    )");
    EXPECT_EQ(GlobalText("afterDeath"),
              "false [string \"...\"]:4: RenderedEntity:SetX: the object was destroyed\n"
              "false [string \"...\"]:5: RenderedEntity:GetName: the object was destroyed\n"
              "false [string \"...\"]:6: RenderedEntity:GetParent: the object was destroyed\n"
              "false [string \"...\"]:7: RenderedEntity:AttachTo: argument 1 (RenderedEntity): the object was destroyed\n"
              "nil|false")
        << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

// The setters that scripts call on every object every frame take a direct way into the entity
// (a C function of each one's own, where the binding library has one for each shape of method);
// every call that way cannot take (wrong arguments, a destroyed entity, a self that is no entity)
// goes to the library, and fails with the library's message: as "SetZ", a setter of the same
// shape that the library still dispatches, fails.
TEST_F(EntityLuaTest, TheHotSettersGoStraightToTheEntityAndRefuseBadCallsAsTheLibraryDoes) {
    // This entity is destroyed and, after the next Update, deleted. It is then used as the self of
    // the eighth bad call.
    Host().DoString(R"(
        dead = CreateRenderedEntity()
        dead:Destroy()
    )");
    manager->Update(0.01f);
    // With the parent at (100,50) and no scale, SetScrX(110) gives local 10, SetScrY(70) gives 20
    // and SetScrXY(101,52) gives (1,2). Each of the eight bad calls of a direct setter must fail
    // with SetZ's message once the name is swapped. The two-float setters also drop their second
    // "custom [float]" from the candidate list.
    Host().DoString(R"(
        local function near(a, b) return math.abs(a - b) < 1e-4 end
        local parent, e = CreateRenderedEntity(), CreateRenderedEntity()
        parent:SetXY(100, 50)
        e:AttachTo(parent)
        local results = {}
        local function check(name, ok) if not ok then results[#results + 1] = name .. " set nothing" end end
        e:SetX(7) check("SetX", e:GetX() == 7)
        e:SetY(8) check("SetY", e:GetY() == 8)
        local setXY = e.SetXY
        setXY(e, 3, 4) check("SetXY", e:GetX() == 3 and e:GetY() == 4)
        e:SetScrX(110) check("SetScrX", near(e:GetX(), 10))
        e:SetScrY(70) check("SetScrY", near(e:GetY(), 20))
        e:SetScrXY(101, 52) check("SetScrXY", near(e:GetX(), 1) and near(e:GetY(), 2))
        e:SetAngle(0.5) check("SetAngle", e:GetAngle() == 0.5)
        e:SetScrAngle(0.25) check("SetScrAngle", near(e:GetScrAngle(), 0.25))
        e:SetScale(2) check("SetScale", e:GetScaleX() == 2 and e:GetScaleY() == 2)
        e:SetScaleX(3) check("SetScaleX", e:GetScaleX() == 3 and e:GetScaleY() == 2)
        e:SetScaleY(4) check("SetScaleY", e:GetScaleY() == 4)
        e:SetOpacity(3) check("SetOpacity", e:GetOpacity() == 1)
        e:SetOpacity(0.25) check("SetOpacity", e:GetOpacity() == 0.25)

        -- Bad calls of a setter of `arity` floats, each a list of arguments (nils kept).
        local function list(...) return {n = select("#", ...), ...} end
        local function badCalls(arity)
            local a, b = 1, arity == 2 and 2 or nil
            local function numbers(self, first) if arity == 2 then return list(self, first, b) end return list(self, first) end
            return {
                arity == 2 and list(e, a) or list(e),     -- too few
                numbers(e, "1"),                          -- a string, even one that reads as a number
                arity == 2 and list(e, a, b, 3) or list(e, a, 3),  -- too many
                arity == 2 and list(e, a, nil) or list(e, nil),
                numbers(nil, a), numbers({}, a), numbers(5, a),
                numbers(dead, a),
            }
        end
        local function refusal(name, arguments)
            local ok, message = pcall(e[name], unpack(arguments, 1, arguments.n))
            return tostring(ok) .. " " .. tostring(message)
        end
        local library = {}
        for i, arguments in ipairs(badCalls(1)) do library[i] = refusal("SetZ", arguments) end
        for _, name in ipairs({"SetX", "SetY", "SetScrX", "SetScrY", "SetAngle", "SetScrAngle", "SetScale",
                               "SetScaleX", "SetScaleY", "SetOpacity"}) do
            for i, arguments in ipairs(badCalls(1)) do
                local direct = refusal(name, arguments):gsub(name, "SetZ")
                if direct ~= library[i] then results[#results + 1] = name .. " " .. i .. ": " .. direct end
            end
        end
        for _, name in ipairs({"SetXY", "SetScrXY"}) do
            for i, arguments in ipairs(badCalls(2)) do
                local direct = refusal(name, arguments):gsub(name, "SetZ"):gsub(",custom %[float%],", ",")
                if direct ~= library[i] then results[#results + 1] = name .. " " .. i .. ": " .. direct end
            end
        end
        hotSetters = table.concat(results, "\n")
        libraryRefusals = table.concat(library, "\n")
        setX, setY, setZ, setScrZ = e.SetX, e.SetY, e.SetZ, e.SetScrZ
    )");
    // Empty means that every setter stored its value and every bad call matched SetZ's refusal.
    EXPECT_EQ(GlobalText("hotSetters"), "") << LogText();
    // The yardstick's own messages: no overload for each of the lists, then the destroyed entity
    // (called by pcall, the method has no name the script gave it).
    const std::string noMatch = "false No matching overload found, candidates:\nvoid SetZ(CEntity&,custom [float])\n";
    EXPECT_EQ(GlobalText("libraryRefusals"), noMatch + noMatch + noMatch + noMatch + noMatch + noMatch + noMatch +
                                                 "false [string \"...\"]:38: RenderedEntity: the object was destroyed");
    // Reads a global, takes its C function pointer, and pops the value so the stack stays
    // balanced. The pointer is null for anything that is not a C function.
    auto function = [this](const char* name) {
        lua_getglobal(L(), name);
        lua_CFunction cFunction = lua_tocfunction(L(), -1);
        lua_pop(L(), 1);
        return cFunction;
    };
    // SetZ and SetScrZ resolve to one C function, while SetX and SetY each have their own,
    // distinct from each other and from SetZ's.
    EXPECT_EQ(function("setZ"), function("setScrZ"));
    EXPECT_NE(function("setX"), function("setY"));
    EXPECT_NE(function("setX"), function("setZ"));
    EXPECT_NE(function("setY"), function("setZ"));
}

TEST_F(EntityLuaTest, TheMouseHolderIsAnEntityForScripts) {
    // Makes the MouseHolder global that the script below uses.
    PublishMouseHolder();
    Host().DoString(R"(
        local picture = CreateRenderedEntity()
        picture:AttachTo(MouseHolder)
        picture:SetXY(3, 4)
        MouseHolder:SetXY(10, 20)
        holderChecks = tostring(picture:GetScrX()) .. "," .. tostring(picture:GetScrY()) .. "," ..
                       tostring(MouseHolder:IsVisible())
    )");
    // The picture's local (3,4) under the holder at (10,20) lands at (13,24). The holder itself
    // reports that it is not visible.
    EXPECT_EQ(GlobalText("holderChecks"), "13,24,false") << LogText();
}

// The cursor stands on whole pixels: a position beyond any screen reaches it at a bound that
// every pixel count holds, and one that is not a number does not move it.
TEST_F(EntityLuaTest, TheMouseHolderMovesTheCursorOnlyToPositionsThatPixelsCanCount) {
    PublishMouseHolder();
    std::vector<std::pair<float, float>> cursor;
    // The sink records each cursor move that the holder passes on.
    CMouseHolder::SetMousePositionSink([&cursor](float x, float y) { cursor.emplace_back(x, y); });
    Host().DoString(R"(
        MouseHolder:SetXY(2^31, -2^31)
        MouseHolder:SetXY(0/0, 5)
        MouseHolder:SetXY(5, 0/0)
        MouseHolder:SetXY(2^100, 7)
        MouseHolder:SetXY(7, 8)
        holderX = MouseHolder:GetX()
    )");
    // The sink is cleared before leaving the test, because it captures cursor by reference.
    CMouseHolder::SetMousePositionSink(nullptr);
    // 2^31 and −2^31 are pulled in to ±16777216 (2^24); 2^100 is pulled in the same way. The two
    // calls with a NaN coordinate record nothing at all, not even their other number.
    const std::vector<std::pair<float, float>> expected{{16777216.0f, -16777216.0f}, {16777216.0f, 7.0f}, {7.0f, 8.0f}};
    EXPECT_EQ(cursor, expected) << LogText();
    // The holder's own X follows the last SetXY, which is whole and in range, so X reads 7.
    EXPECT_EQ(GlobalNumber("holderX"), 7) << "the holder keeps what the script gave it";
}

}  // namespace
}  // namespace OstrinEngine
