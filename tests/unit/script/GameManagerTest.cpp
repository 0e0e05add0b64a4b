/*
 * Exercises the CGameManager singleton on top of a script pack built for each test. The first
 * Instance() creates the manager, publishes it to Lua as GM and through GetGameManager, replaces
 * dofile, and runs Data/Scripts/InitGame.lua; later calls return the same object. Script errors
 * during start are logged, not thrown, and start still finishes. The global timer, driven by
 * UpdateTimer, runs scheduled chunks and holds them while paused. Shutting down the script manager
 * also destroys the game manager, so callbacks still queued on its timer go before the Lua state.
 */
#include "script/GameManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "script/ScriptLoader.h"
#include "script/ScriptMethodCallback.h"

namespace OstrinEngine {
namespace {

using ::testing::HasSubstr;

class GameManagerTest : public testing::ScriptTest {
protected:
    // A global that is missing or not userdata yields nullptr, so the comparison simply fails
    // instead of attempting a cast on a value of the wrong type.
    CGameManager* Cast(const luabind::object& value) {
        return luabind::type(value) == LUA_TUSERDATA ? luabind::object_cast<CGameManager*>(value) : nullptr;
    }
};

TEST_F(GameManagerTest, StartPublishesGmReplacesDofileAndRunsTheFirstScript) {
    BuildPack({
        {"Data/Scripts/InitGame.lua",
         "gm_seen = GM\n"
         "gm_asked = GetGameManager()\n"
         "dofile('Data/Scripts/Levels/Level1.lua')\n"},
        {"Data/Scripts/Levels/Level1.lua", "level1 = true"},
    });
    Host().SetGlobalNumber("SCR_W", 1024);
    CGameManager& gm = CGameManager::Instance();
    EXPECT_EQ(&CGameManager::Instance(), &gm);
    EXPECT_EQ(Cast(Global("GM")), &gm);
    EXPECT_EQ(Cast(Global("gm_seen")), &gm);
    EXPECT_EQ(Cast(Global("gm_asked")), &gm) << "the first script may already ask for the game manager";
    EXPECT_EQ(Cast(Host().CallFunctionWithResult("GetGameManager")), &gm);
    EXPECT_TRUE(Host().IsGlobalTrue("level1"));
    // The replacement is defined by the chunk the game manager ran, named by its own text.
    Host().DoString("replaced = debug.getinfo(dofile, 'S').source:find('^local standardDofile = dofile') ~= nil");
    EXPECT_TRUE(Host().IsGlobalTrue("replaced"));
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(GameManagerTest, BrokenOrMissingFirstScriptIsReportedAndStartCompletes) {
    BuildPack({{"Data/Scripts/InitGame.lua", "before = true\nerror('init failed')\n"}});
    CGameManager& gm = CGameManager::Instance();
    EXPECT_TRUE(Host().IsGlobalTrue("before"));
    EXPECT_EQ(Cast(Global("GM")), &gm);
    auto errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("[string \"before = true...\"]:2: init failed"));

    // Tearing down in this order and removing the pack means the next Instance() starts from
    // scratch with no pack to load from.
    CGameManager::Destroy();
    CScriptManager::Shutdown();
    std::filesystem::remove(Folder() / "Scripts.pak");
    // The loader answers false in silence (its reason on standard error); dofile's error says it.
    ::testing::internal::CaptureStderr();
    CGameManager::Instance();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Script pack Scripts.pak cannot be opened"));
    errors = LogEntries("Error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[1], HasSubstr("error loading Data/Scripts/InitGame.lua"));
    // GM is published even though InitGame.lua could not be loaded.
    EXPECT_TRUE(luabind::type(Global("GM")) == LUA_TUSERDATA);
}

TEST_F(GameManagerTest, GlobalTimerRunsScheduledChunksUnlessPaused) {
    BuildPack({{"Data/Scripts/InitGame.lua", "GTimerDoString('fired = (fired or 0) + 1', 0.5)"}});
    CGameManager& gm = CGameManager::Instance();
    auto fired = [&] { return Host().IsGlobalTrue("fired") ? GlobalNumber("fired") : 0.0; };

    // 0.3 s of the 0.5 s delay passes before the pause, and the five full seconds while paused do
    // not count.
    gm.UpdateTimer(0.3f);  // 0.2 s of delay left
    Host().DoString("GTimerPause(); paused = GTimerPaused()");
    EXPECT_TRUE(gm.IsPaused());
    EXPECT_TRUE(Host().IsGlobalTrue("paused"));
    for (int i = 0; i < 5; ++i) gm.UpdateTimer(1.0f);
    EXPECT_EQ(fired(), 0.0);

    // Continued, the action runs on from where it stood: the delay runs out, then it fires.
    Host().DoString("GTimerContinue()");
    EXPECT_FALSE(gm.IsPaused());
    // This update uses up the remaining 0.2 s of delay, the next update runs the chunk, and a
    // third one does not run it again, leaving the timer empty.
    gm.UpdateTimer(0.3f);
    EXPECT_EQ(fired(), 0.0);
    gm.UpdateTimer(0.3f);
    EXPECT_EQ(fired(), 1.0);
    gm.UpdateTimer(0.3f);
    EXPECT_EQ(fired(), 1.0);
    EXPECT_TRUE(gm.GetTimer().IsEmpty());

    // GTimerClear drops the chunk that was just scheduled with no delay, so fired stays at 1 after
    // two updates.
    Host().DoString("GTimerDoString('fired = 100', 0); GTimerClear()");
    gm.UpdateTimer(0.3f);
    gm.UpdateTimer(0.3f);
    EXPECT_EQ(fired(), 1.0);

    // The chunk text was copied when it was scheduled.
    Host().DoString("local text = 'copied = 1'; GTimerDoString(text, 0); text = 'copied = 2'");
    gm.UpdateTimer(0.1f);
    EXPECT_EQ(GlobalNumber("copied"), 1.0);
}

TEST_F(GameManagerTest, LuaCallbacksOnTheTimerAreReleasedBeforeTheStateCloses) {
    BuildPack({{"Data/Scripts/InitGame.lua", "target = {}; function target:Tick() ticked = true end"}});
    CGameManager& gm = CGameManager::Instance();
    // The action with 10 s of delay is still pending after 0.2 s; the action with no delay has
    // ticked and left the timer, so one action remains.
    gm.GetTimer().AddAction(10.0f, false, 0.0f, -1.0f, ScriptMethodCallback("Tick", Global("target")));
    gm.GetTimer().AddAction(0.0f, false, 0.0f, -1.0f, ScriptMethodCallback("Tick", Global("target")));
    gm.UpdateTimer(0.1f);
    gm.UpdateTimer(0.1f);
    EXPECT_TRUE(Host().IsGlobalTrue("ticked"));
    EXPECT_EQ(gm.GetTimer().GetActionCount(), 1u);
    // Closing the state takes the game manager and its pending callback down first.
    CScriptManager::Shutdown();
    // Exists() must answer false once the script manager has shut down.
    EXPECT_FALSE(CGameManager::Exists());
}

}  // namespace
}  // namespace OstrinEngine
