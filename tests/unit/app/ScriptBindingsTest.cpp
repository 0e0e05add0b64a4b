// The engine's Lua bindings are registered in one fixed order of 36 groups: the table below is
// that order, each group with the Lua globals it brings. Each group runs on a fresh Lua state
// after the groups before it, and must bring its globals then and not earlier.
#include "app/ScriptBindings.h"

#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <set>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/DeferredCallQueue.h"

namespace OstrinEngine {
namespace {

struct ExpectedGroup {
    const char* name;
    std::vector<std::string> globals;
};

const std::vector<ExpectedGroup>& RegistrationOrder() {
    static const std::vector<ExpectedGroup> order = {
        {"Timer", {"Timer"}},
        {"CAnimation", {"spr", "Animation", "CAnimation"}},
        {"CEntity", {"CEntity"}},
        {"CRenderedEntity", {"RenderedEntity", "CreateRenderedEntity"}},
        {"CCompositionElement", {"CompositionElement", "CreateCompositionElement"}},
        {"CCompositionSequence", {"CompositionSequence", "CreateCompositionSequence"}},
        {"CMouseHolder", {"CMouseHolder"}},
        {"CAnimationEffector", {"AnimationEffector"}},
        {"CAutoRegisterAnimationEffector", {"AutoRegAnimationEffector", "CreateAnimationEffector"}},
        {"CGUIControl", {"GUIControl"}},
        {"CSlider", {"Slider", "CreateSlider"}},
        {"CCheckBox", {"CheckBox", "CreateCheckBox"}},
        {"CTextField", {"Text"}},
        {"CTextEntity", {"CTextEntity"}},
        {"CButtonEntity", {"CButtonEntity"}},
        {"CListboxEntity", {"ListboxEntity"}},
        {"CScreenEntity", {"ScreenEntity"}},
        {"CScreenEx", {"ButtonListener", "ListboxListener", "CScreenEx", "CreateScreen"}},
        {"CConsole", {"Console"}},
        {"CScreenController", {"ScreentController"}},
        {"PlayerProfile", {"PlayerProfile"}},
        {"CGameScreen", {"CGameScreen"}},
        {"CScriptedGameScreen", {"CScriptedGameScreen", "CreateScriptedScreen"}},
        {"CLevelScreen", {"CLevelScreen"}},
        {"CGameState", {"CGameState"}},
        {"CPlayField", {"CPlayField"}},
        {"CGameObject", {"CGameObject"}},
        {"particle systems", {"sysPar", "qimParticleSystemInfo", "qimParticleSystem", "ParticleSystemEntity"}},
        {"CSoundEntity", {"SoundEntity"}},
        {"CMusicEntity", {"MusicEntity"}},
        {"CVoiceEntity", {"VoiceEntity"}},
        {"engine-level functions", {"CGameManager", "GTimerDoString", "Vector", "Rect", "ToolInfo",
                                    "vector_string", "Engine", "DoString", "PlaySound"}},
        {"PlayerProfilesManager", {"PlayerProfilesManager"}},
        {"desktop functions", {"SetSystemWallpaper"}},
        {"CVideoEntity", {"CVideoEntity", "CreateVideoEntity"}},
        {"Profiler", {"Profiler"}},
    };
    return order;
}

class ScriptBindingsTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A host without the engine's bindings: the test runs them itself, group by group.
        CScriptManager::SetBindings(nullptr);
    }
    std::set<std::string> Globals() {
        std::set<std::string> names;
        for (luabind::iterator at(luabind::globals(L())), end; at != end; ++at)
            names.insert(luabind::object_cast<std::string>(at.key()));
        return names;
    }
};

TEST_F(ScriptBindingsTest, TheGroupsRegisterInTheirFixedOrderEachBringingItsGlobals) {
    const std::vector<ScriptBindingGroup>& groups = ScriptBindingGroups();
    const std::vector<ExpectedGroup>& expected = RegistrationOrder();
    ASSERT_EQ(groups.size(), 36u);
    ASSERT_EQ(groups.size(), expected.size());
    std::set<std::string> before = Globals();
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(std::to_string(i + 1) + " " + expected[i].name);
        EXPECT_EQ(std::string(groups[i].name), expected[i].name);
        for (const std::string& global : expected[i].globals)
            EXPECT_EQ(before.count(global), 0u) << global << " came earlier";
        for (void (*registration)(lua_State*) : groups[i].registrations) registration(L());
        const std::set<std::string> after = Globals();
        for (const std::string& global : expected[i].globals) EXPECT_EQ(after.count(global), 1u) << global;
        before = after;
    }
    // Later names replace earlier ones: the engine-level "Timer" is a function, the class stays
    // the type of timer objects.
    Host().DoString("timerKind = type(Timer)");
    EXPECT_EQ(GlobalText("timerKind"), "function");
}

// The queue the application hands the host runs the same registrations: every group's globals
// exist afterwards, and the later "Timer" has replaced the class's global.
TEST_F(ScriptBindingsTest, TheQueueRunsEveryGroupsRegistrations) {
    CDeferredCallQueue queue;
    QueueScriptBindings(queue);
    queue.RunAll();
    const std::set<std::string> after = Globals();
    for (const ExpectedGroup& group : RegistrationOrder())
        for (const std::string& global : group.globals) EXPECT_EQ(after.count(global), 1u) << global;
    Host().DoString("timerKind = type(Timer)");
    EXPECT_EQ(GlobalText("timerKind"), "function");
}

}  // namespace
}  // namespace OstrinEngine
