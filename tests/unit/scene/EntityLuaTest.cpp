// The scene's Lua names on a real Lua state: entities made, moved and attached by a script, the
// derived class's operations reached through the base class's methods, and entities that the
// manager deleted while a script still holds them.
#include <gtest/gtest.h>

#include <memory>

#include "ScriptTestSupport.h"
#include "scene/EntityManager.h"
#include "scene/MouseHolder.h"

namespace OstrinEngine {
namespace {

class EntityLuaTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        manager = std::make_unique<CEntityManager>();
    }
    void TearDown() override {
        manager.reset();
        ScriptTest::TearDown();
    }
    std::unique_ptr<CEntityManager> manager;
};

TEST_F(EntityLuaTest, ScriptsBuildAndQueryTreesOfEntities) {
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
    EXPECT_EQ(GlobalText("luaChecks"), "done") << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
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
    manager->Update(0.01f);  // deletes the destroyed entity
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
              "false [string \"...\"]:7: RenderedEntity:AttachTo: the object was destroyed\n"
              "nil|false")
        << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

TEST_F(EntityLuaTest, TheMouseHolderIsAnEntityForScripts) {
    PublishMouseHolder();
    Host().DoString(R"(
        local picture = CreateRenderedEntity()
        picture:AttachTo(MouseHolder)
        picture:SetXY(3, 4)
        MouseHolder:SetXY(10, 20)
        holderChecks = tostring(picture:GetScrX()) .. "," .. tostring(picture:GetScrY()) .. "," ..
                       tostring(MouseHolder:IsVisible())
    )");
    EXPECT_EQ(GlobalText("holderChecks"), "13,24,false") << LogText();
}

}  // namespace
}  // namespace OstrinEngine
