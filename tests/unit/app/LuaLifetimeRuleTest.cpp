// The rule at the Lua boundary, binding by binding: whatever engine object a script keeps, once
// its owner is gone or has replaced it and a frame has passed, every use of the kept value is a
// Lua error that names the function called and the value refused, reported as any script error;
// the generic operators answer or raise a catchable error; a finalizer that runs while the Lua
// state closes finds every engine object refused, none made again; nothing reads freed memory
// (the sanitized run checks).
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "GameAppFixture.h"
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
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"},
                   {"Data/Scripts/Screen.lua", "function CScreen(name, screen) return {} end"}});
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
    const std::string underMouse = gameObject +
                                   "screen = CreateScriptedScreen('Data/Scripts/Screen.lua', 'CScreen') "
                                   "screen:SetObjectUnderMouse(owner) ";
    const struct Case {
        const char* what;
        std::string make;     // leaves the owner in `owner`, the value in `kept`
        std::string end;      // destroys or replaces what `kept` names
        std::string use;
        std::string refused;  // the function and the value the error names
    } cases[] = {
        {"a screen's timer", "owner = CreateScreen() kept = owner:GetTimer()", "owner:Destroy()", "kept:Clear()",
         "Timer:Clear"},
        {"a screen's timer given to Timer", "owner = CreateScreen() kept = owner:GetTimer()", "owner:Destroy()",
         "Timer('Late', 0, kept)", "Timer: argument 3 (Timer)"},
        {"a screen's timer given to TimerDoString", "owner = CreateScreen() kept = owner:GetTimer()",
         "owner:Destroy()", "TimerDoString('late = 1', 0, kept)", "TimerDoString: argument 3 (Timer)"},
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
         "kept.eLifetime = 3", "qimParticleSystemInfo.eLifetime"},
        {"a particle system's parameter read", particles + "kept = owner:GetParticleSystem().info", "owner:Destroy()",
         "return kept.ePartLimit", "qimParticleSystemInfo.ePartLimit"},
        {"a particle system's picture", particles + "kept = owner:GetParticleSystem().info.gParticle",
         "owner:Destroy()", "kept:GetFrames()", "Animation:GetFrames"},
        {"the object under a screen's mouse", underMouse + "kept = screen:GetObjectUnderMouse()", "owner:Destroy()",
         "kept:GetName()", "CGameObject:GetName"},
        {"any object under a screen's mouse", underMouse + "kept = screen:GetAnyObjectUnderMouse()", "owner:Destroy()",
         "kept:GetName()", "CGameObject:GetName"},
        {"an entity given as an argument", gameObject + "kept = owner", "owner:Destroy()",
         "IsIntersect(kept, kept, 0)", "IsIntersect: argument 1 (CGameObject)"},
        {"an entity given as a method's argument", "owner = CreateCheckBox() kept = owner", "owner:Destroy()",
         "CreateScreen():AttachElement(kept)", "CScreenEx:AttachElement: argument 1 (CheckBox)"},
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

// Whatever a generic caller does with a dead handle (tostring, comparisons, arithmetic), it gets a
// value or an error it can catch; a live handle answers as before.
TEST_F(LuaLifetimeRuleTest, OperatorsOnADeadHandleAnswerOrRaiseACatchableError) {
    Host().DoString(
        "owner = CreateScreen() kept = owner:GetTimer() copy = owner:GetTimer() "
        "otherScreen = CreateScreen() other = otherScreen:GetTimer() owner:Destroy()");
    manager->Update(0.01f);
    manager->Update(0.01f);
    Host().DoString(R"(
        local function try(f)
            local ok, message = pcall(f)
            return (ok and "ok " or "error ") .. tostring(message)
        end
        local function fails(f) return try(f):sub(1, 6) == "error " and "error" or try(f) end
        results = table.concat({
            try(function() return tostring(kept) end),
            try(function() return kept == copy end),
            try(function() return kept == other end),
            try(function() return other == kept end),
            try(function() return kept == kept end),
            try(function() return tostring(other):find("^Timer object: ") ~= nil end),
            try(function() return other == otherScreen:GetTimer() end),
            fails(function() return kept .. "x" end),
            fails(function() return kept < other end),
            fails(function() return -kept end),
            fails(function() return #kept end),
        }, "|")
    )");
    EXPECT_EQ(GlobalText("results"),
              "ok Timer object: destroyed|ok true|ok false|ok false|ok true|ok true|ok true|"
              "error|error|error|error")
        << LogText();
    // Not caught: a script error like any other, and the process goes on.
    const size_t errors = LogEntries("Error").size();
    Host().DoString("local text = kept .. 'x'");
    EXPECT_EQ(LogEntries("Error").size(), errors + 1) << LogText();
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

// Finalizers run while the Lua state closes, after the engine deleted what they may have kept:
// each engine object is refused with its name, and the process-wide objects that teardown
// destroyed are refused rather than made again (no game manager, no script host, no entity).
class LuaLifetimeAtCloseTest : public testing::ScriptedGameTest {};

TEST_F(LuaLifetimeAtCloseTest, AFinalizerAtCloseFindsEveryEngineObjectRefused) {
    const struct Case {
        const char* what;
        const char* keep;  // kept by the finalizer as `kept`
        const char* use;
        const char* refused;
    } cases[] = {
        {"the game manager", "GM", "kept:GetMusicVolume()", "CGameManager:GetMusicVolume: the object was destroyed"},
        {"the game manager asked for", "nil", "GetGameManager()", "the game manager is gone"},
        {"the game-wide timer", "nil", "GTimerPaused()", "the game manager is gone"},
        {"the players' manager", "PlayerProfilesManager", "kept:GetProfilesCount()",
         "PlayerProfilesManager:GetProfilesCount: the object was destroyed"},
        {"a player's name", "PlayerProfilesManager:GetPlayer('Ann')", "kept.name",
         "PlayerProfile.name: the object was destroyed"},
        {"a player's game state", "PlayerProfilesManager:GetPlayer('Ann').gameState", "kept:HasState('x')",
         "CGameState:HasState: the object was destroyed"},
        {"a player of the list", "PlayerProfilesManager:GetPlayers():get(0)", "kept.gameState",
         "PlayerProfile.gameState: the object was destroyed"},
        {"a resource animation", "GetAnimation('particles')", "kept:GetFrames()",
         "Animation:GetFrames: the object was destroyed"},
        {"the engine", "GetEngine()", "kept:GetCursor()", ":GetCursor: the object was destroyed"},
        {"a new screen", "nil", "CreateScreen()", "no entity can be made while the scripts close"},
        {"a new text", "nil", "CTextEntity('caption')", "no entity can be made while the scripts close"},
    };
    std::string start = "function StartApplication()\n  PlayerProfilesManager:AddPlayer('Ann')\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        // The probe is made after the kept value, so that it is finalized first.
        start += "  do\n    local kept = " + std::string(cases[i].keep) + "\n    assert(kept ~= nil or " +
                 (std::string(cases[i].keep) == "nil" ? "true" : "false") + ", 'nothing kept in case " + n +
                 "')\n    local probe = newproxy(true)\n    getmetatable(probe).__gc = function()\n" +
                 "      local ok, message = pcall(function() return " + cases[i].use + " end)\n" +
                 "      Log('at close " + n + ": ' .. tostring(ok) .. ' ' .. tostring(message))\n    end\n" +
                 "    probes = probes or {}\n    probes[#probes + 1] = probe\n  end\n";
    }
    start += "  started = true\nend\n";
    WriteFirstScript(start);
    {
        testing::ProgramResourcesApp app(temp.Path() + "/");
        ASSERT_TRUE(app.Init()) << Log();
        ASSERT_TRUE(CScriptManager::Instance().IsGlobalTrue("started")) << Log();
        app.onUpdate = [&](int) { app.PerformExit(); };
        app.Run();
    }
    // As the engine process ends: the game manager, then the script host, whose close runs the
    // finalizers.
    CGameManager::Destroy();
    CScriptManager::Shutdown();
    EXPECT_FALSE(CScriptManager::Exists()) << "a script host was made during teardown";
    EXPECT_FALSE(CGameManager::Exists()) << "a game manager was made during teardown";
    const std::string log = Log();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string line = "Lua: at close " + std::to_string(i) + ": false ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string said = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(said.find(cases[i].refused), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace OstrinEngine
