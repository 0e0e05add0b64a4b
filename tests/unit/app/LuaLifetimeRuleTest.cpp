// The rule at the Lua boundary, binding by binding: whatever engine object a script keeps, once
// its owner is gone or has replaced it and a frame has passed, every use of the kept value is a
// Lua error that names the class and the method, reported as any script error; nothing reads
// freed memory (the sanitized run checks).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PictureFiles.h"
#include "ScriptTestSupport.h"
#include "core/OST.h"
#include "core/gfx/Animation.h"
#include "core/res/CResourceManager.h"
#include "scene/EntityManager.h"
#include "scene/ParticleSystemEntity.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {
namespace {

class LuaLifetimeRuleTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        // A core on the fake device, so that controls whose pictures must load get them.
        fakes_.os->moduleFileName = Folder() / "ostrin";
        core = ostCreate();
        core->System_SetStateBool(OST_WINDOWED, true);
        ASSERT_TRUE(core->System_Initiate());
        ASSERT_TRUE(testing::WriteSolidPicture(Folder() / "Data/Pictures/Digits.png", 40, 4, 0xFFFFFFFF));
        manager = std::make_unique<CEntityManager>();
        spark = std::make_unique<ostAnimation>(nullptr, 1, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f);
        CParticleSystemEntity::SetAnimationSource(
            [this](const std::string& name) -> const ostAnimation* { return name == "spark" ? spark.get() : nullptr; });
        qimParticleSystemInfo info;
        qimParticleSystem::SetDefaults(info);
        testing::WriteFile(Folder() / "fx.psf", qimParticleSystem::WriteSPSF(info));
    }
    void TearDown() override {
        manager.reset();
        CParticleSystemEntity::SetAnimationSource(nullptr);
        spark.reset();
        CResourceManager::Instance().Purge();
        if (core) core->Release();
        ScriptTest::TearDown();
    }

    std::unique_ptr<CEntityManager> manager;
    std::unique_ptr<ostAnimation> spark;
    OST* core = nullptr;
};

TEST_F(LuaLifetimeRuleTest, AKeptValueIsRefusedOnceItsOwnerIsGone) {
    const std::string gameObject =
        "owner = CGameObject('thing', CreateAnimationByTextureName('a.png'), 0, 0, 0, 0, 1, 1) ";
    const std::string button =
        "local picture = CreateAnimationByTextureName('b.png') "
        "owner = CreateButton(picture, picture, picture, 'button', nil) ";
    const std::string slider = "owner = CreateSlider() owner:SetNumbersTexture('Data/Pictures/Digits.png', 4, 4) ";
    const std::string particles = "owner = CreateParticleSystemEntity('fx.psf', 'spark') ";
    const struct Case {
        const char* what;
        std::string make;     // leaves the owner in `owner`, the value in `kept`
        std::string end;      // destroys or replaces what `kept` names
        std::string use;
        std::string refused;  // the class and method the error names
    } cases[] = {
        {"a screen's timer", "owner = CreateScreen() kept = owner:GetTimer()", "owner:Destroy()", "kept:Clear()",
         "Timer:Clear"},
        {"a screen's timer given to Timer", "owner = CreateScreen() kept = owner:GetTimer()", "owner:Destroy()",
         "Timer('Late', 0, kept)", "Timer:Timer"},
        {"a screen's timer given to TimerDoString", "owner = CreateScreen() kept = owner:GetTimer()",
         "owner:Destroy()", "TimerDoString('late = 1', 0, kept)", "Timer:TimerDoString"},
        {"a game object's animation, replaced", gameObject + "kept = owner:GetAnimation()",
         "owner:SetAnimation(CreateAnimationByTextureName('c.png'))", "kept:SetHotSpot(1, 2)",
         "CAnimation:SetHotSpot"},
        {"a game object's animation, destroyed", gameObject + "kept = owner:GetAnimation()", "owner:Destroy()",
         "kept:Play()", "CAnimation:Play"},
        {"a button's sprite, replaced", button + "kept = owner:GetSpriteOver()",
         "owner:SetSpriteOver(CreateAnimationByTextureName('c.png'))", "kept:GetHeight()", "spr:GetHeight"},
        {"a button's sprite, destroyed", button + "kept = owner:GetSpriteUp()", "owner:Destroy()", "kept:GetWidth()",
         "spr:GetWidth"},
        {"a slider's numbers, replaced", slider + "kept = owner:GetNumbersAnimation()",
         "owner:SetNumbersTexture('Data/Pictures/Digits.png', 4, 4)", "kept:SetFrame(3)", "CAnimation:SetFrame"},
        {"a slider's numbers, destroyed", slider + "kept = owner:GetNumbersAnimation()", "owner:Destroy()",
         "kept:GetFrame()", "CAnimation:GetFrame"},
        {"a particle system", particles + "kept = owner:GetParticleSystem()", "owner:Destroy()", "kept:Fire()",
         "qimParticleSystem:Fire"},
        {"a particle system's parameters", particles + "kept = owner:GetParticleSystem().info", "owner:Destroy()",
         "kept.eLifetime = 3", "qimParticleSystemInfo"},
        {"a particle system's picture", particles + "kept = owner:GetParticleSystem().info.gParticle",
         "owner:Destroy()", "kept:GetFrames()", "Animation:GetFrames"},
        {"an entity given as an argument", gameObject + "kept = owner", "owner:Destroy()",
         "IsIntersect(kept, kept, 0)", "CGameObject:IsIntersect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().DoString("owner, kept = nil, nil collectgarbage('collect') " + c.make);
        ASSERT_TRUE(Host().IsGlobalTrue("kept")) << LogText();
        Host().DoString(c.end);
        manager->Update(0.01f);  // the owner, made in this frame, is taken in
        manager->Update(0.01f);  // and deleted, destroyed
        Host().DoString("owner = nil collectgarbage('collect')");
        Host().DoString("local ok, message = pcall(function() " + c.use +
                        " end) refused = tostring(ok) .. ' ' .. tostring(message)");
        const std::string refused = GlobalText("refused");
        EXPECT_EQ(refused.rfind("false ", 0), 0u) << refused;
        EXPECT_NE(refused.find(c.refused + ": the object was destroyed"), std::string::npos) << refused;
        // Not caught by the script: a script error like any other, in the log.
        const size_t errors = LogEntries("Error").size();
        Host().DoString(c.use);
        const std::vector<std::string> logged = LogEntries("Error");
        ASSERT_EQ(logged.size(), errors + 1) << LogText();
        EXPECT_NE(logged.back().find(c.refused + ": the object was destroyed"), std::string::npos) << logged.back();
    }
}

// What a binding hands out as a copy or an object of its own stays usable whatever happens to
// its source.
TEST_F(LuaLifetimeRuleTest, CopiesOutliveTheirSource) {
    Host().DoString(R"(
        local owner = CreateParticleSystemEntity('fx.psf', 'spark')
        graph = owner:GetParticleSystem().info.eEmission
        box = owner:GetParticleSystem():GetBoundingBox(Rect(1, 2, 3, 4))
        filledWithNil = owner:GetParticleSystem():GetBoundingBox(nil)
        owner:Destroy()
    )");
    manager->Update(0.01f);
    manager->Update(0.01f);
    Host().DoString(R"(
        collectgarbage('collect')
        local other = CreateParticleSystemEntity('fx.psf', 'spark')
        other:GetParticleSystem().info.eEmission = graph  -- a copy goes in
        copies = tostring(box.x1) .. ' ' .. tostring(filledWithNil)
    )");
    EXPECT_EQ(GlobalText("copies"), "0 nil") << LogText();
    EXPECT_TRUE(LogEntries("Error").empty()) << LogText();
}

// Text entities and key-frame effectors that a script constructs are the script's while loose:
// dropped and collected, they go; registered or attached, the scene keeps them.
TEST_F(LuaLifetimeRuleTest, LooseObjectsAScriptMadeGoWhenItDropsThem) {
    Host().DoString(R"(
        for i = 1, 500 do
            CTextEntity("caption")
            AnimationEffector()
        end
        parent = CreateRenderedEntity()
        AnimationEffector():AttachTo(parent)
        keptText, keptEffector = CTextEntity("caption"), AnimationEffector()
        CreateScreen():AttachElement(CTextEntity("caption"))
        collectgarbage("collect")
    )");
    manager->Update(0.01f);
    // Left of what the manager keeps without updating: the kept text and effector, the attached
    // effector and its parent (a rendered entity, which the scene owns).
    EXPECT_EQ(manager->GetUnqueuedCount(), 4u);
    Host().DoString("keptText, keptEffector = nil, nil collectgarbage('collect')");
    manager->Update(0.01f);
    EXPECT_EQ(manager->GetUnqueuedCount(), 2u);
    EXPECT_TRUE(LogEntries("Error").empty()) << LogText();
}

}  // namespace
}  // namespace OstrinEngine
