// Key-frame effectors frame by frame: golden tables of the values each play mode gives at chosen
// times, key preparation, the delay and life-time window, the self-registering effector run by
// the entity manager, and the Lua side (callbacks fired once and in order, ownership, track
// numbers checked). Run under the sanitized build too: ownership faults show there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/gfx/Vector.h"
#include "scene/AssetFunctions.h"
#include "scene/EffectorAutoRegister.h"
#include "scene/EntityManager.h"
#include "scene/RenderedEntity.h"

namespace OstrinEngine {
namespace {

// Each test gets a new manager, a rendered target and an extended animation effector already
// attached to that target; the tests drive the effector by hand with Update, except where the
// manager runs it.
class EffectorTest : public testing::ScriptTest {
protected:
    // The base setup runs first, so the script host and the pack with the game manager's first
    // script exist before the manager and the entities are made.
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        manager = std::make_unique<CEntityManager>();
        target = CreateRenderedEntity();
        effector = new CAnimationEffectorEx();
        effector->AttachTo(target);
    }
    // The manager is released before the base class tears down its own state, in the reverse of
    // the SetUp order.
    void TearDown() override {
        manager.reset();
        ScriptTest::TearDown();
    }
    // x keys (0, 0), (1, 10), (2, 30).
    void ThreeKeys() {
        effector->SetKey(CAnimationEffector::kTrackX, 1.0f, 10.0f);
        effector->SetKey(CAnimationEffector::kTrackX, 2.0f, 30.0f);
        // The key at 0 is set last, so the golden tables also depend on Play sorting the keys by
        // time.
        effector->SetKey(CAnimationEffector::kTrackX, 0.0f, 0.0f);
    }

    std::unique_ptr<CEntityManager> manager;
    // Raw pointers: the fixture itself never deletes the target or the effector.
    CRenderedEntity* target = nullptr;
    CAnimationEffectorEx* effector = nullptr;
};

// Forward smooth, traced: Play gives 0, then t = 0.5 lies halfway from 0 to 10 (5), t = 1 gives
// 10, t = 1.5 gives 20, t = 2 gives 30, and t = 2.5 stays at 30 and fires the finish callback
// once. The step rows hold the previous key's value until the next key is reached.
TEST_F(EffectorTest, EachPlayModeGivesItsValuesFrameByFrame) {
    struct Case {
        const char* what;
        int mode;
        bool smooth;
        std::vector<float> x;  // after Play, then after each frame of 0.5 s
        // How many times the finish callback ran over all the frames of the row.
        int finishes;
        bool pausedAtEnd;
        int modeAtEnd;
    } cases[] = {
        {"forward", 2, true, {0, 5, 10, 20, 30, 30}, 1, true, 2},
        {"backward", 1, true, {30, 20, 10, 5, 0, 0}, 1, true, 1},
        {"loop", 4, true, {0, 5, 10, 20, 30, 0, 5, 10}, 0, false, 4},
        {"ping-pong", 8, true, {0, 5, 10, 20, 30, 30, 20, 10, 5, 0, 0, 5}, 0, false, 8},
        {"ping-pong with loop", 12, true, {0, 5, 10, 20, 30, 30, 20}, 0, false, 9},
        {"forward, step", 2, false, {0, 0, 10, 10, 30, 30}, 1, true, 2},
        {"backward, step", 1, false, {30, 30, 10, 10, 0, 0}, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One effector serves every case, so its keys are erased and rebuilt each time.
        effector->EraseAllKeys();
        ThreeKeys();
        effector->SetSmoothMode(CAnimationEffector::kTrackX, c.smooth);
        effector->SetMode(c.mode);
        int finishes = 0;
        // A new callback is installed for each case, since the check below shows that a finish
        // callback is not called a second time after it has run.
        effector->SetOnFinishCallback([&finishes] { ++finishes; });
        effector->Play();
        // The first value is read right after Play, before any Update, so Play already applies the
        // value at the start of the run (30 for backward).
        std::vector<float> seen{target->GetX()};
        for (size_t i = 1; i < c.x.size(); ++i) {
            effector->Update(0.5f);
            seen.push_back(target->GetX());
        }
        EXPECT_EQ(seen, c.x);
        EXPECT_EQ(finishes, c.finishes);
        EXPECT_EQ(effector->IsPaused(), c.pausedAtEnd);
        EXPECT_EQ(effector->GetMode(), c.modeAtEnd);
        // Played again to the end without a new callback: nothing more is called.
        if (c.finishes) {
            // Six frames of 0.5 s give 3 s, which is well past the 2 s end of the keys.
            effector->Play();
            for (int i = 0; i < 6; ++i) effector->Update(0.5f);
            EXPECT_EQ(finishes, 1);
        }
    }
}

TEST_F(EffectorTest, KeysArePreparedForPlaying) {
    using E = CAnimationEffector;
    // Copies a track's keys into plain pairs so whole tracks can be compared at once.
    auto keys = [&](int track) {
        std::vector<std::pair<float, float>> out;
        for (const E::Key& k : effector->GetKeys(track)) out.emplace_back(k.time, k.value);
        return out;
    };
    // Out of order, one time set twice, a key before 0 that leaves its value at 0.
    effector->SetKey(E::kTrackX, 2.0f, 20.0f);
    effector->SetKey(E::kTrackX, 1.0f, 10.0f);
    effector->SetKey(E::kTrackX, 2.0f, 25.0f);
    effector->SetKey(E::kTrackY, -1.0f, 0.0f);
    effector->SetKey(E::kTrackY, 1.0f, 10.0f);
    effector->SetKey(E::kTrackAngle, -2.0f, 1.0f);
    effector->SetKey(E::kTrackAngle, -1.0f, 2.0f);
    effector->SetKey(E::kTrackOpacity, -1.0f, 0.0f);
    effector->SetKey(E::kTrackOpacity, 0.0f, 0.5f);
    effector->SetKey(E::kTrackOpacity, 3.0f, 1.0f);
    // The duration is set before the key at 4, so the check shows that a later key inside it does
    // not shorten it.
    effector->SetAnimationTime(5.0f);
    effector->SetKey(E::kTrackScale, 4.0f, 2.0f);
    EXPECT_EQ(effector->GetAnimationTime(), 5.0f) << "SetKey never lowers the duration";
    // Play does the preparation: the keys are sorted, and of two keys with the same time the later
    // one wins (x at 2 becomes 25).
    effector->Play();
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(keys(E::kTrackX), (P{{1, 10}, {2, 25}}));
    EXPECT_EQ(keys(E::kTrackY), (P{{0, 5}, {1, 10}}));
    EXPECT_EQ(keys(E::kTrackAngle), (P{{-2, 1}, {-1, 2}})) << "only negative keys: nothing is cut";
    EXPECT_EQ(keys(E::kTrackOpacity), (P{{0, 0.5f}, {3, 1}}));
    // Y's keys (-1, 0) and (1, 10) are cut at 0, and the new first key takes the value halfway
    // between them: 5.
    EXPECT_EQ(target->GetY(), 5.0f);
    EXPECT_EQ(target->GetScaleX(), 2.0f);
    EXPECT_EQ(target->GetScaleY(), 2.0f);
}

// Opacity keys of 1.5 and -0.2 come out as 1 and 0, so that property is clamped. X has keys 0,
// 100, 200 and 300 at one-second steps.
TEST_F(EffectorTest, TracksSetTheirPropertiesAndAFrameCrossesOneKeyOnly) {
    using E = CAnimationEffector;
    effector->SetKey(E::kTrackOpacity, 0.0f, 1.5f);
    effector->SetKey(E::kTrackOpacity, 1.0f, -0.2f);
    effector->SetKey(E::kTrackScaleX, 0.0f, 3.0f);
    effector->SetKey(E::kTrackScaleY, 0.0f, 4.0f);
    effector->SetKey(E::kTrackAngle, 0.0f, 0.5f);
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) effector->SetKey(E::kTrackX, t, t * 100.0f);
    effector->Play();
    EXPECT_EQ(target->GetOpacity(), 1.0f);
    EXPECT_EQ(target->GetScaleX(), 3.0f);
    EXPECT_EQ(target->GetScaleY(), 4.0f);
    EXPECT_EQ(target->GetAngle(), 0.5f);
    effector->Update(2.5f);  // over the keys at 1 and 2: one step
    EXPECT_EQ(effector->GetKeyIndex(E::kTrackX), 1);
    EXPECT_EQ(target->GetX(), 100.0f) << "the value of the key reached";
    EXPECT_EQ(target->GetOpacity(), 0.0f);
    // A zero-length frame still moves on to the next key already passed, from index 1 to 2, and x
    // becomes 200.
    effector->Update(0.0f);
    EXPECT_EQ(effector->GetKeyIndex(E::kTrackX), 2);
    EXPECT_EQ(target->GetX(), 200.0f);

    // Screen keys on a target whose parent is moved and scaled.
    CRenderedEntity* parent = CreateRenderedEntity();
    parent->SetXY(100.0f, 50.0f);
    parent->SetScale(2.0f);
    target->AttachTo(parent);
    effector->EraseAllKeys();
    // In screen mode the keys are given in screen units: (140 - 100) / 2 = 20 and (70 - 50) / 2 =
    // 10 in the parent's frame.
    effector->SetKeysMode(CAnimationEffector::kKeysScreen);
    effector->SetKey(E::kTrackX, 0.0f, 140.0f);
    effector->SetKey(E::kTrackY, 0.0f, 70.0f);
    effector->Play();
    EXPECT_EQ(target->GetX(), 20.0f);
    EXPECT_EQ(target->GetY(), 10.0f);
}

TEST_F(EffectorTest, NoTargetNoKeysAndTheEndAtTheDuration) {
    // This effector is never attached, so it has no target to play on.
    auto* loose = new CAnimationEffectorEx();
    loose->SetKey(1, 1.0f, 5.0f);
    loose->Play();
    EXPECT_TRUE(loose->IsPaused()) << "Play without a target does nothing";
    loose->Update(0.5f);
    EXPECT_EQ(loose->GetCurrentTime(), 0.0f);

    // No keys, duration 0: the first positive step ends it.
    int finishes = 0;
    effector->SetOnFinishCallback([&finishes] { ++finishes; });
    effector->Play();
    // With no keys the duration is 0; a frame that reaches exactly 0 does not end the run, and
    // only the 0.01 s step past it does.
    effector->Update(0.0f);
    EXPECT_EQ(finishes, 0) << "at the duration exactly it still runs";
    effector->Update(0.01f);
    EXPECT_EQ(finishes, 1);
}

TEST_F(EffectorTest, DelayAndLifeTimeWindow) {
    ThreeKeys();
    // PlayAt delays the start by 0.5 s; the target already shows the key at 0.
    effector->PlayAt(0.5f);
    EXPECT_EQ(target->GetX(), 0.0f);
    effector->Update(0.2f);
    EXPECT_FLOAT_EQ(effector->GetDelay(), 0.3f);
    effector->Update(0.2f);
    EXPECT_NEAR(effector->GetDelay(), 0.1f, 1e-6);
    EXPECT_EQ(effector->GetCurrentTime(), 0.0f);
    effector->Update(0.2f);
    EXPECT_FALSE(effector->IsDelayActive());
    EXPECT_FLOAT_EQ(effector->GetCurrentTime(), 0.2f) << "the frame that ends the delay runs with its whole dt";

    // With the clock from 0, the steps below land at 0, 1, 1.5, 2 and 2.25, so both ends of the
    // window 1..2 show the target.
    effector->SetLifeTime(1.0f, 2.0f);
    effector->SetAnimationTime(3.0f);
    struct Step {
        float dt;
        bool visible;
    } steps[] = {{0.0f, false}, {1.0f, true}, {0.5f, true}, {0.5f, true}, {0.25f, false}};
    effector->Play();
    for (const Step& s : steps) {
        effector->Update(s.dt);
        EXPECT_EQ(target->IsVisible(), s.visible) << "at " << effector->GetCurrentTime();
    }
    effector->SetToStart();
    EXPECT_FALSE(target->IsVisible());
    effector->SetToFinish();
    EXPECT_FALSE(target->IsVisible()) << "finish at 3 lies outside 1..2";
}

// Track 1 drives x here, at 10 units a second (0 at 0 s, 100 at 10 s). A 0.5 s frame at speed 1
// gives 5, at speed 2 gives 10, and at speed 0 gives 0.
TEST_F(EffectorTest, TheSelfRegisteringEffectorRunsInTheManagerAtItsSpeed) {
    struct Case {
        float speed;
        float x;
    } cases[] = {{1.0f, 5.0f}, {2.0f, 10.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        auto* e = new CAutoRegisterAnimationEffector();
        e->SetName("fx");
        target->SetName("target");
        e->AttachTo(target);
        e->SetKey(1, 0.0f, 0.0f);
        e->SetKey(1, 10.0f, 100.0f);
        e->SetSpeed(c.speed);
        e->Play();
        // The zero frame makes the effector join the manager, so the 0.5 s frame is the one that
        // moves the target.
        manager->Update(0.0f);  // joins the manager
        manager->Update(0.5f);
        EXPECT_EQ(target->GetX(), c.x) << "speed " << c.speed;
        e->Destroy();
        // Lets the manager remove the destroyed effector before the next case attaches a new one
        // to the same target.
        manager->Update(0.0f);
    }
    // By name: a root entity that the manager knows.
    auto* named = CreateRenderedEntity();
    named->SetName("hero");
    // The entity can be found by name only after the manager has taken it in on the next Update.
    CEntityManager::EnqueueAdopted(named);
    manager->Update(0.0f);
    auto* e = new CAutoRegisterAnimationEffector();
    e->AttachTo(std::string("hero"));
    EXPECT_EQ(e->GetParent(), named);
    // An unknown name leaves the old parent in place and logs exactly one warning.
    e->AttachTo(std::string("nobody"));
    EXPECT_EQ(e->GetParent(), named);
    const auto warnings = LogEntries("Warning");
    ASSERT_EQ(warnings.size(), 1u) << LogText();
    EXPECT_EQ(warnings[0].rfind("Attaching to a NULL object, namenobody", 0), 0u) << warnings[0];
}

TEST_F(EffectorTest, SplineKeysFollowTheCurve) {
    // The values match a cubic Bézier running from the first point to the third, with the second
    // and fourth points as controls; 4 steps spread over 1 to 3 s give 5 keys. At the middle, x =
    // 0.375·30 + 0.125·30 = 15 and y = 0.375·30 + 0.375·30 = 22.5.
    MakePositionKeysBySpline(effector, {0, 0}, {0, 30}, {30, 0}, {30, 30}, 4, 2.0f, 1.0f);
    const auto& xs = effector->GetKeys(1);
    const auto& ys = effector->GetKeys(2);
    ASSERT_EQ(xs.size(), 5u);
    ASSERT_EQ(ys.size(), 5u);
    const float times[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    const float x[] = {0.0f, 4.6875f, 15.0f, 25.3125f, 30.0f};
    const float y[] = {0.0f, 16.875f, 22.5f, 16.875f, 0.0f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(xs[i].time, times[i], 1e-5) << i;
        EXPECT_NEAR(xs[i].value, x[i], 1e-4) << i;
        EXPECT_NEAR(ys[i].value, y[i], 1e-4) << i;
    }
    effector->EraseAllKeys();
    // With zero steps a single key is made, holding the start point's x.
    MakePositionKeysBySpline(effector, {7, 8}, {0, 0}, {0, 0}, {0, 0}, 0, 1.0f, 0.0f);
    ASSERT_EQ(effector->GetKeys(1).size(), 1u);
    EXPECT_EQ(effector->GetKeys(1)[0].value, 7.0f);
    // A null effector is passed only to show that the call returns.
    MakePositionKeysBySpline(nullptr, {}, {}, {}, {}, 4, 1.0f, 0.0f);
}

TEST_F(EffectorTest, ScriptCallbacksFireOnceInOrderAndTheManagerOwnsEveryEffector) {
    Host().DoString(R"(
        calls = {}
        local listener = {}
        function listener:Finished(what) table.insert(calls, "finished " .. tostring(what)) end
        function listener:Gone() table.insert(calls, "gone") end
        function listener:Broken() error("callback failure") end
        target = CreateRenderedEntity()
        target:SetName("target")
        fx = CreateAnimationEffector()
        fx:AttachTo(target)
        fx:SetKey(1, 0, 0)
        fx:SetKey(1, 1, 10)
        fx:SetKey(9, 1, 10)                   -- no such track: refused
        fx:SetSmoothMode(0, false)
        assert(fx:IsSmoothMode(1) and not fx:IsSmoothMode(8))
        fx:SetDestroysOnEnd(true)
        fx:SetOnFinishCallback("Finished", listener, "first")
        fx:SetOnDestroyCallback("Gone", listener)
        fx:Play()
        -- Built by its constructor: the Lua object holds a handle, the manager owns it.
        local loose = AutoRegAnimationEffector()
        loose:AttachTo(target)
        loose:SetOnFinishCallback("Broken", listener)
        loose:Play()
        plain = AnimationEffector()
        plain:AttachTo(target)
        plain:Play()
        loose = nil
        collectgarbage("collect")
    )");
    // The three refused track numbers are 9 in SetKey, 0 in SetSmoothMode and 8 in IsSmoothMode;
    // each one logs a warning, not an error.
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
    const auto warnings = LogEntries("Warning");
    ASSERT_EQ(warnings.size(), 3u) << LogText();
    for (const std::string& w : warnings) EXPECT_NE(w.find("tracks are 1 to 7"), std::string::npos) << w;
    // Four frames of 0.5 s take fx past its 1 s end. Lines naming failed Lua calls are captured
    // only while these frames run.
    const auto named = FailedCallsNamed([&] {
        for (int i = 0; i < 4; ++i) manager->Update(0.5f);
    });
    Host().DoString(R"(
        assert(fx:GetAnimationTime() == 1)
        result = table.concat(calls, ", ")
        collectgarbage("collect")
    )");
    EXPECT_EQ(GlobalText("result"), "gone, finished first");
    EXPECT_EQ(LogEntries("Error").size(), 1u) << "the failing callback is reported once";
    ASSERT_EQ(named.size(), 1u) << "and named once, on standard error";
    EXPECT_EQ(named[0].rfind("Lua call failed: finish callback 'Broken' of an effector (registered at ", 0), 0u)
        << named[0];
    // The effector destroyed at its end is deleted on this Update, not at Destroy.
    manager->Update(0.0f);  // deletes the destroyed effector
    Host().DoString(R"(
        dead = pcall(fx.GetAnimationTime, fx) and "alive" or "refused"
        plain:Destroy()
    )");
    EXPECT_EQ(GlobalText("dead"), "refused") << "the manager deleted the effector it owned";
    manager->Update(0.0f);
    // Only the self-registering effector is left under the target: fx and plain have both been
    // deleted by the manager.
    const CEntity* scriptTarget = luabind::object_cast<CEntity*>(Global("target"));
    ASSERT_NE(scriptTarget, nullptr);
    ASSERT_EQ(scriptTarget->GetChildren().size(), 1u) << "the deleted effectors left their target";
    EXPECT_NE(dynamic_cast<const CAutoRegisterAnimationEffector*>(scriptTarget->GetChildren()[0]), nullptr)
        << "the one that Lua let go of lives on in the manager";
}

}  // namespace
}  // namespace OstrinEngine
