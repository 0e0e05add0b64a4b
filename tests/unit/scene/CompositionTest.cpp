// Composition sequences frame by frame through the entity manager: a timed tree of elements
// played as one animation with its end action, opacity passed down, rewinding and playing from a
// time, sequences destroyed while they play, and the ownership rules (no cycles, one sequence
// per element, removed elements gone). Run under the sanitized build too.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "scene/CompositionSequence.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/EntityManager.h"
#include "util/RenderContext.h"

namespace OstrinEngine {
namespace {

// Each test starts from an unplayed sequence "seq" that holds "arm" and "hand". The hand is named
// to hang below the arm, the sequence lasts 2 s, and its end action counts ends in the Lua global
// ends.
class CompositionTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        BuildPack({{"Data/Scripts/InitGame.lua", "-- the game manager's first script"}});
        manager = std::make_unique<CEntityManager>();
        // The render context is installed for the whole test and cleared in TearDown, after the
        // manager and its entities are gone.
        SetRenderContext(&context);
        root = CreateRenderedEntity();
        sequence = CreateCompositionSequence();
        sequence->SetName("seq");
        arm = Element("arm");
        hand = Element("hand");
        // The arm's scale runs from 1 to 3 over 2 s. Because the hand hangs below it, the hand's
        // screen scale follows: 1 + t.
        arm->GetEffector()->SetKey(CAnimationEffector::kTrackScale, 0.0f, 1.0f);
        arm->GetEffector()->SetKey(CAnimationEffector::kTrackScale, 2.0f, 3.0f);
        // The hand's x runs from 0 to 20 over 2 s, which is 10 px per second.
        hand->GetEffector()->SetKey(CAnimationEffector::kTrackX, 0.0f, 0.0f);
        hand->GetEffector()->SetKey(CAnimationEffector::kTrackX, 2.0f, 20.0f);
        EXPECT_TRUE(sequence->AddElement(arm));
        EXPECT_TRUE(sequence->AddElement(hand));
        // Only names are recorded here; the link is made when the sequence plays, as the first
        // test checks.
        sequence->RegisterParentInfo("hand", "arm");
        sequence->SetDuration(2.0f);
        Host().DoString("ends = 0 function OnSequenceEnd() ends = ends + 1 end");
        sequence->SetEndAction("OnSequenceEnd");
    }
    void TearDown() override {
        manager.reset();
        SetRenderContext(nullptr);
        ScriptTest::TearDown();
    }
    static CCompositionElement* Element(const std::string& name) {
        // Made with no animation, so the element has no picture; the opacity tests see
        // kRenderNoAnimation for it.
        auto* element = new CCompositionElement(nullptr);
        element->SetName(name);
        return element;
    }
    // Attached to an entity: queued, and updated by the manager from the next update on.
    void StartInManager() {
        sequence->AttachTo(root);
        sequence->Play();
        // A zero-time update moves the queued sequence into the manager without advancing
        // anything.
        manager->Update(0.0f);
    }
    // Update, then the next frame number, then render, in that order. The transform stamps
    // compared in the nesting test are frame numbers taken from the context. The default step is
    // 0.5 s.
    void Frame(float dt = 0.5f) {
        manager->Update(dt);
        context.NextFrame();
        manager->Render();
    }

    CRenderContext context;
    std::unique_ptr<CEntityManager> manager;
    CRenderedEntity* root = nullptr;
    CCompositionSequence* sequence = nullptr;
    CCompositionElement* arm = nullptr;
    CCompositionElement* hand = nullptr;
};

TEST_F(CompositionTest, ATimedTreePlaysAsOneAnimationAndRunsItsEndActionOnce) {
    StartInManager();
    EXPECT_TRUE(sequence->IsRegistered());
    EXPECT_EQ(hand->GetParentElement(), arm) << "linked by name at Play";
    EXPECT_EQ(hand->GetEffector()->GetAnimationTime(), 2.0f);
    // Handles watch whether an entity still lives without keeping it alive.
    CEntityHandle<CCompositionElement> armHandle(arm), handHandle(hand);
    CEntityHandle<CAnimationEffectorEx> effectorHandle(hand->GetEffector());
    struct Step {
        float time, handX, handScrScale;
    } steps[] = {{0.5f, 5, 1.5f}, {1.0f, 10, 2}, {1.5f, 15, 2.5f}, {2.0f, 20, 3}};
    for (const Step& s : steps) {
        Frame();
        EXPECT_EQ(sequence->GetCurrentTime(), s.time);
        EXPECT_EQ(hand->GetX(), s.handX) << s.time;
        EXPECT_EQ(hand->GetScrScaleX(), s.handScrScale) << "the hand hangs below the arm, at " << s.time;
        EXPECT_EQ(GlobalNumber("ends"), 0);
    }
    // This frame takes the time to 2.5 s, past the 2 s duration.
    Frame();  // 2.5 s: the end
    EXPECT_FALSE(sequence->IsAlive()) << "destroyed at its end by default";
    EXPECT_EQ(GlobalNumber("ends"), 1);
    EXPECT_EQ(hand->GetX(), 20.0f) << "the elements are not updated in the frame of the end";
    // One more frame: the end action does not run again, and the destroyed entities are deleted by
    // now.
    Frame();
    EXPECT_EQ(GlobalNumber("ends"), 1);
    EXPECT_FALSE(armHandle) << "the elements went with their sequence";
    EXPECT_FALSE(handHandle);
    EXPECT_FALSE(effectorHandle);
}

TEST_F(CompositionTest, EndingCyclicStoppedAndWithoutDuration) {
    sequence->SetCyclic(true);
    StartInManager();
    // Five frames of 0.5 s make 2.5 s; a cyclic sequence then stands at 0 again.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(sequence->GetCurrentTime(), 0.0f) << "started over";
    EXPECT_EQ(hand->GetX(), 0.0f);
    Frame();
    // The sixth frame leaves the sequence at 0.5 s.
    EXPECT_EQ(hand->GetX(), 5.0f);
    EXPECT_EQ(GlobalNumber("ends"), 0) << "a cyclic sequence runs no end action";

    sequence->SetCyclic(false);
    sequence->SetDestroysOnEnd(false);
    Host().DoString(R"(
        listener = { calls = "" }
        function listener:Done() self.calls = self.calls .. "Done;" end
        function listener:Other() self.calls = self.calls .. "Other;" end
    )");
    // The listener object is registered with "Done". The next call gives a new name without an
    // object, and the listener is kept, so "Other" is called on it and "Done" never runs.
    sequence->SetEndAction("Done", Global("listener"));
    sequence->SetEndAction("Other");  // the object stays
    // From 0.5 s, the fourth of these frames reaches the end. Because it no longer destroys
    // itself, the sequence is left paused.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(sequence->IsAlive());
    EXPECT_TRUE(sequence->IsPaused()) << "stopped, not destroyed";
    Host().DoString("calls = listener.calls");
    EXPECT_EQ(GlobalText("calls"), "Other;");
    EXPECT_EQ(GlobalNumber("ends"), 0);

    // Without a duration the time stands still and nothing ends, while the elements play.
    auto* endless = CreateCompositionSequence();
    auto* part = Element("part");
    part->GetEffector()->SetKey(CAnimationEffector::kTrackX, 0.0f, 0.0f);
    // The keys run from 0 to 100 over 10 s. Eight frames of 0.5 s are 4 s, so x is 40.
    part->GetEffector()->SetKey(CAnimationEffector::kTrackX, 10.0f, 100.0f);
    endless->AddElement(part);
    endless->SetEndAction("OnSequenceEnd");
    endless->AttachTo(root);
    endless->Play();
    manager->Update(0.0f);
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(endless->GetCurrentTime(), 0.0f);
    EXPECT_EQ(part->GetX(), 40.0f);
    EXPECT_EQ(GlobalNumber("ends"), 0);
}

TEST_F(CompositionTest, RewindPlayFromPauseResumeDelayAndSpeed) {
    StartInManager();
    // Jumps to 1.0 s at once (hand x 10) and is set to stop at 1.5 s.
    sequence->PlayFrom(1.0f, 1.5f);
    EXPECT_EQ(hand->GetX(), 10.0f);
    EXPECT_EQ(sequence->GetCurrentTime(), 1.0f);
    Frame();
    EXPECT_TRUE(sequence->IsSequencePaused()) << "paused on reaching the stop time";
    EXPECT_EQ(hand->GetX(), 15.0f) << "the elements still move in that frame";
    Frame();
    EXPECT_EQ(hand->GetX(), 15.0f);
    EXPECT_EQ(sequence->GetCurrentTime(), 1.5f);
    // Resumes from 1.5 s; one frame reaches 2.0 s and x 20.
    sequence->Resume();
    Frame();
    EXPECT_EQ(hand->GetX(), 20.0f);
    sequence->Resume();  // not paused: starts over
    EXPECT_EQ(hand->GetX(), 0.0f);
    EXPECT_EQ(sequence->GetCurrentTime(), 0.0f);
    // Rewind(true) goes to the end: hand x 20, arm scale 3, time 2. Rewind(false) below goes back
    // to the start.
    sequence->Rewind(true);
    EXPECT_EQ(hand->GetX(), 20.0f);
    EXPECT_EQ(arm->GetScaleX(), 3.0f);
    EXPECT_EQ(sequence->GetCurrentTime(), 2.0f);
    sequence->Rewind(false);
    EXPECT_EQ(hand->GetX(), 0.0f);

    sequence->GetEffector()->SetAnimationTime(10.0f);
    // The delay is 0.5 s, and the next two frames use only 0.25 + 0.125 = 0.375 s of it.
    sequence->PlayWithDelay(0.5f);
    Frame(0.25f);
    Frame(0.125f);
    EXPECT_EQ(hand->GetX(), 0.0f) << "nothing moves during the delay";
    EXPECT_EQ(sequence->GetCurrentTime(), 0.0f);
    // The delay ends during this frame, and the whole 0.5 s still counts: the hand moves to x 5,
    // and the sequence's effector stands at 0.5 s.
    Frame();  // the delay runs out: the frame goes on with its whole time
    EXPECT_EQ(hand->GetX(), 5.0f);
    EXPECT_EQ(sequence->GetEffector()->GetCurrentTime(), 0.5f);

    // At speed 2 a 0.5 s frame moves the sequence from 0.5 s to 1.5 s (hand x 15), while its
    // effector goes only from 0.5 s to 1.0 s.
    sequence->SetSpeed(2.0f);
    Frame();
    EXPECT_EQ(hand->GetX(), 15.0f) << "twice as fast";
    EXPECT_EQ(sequence->GetCurrentTime(), 1.5f);
    EXPECT_EQ(sequence->GetEffector()->GetCurrentTime(), 1.0f) << "the sequence's own effector keeps real time";
}

TEST_F(CompositionTest, OpacityIsPassedDownToTheElements) {
    auto* hidden = Element("hidden");
    sequence->AddElement(hidden);
    // An invisible element must report kRenderNotOwnVisible rather than be drawn.
    hidden->SetVisible(false);
    StartInManager();
    // The factor passed down is 0.5 × 0.5 = 0.25.
    root->SetOpacity(0.5f);
    sequence->SetOpacity(0.5f);
    Frame();
    EXPECT_EQ(sequence->GetRenderStatus(), CCompositionElement::kRenderDrawn);
    EXPECT_EQ(arm->GetOpacityFactor(), 0.25f) << "the parent entity's opacity times the sequence's";
    EXPECT_EQ(hand->GetOpacityFactor(), 0.25f);
    // The arm has an opacity factor but no animation, so it reports kRenderNoAnimation.
    EXPECT_EQ(arm->GetRenderStatus(), CCompositionElement::kRenderNoAnimation);
    EXPECT_EQ(hidden->GetRenderStatus(), CCompositionElement::kRenderNotOwnVisible);

    sequence->SetPropagateOpacity(false);
    // Set by hand after propagation is switched off; the next frame must leave it as it is.
    arm->SetOpacityFactor(0.7f);
    Frame();
    EXPECT_EQ(arm->GetOpacityFactor(), 0.7f) << "not passed down when switched off";

    sequence->SetPropagateOpacity(true);
    // At 0.01 the sequence counts as transparent and passes nothing on. The arm's status was set
    // to kRenderNone just before, so any draw would change it.
    sequence->SetOpacity(0.01f);
    arm->SetRenderStatus(CCompositionElement::kRenderNone);
    Frame();
    EXPECT_EQ(sequence->GetRenderStatus(), CCompositionElement::kRenderTransparent);
    EXPECT_EQ(arm->GetRenderStatus(), CCompositionElement::kRenderNone) << "nothing drawn";

    // An element's own opacity times its factor below 0.01 is not drawn either.
    sequence->SetOpacity(1.0f);
    // 0.005 × a factor of 1 is under the 0.01 limit.
    hand->SetOpacity(0.005f);
    sequence->SetBlendColor(0xFF112233);
    Frame();
    EXPECT_EQ(hand->GetRenderStatus(), CCompositionElement::kRenderNoAnimation);
    EXPECT_EQ(arm->GetBlendColor(), 0xFF112233u) << "the sequence's blend colour is passed on";
}

TEST_F(CompositionTest, ASequenceDestroyedWhileItPlays) {
    StartInManager();
    // From inside the elements' pass: the hand's effector ends and destroys the sequence.
    auto* late = Element("late");
    sequence->AddElement(late);
    // 0.4 s is less than one 0.5 s frame, so the hand's finish callback destroys the sequence in
    // the middle of the first frame's pass over the elements.
    hand->GetEffector()->SetAnimationTime(0.4f);
    hand->GetEffector()->SetOnFinishCallback([this] { sequence->Destroy(); });
    CEntityHandle<CCompositionElement> lateHandle(late);
    Frame();
    EXPECT_FALSE(sequence->IsAlive());
    // "late" comes after the hand in the list, yet it goes with the sequence in that same pass.
    EXPECT_FALSE(late->IsAlive());
    Frame();
    // Deleted by the next frame. A destroyed sequence never runs its end action.
    EXPECT_FALSE(lateHandle);
    EXPECT_EQ(GlobalNumber("ends"), 0);

    // From a script that holds the sequence and an element, twice, and then uses both.
    Host().DoString(R"(
        seq = CreateCompositionSequence()
        inner = CreateCompositionSequence()
        inner:SetName("inner")
        assert(seq:AddElement(inner) == nil)
        seq:AttachTo(CreateRenderedEntity())
        seq:SetDuration(5)
        seq:Play()
    )");
    Frame();
    // A second Destroy on an already destroyed sequence must raise no error, as the error log
    // checked below shows.
    Host().DoString("seq:Destroy() seq:Destroy()");
    Frame();
    Host().DoString(R"(
        local refused = 0
        for _, use in ipairs({ function() seq:Play() end, function() inner:SetName("again") end,
                               function() return seq:GetElementByName("inner") end }) do
            local ok, message = pcall(use)
            if not ok and message:find("the object was destroyed") then refused = refused + 1 end
        end
        afterwards = refused .. " refused"
    )");
    // All three uses are refused with the destroyed-object message: Play on the sequence, SetName
    // on its inner sequence, and the name lookup.
    EXPECT_EQ(GlobalText("afterwards"), "3 refused") << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

TEST_F(CompositionTest, ElementsBelongToOneSequenceOnceAndParentLinksStayAcyclic) {
    EXPECT_FALSE(sequence->AddElement(arm)) << "added twice";
    auto* other = CreateCompositionSequence();
    EXPECT_FALSE(other->AddElement(arm)) << "already in another sequence";
    EXPECT_FALSE(sequence->AddElement(sequence)) << "into itself";
    // Allowed: "other" holds neither "seq" nor any element of it.
    EXPECT_TRUE(sequence->AddElement(other));
    EXPECT_FALSE(other->AddElement(sequence)) << "into a sequence it holds";
    auto* attached = CreateCompositionSequence();
    attached->AttachTo(root);
    EXPECT_FALSE(sequence->AddElement(attached)) << "the manager updates it already";
    // Attaching a sequence that is held as an element does not queue it, so the manager will not
    // update it twice.
    other->AttachTo(root);
    EXPECT_FALSE(other->IsRegistered()) << "held as an element, so never queued";

    // Parent links: never above itself, directly or through others.
    sequence->ResolveParentInfo();
    EXPECT_EQ(hand->GetParentElement(), arm);
    // Each refused link would put an element above itself: directly, or through the hand, or
    // through the finger and then the hand.
    EXPECT_FALSE(arm->SetParentElement(hand));
    EXPECT_FALSE(arm->SetParentElement(arm));
    auto* finger = Element("finger");
    sequence->AddElement(finger);
    EXPECT_TRUE(finger->SetParentElement(hand));
    EXPECT_FALSE(arm->SetParentElement(finger));
    EXPECT_EQ(arm->GetParentElement(), nullptr);

    // Removing the arm unhooks the hand and destroys the arm.
    CEntityHandle<CCompositionElement> armHandle(arm);
    // The arm is destroyed and the hand loses its parent, but the finger's link to the hand stays.
    sequence->RemoveElement(arm);
    EXPECT_EQ(hand->GetParentElement(), nullptr);
    EXPECT_EQ(sequence->GetElementByName("arm"), nullptr);
    EXPECT_EQ(finger->GetParentElement(), hand);
    // The update deletes the arm. The hand, other and finger are left, 3 in all.
    manager->Update(0.0f);
    EXPECT_FALSE(armHandle);
    EXPECT_EQ(sequence->GetElementCount(), 3u);
    context.NextFrame();
    // A render and an update after the removal, which must log no error.
    sequence->Render();
    sequence->Update(0.1f);
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

TEST_F(CompositionTest, ElementsRemovedInAnyOrderLeaveTheOthersInTheirOrder) {
    std::vector<CCompositionElement*> made;
    std::vector<CEntityHandle<CCompositionElement>> handles;
    for (int i = 0; i < 10; ++i) {
        made.push_back(Element("e" + std::to_string(i)));
        handles.emplace_back(made.back());
        ASSERT_TRUE(sequence->AddElement(made.back()));
    }
    // e6 hangs below e5, so removing e5 must unhook it.
    ASSERT_TRUE(made[6]->SetParentElement(made[5]));
    const auto names = [&] {
        std::vector<std::string> listed;
        for (size_t i = 0; i < sequence->GetElementCount(); ++i) listed.push_back(sequence->GetElement(i)->GetName());
        return listed;
    };
    // Removed out of order; the rest keep their relative order as the list closes up.
    for (int i : {9, 0, 4, 5, 2, 7}) sequence->RemoveElement(made[static_cast<size_t>(i)]);
    EXPECT_EQ(made[6]->GetParentElement(), nullptr) << "unhooked from the removed e5";
    EXPECT_EQ(names(), (std::vector<std::string>{"arm", "hand", "e1", "e3", "e6", "e8"}));
    // Found at its new place once the list closed up; removed twice, nothing more happens.
    sequence->RemoveElement(made[8]);
    // The second removal of e8 finds nothing and changes nothing.
    sequence->RemoveElement(made[8]);
    sequence->RemoveElement(made[1]);
    EXPECT_EQ(names(), (std::vector<std::string>{"arm", "hand", "e3", "e6"}));
    manager->Update(0.0f);
    // Only e3 and e6 survive the deletion; every other handle is empty.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<bool>(handles[static_cast<size_t>(i)]), i == 3 || i == 6) << i;
    context.NextFrame();
    sequence->Render();
    EXPECT_EQ(made[3]->GetRenderStatus(), CCompositionElement::kRenderNoAnimation);
    EXPECT_EQ(made[6]->GetRenderStatus(), CCompositionElement::kRenderNoAnimation);
}

TEST_F(CompositionTest, NoLoopThroughParentsAndParentElementsTogether) {
    // kAttach links entity to parent entity with AttachTo; kParentElement links element to element
    // with SetParentElement.
    enum Kind { kAttach, kParentElement };
    struct Link {
        Kind kind;
        const char* child;
        const char* parent;
    };
    struct Case {
        const char* name;
        std::vector<Link> before;  // all taken
        Link closing;              // refused
    };
    const Case cases[] = {
        {"attached to itself", {}, {kAttach, "alpha", "alpha"}},
        {"its own parent element", {}, {kParentElement, "alpha", "alpha"}},
        {"attached below its child element", {{kParentElement, "alpha", "bravo"}}, {kAttach, "bravo", "alpha"}},
        {"parent element below its child", {{kAttach, "bravo", "alpha"}}, {kParentElement, "alpha", "bravo"}},
        {"three steps, mixed",
         {{kParentElement, "alpha", "bravo"}, {kAttach, "bravo", "charlie"}},
         {kParentElement, "charlie", "alpha"}},
        {"three steps through a plain entity",
         {{kAttach, "alpha", "plain"}, {kAttach, "plain", "bravo"}},
         {kParentElement, "bravo", "alpha"}},
        {"through the parent element of an attached element",
         {{kAttach, "alpha", "plain"}, {kParentElement, "alpha", "bravo"}},
         {kAttach, "bravo", "alpha"}},
    };
    for (const Case& c : cases) {
        // Fresh entities for each case, destroyed at its end, so the cases do not share links.
        std::map<std::string, CEntity*> named;
        for (const char* name : {"alpha", "bravo", "charlie"}) named[name] = Element(name);
        named["plain"] = CreateRenderedEntity();
        named["plain"]->SetName("plain");
        const auto link = [&](const Link& l) {
            CEntity* child = named[l.child];
            CEntity* parent = named[l.parent];
            if (l.kind == kAttach) {
                child->AttachTo(parent);
                return child->GetParent() == parent;
            }
            // Only the names alpha, bravo and charlie appear in kParentElement links, so the cast
            // only meets composition elements.
            auto* element = static_cast<CCompositionElement*>(child);
            return element->SetParentElement(static_cast<CCompositionElement*>(parent));
        };
        for (const Link& l : c.before) ASSERT_TRUE(link(l)) << c.name;
        CEntity* closingChild = named[c.closing.child];
        // The state before the refused link, so the test can show it changed nothing, and the
        // warning count, so it can show exactly one warning was added.
        const CEntity* oldParent = closingChild->GetParent();
        const CEntity* oldParentElement = closingChild->GetParentElement();
        const size_t warnings = LogEntries("Warning").size();

        EXPECT_FALSE(link(c.closing)) << c.name;
        EXPECT_EQ(closingChild->GetParent(), oldParent) << c.name;
        EXPECT_EQ(closingChild->GetParentElement(), oldParentElement) << c.name;
        const std::vector<std::string> entries = LogEntries("Warning");
        ASSERT_EQ(entries.size(), warnings + 1) << c.name;
        // The warning quotes both names: each is looked for followed by a closing quote.
        EXPECT_NE(entries.back().find(std::string(c.closing.child) + "\""), std::string::npos) << entries.back();
        EXPECT_NE(entries.back().find(std::string(c.closing.parent) + "\""), std::string::npos) << entries.back();
        // Every walk up ends: the screen values and a frame's sort and drawing.
        for (const auto& entry : named) {
            // Anything left without a parent is hung under root, so the frame below reaches every
            // entity. GetScrZ walks up the parents and must end.
            if (!entry.second->GetParent()) entry.second->AttachTo(root);
            entry.second->GetScrZ();
        }
        Frame();
        for (const auto& entry : named) entry.second->Destroy();
        manager->Update(0.0f);
    }
}

TEST_F(CompositionTest, ScriptsDriveSequencesAndLoseRemovedElements) {
    // In the script, the second AddElement of b and b's link to itself are refused. The asserts
    // check the state that results: halfway between keys 0 and 10, Rewind(0.5) gives x 5, and
    // Rewind(true) gives x 10 at time 1.
    Host().DoString(R"(
        local seq = CreateCompositionSequence()
        local a = CreateCompositionSequence()
        local b = CreateCompositionSequence()
        a:SetName("a")
        b:SetName("b")
        seq:AddElement(a)
        seq:AddElement(b)
        seq:AddElement(b)                       -- refused
        seq:RegisterParentInfo("b", "a")
        seq:SetDuration(1)
        seq:SetSpeed(2)
        assert(seq:GetSpeed() == 2 and seq:GetDuration() == 1 and not seq:IsCyclic())
        seq:SetCyclic(false)
        assert(seq:IsDestroysOnEnd())
        local fx = b:GetEffector()
        fx:SetKey(1, 0, 0)
        fx:SetKey(1, 1, 10)
        b:Play()
        seq:Play()
        assert(b:GetParentElement():GetName() == "a")
        seq:Rewind(0.5)
        assert(math.abs(b:GetX() - 5) < 1e-4)
        seq:Rewind(true)
        assert(b:GetX() == 10 and seq:GetCurrentTime() == 1)
        b:SetParentElement(b)                   -- refused
        seq:RemoveElement(a)
        assert(b:GetParentElement() == nil)
        removed = a
        keptSeq = seq
        done = "yes"
    )");
    // done is set only after every assert passed, so "yes" shows that the whole script ran.
    EXPECT_EQ(GlobalText("done"), "yes") << LogText();
    // Deletes the removed a while the script still holds it in removed.
    manager->Update(0.0f);
    Host().DoString(R"(
        local ok, message = pcall(function() removed:SetName("x") end)  -- a dead handle: refused
        state = ok and "alive" or message
    )");
    EXPECT_NE(GlobalText("state").find(":SetName: the object was destroyed"), std::string::npos)
        << GlobalText("state");
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

// An element's animation reaches Lua as a handle to the element's own: usable while it lives,
// refused once the element that held it is gone.
TEST_F(CompositionTest, ALiveElementAnswersItsTexture) {
    Host().DoString(R"(
        local element = CreateCompositionElement("a.png")
        local texture = element:GetTexture()
        texture:SetFrame(0)
        answered = tostring(texture:GetFrames()) .. " " .. tostring(element:GetTexture() == texture)
        kept, keptElement = texture, element
    )");
    // The element's texture has one frame, and a second GetTexture compares equal to the first.
    EXPECT_EQ(GlobalText("answered"), "1 true") << LogText();
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
    // Destroyed from Lua, with two updates before the texture is used again.
    Host().DoString("keptElement:Destroy() keptElement = nil");
    manager->Update(0.0f);
    manager->Update(0.0f);
    // kept still refers to the texture, so the collection does not free it; the call must then be
    // refused with the destroyed-object message.
    Host().DoString(R"(
        collectgarbage("collect")
        local ok, message = pcall(function() return kept:GetFrames() end)
        state = ok and "alive" or message
    )");
    EXPECT_NE(GlobalText("state").find(":GetFrames: the object was destroyed"), std::string::npos)
        << GlobalText("state");
}

// A sequence that notes when its own part of the destruction ran, after everything that goes
// with it.
class NotingSequence : public CCompositionSequence {
public:
    explicit NotingSequence(std::vector<std::string>& notes) : notes_(notes) {}
    // The base part runs first, so the name is noted only after everything the base destroys has
    // already noted its own name.
    void OnDestroy() override {
        CCompositionSequence::OnDestroy();
        notes_.push_back(GetName());
    }

private:
    // A reference: the notes vector must outlive every NotingSequence that writes to it.
    std::vector<std::string>& notes_;
};

// Sequences held by sequences: each pass handles an inner sequence wholly, in its place among
// its holder's elements, before the holder's next element.
TEST_F(CompositionTest, NestedSequencesArePassedDepthFirstInElementOrder) {
    // Durations: top 4 s, a 2 s, a1 0.5 s, a2 0.5 s, b 0.5 s. Each sequence with a duration stays
    // after its end and appends its name to ended.
    Host().DoString(R"(
        ended = ""
        local Marker = {}
        Marker.__index = Marker
        function Marker:Done() ended = ended .. self.name .. ";" end
        local function Sequence(name, duration)
            local s = CreateCompositionSequence()
            s:SetName(name)
            if duration then
                s:SetDuration(duration)
                s:SetDestroysOnEnd(false)
                s:SetEndAction("Done", setmetatable({ name = name }, Marker))
            end
            return s
        end
        top = Sequence("top", 4)
        a, b = Sequence("a", 2), Sequence("b", 0.5)
        a1, a2 = Sequence("a1", 0.5), Sequence("a2", 0.5)
        top:AddElement(a)
        top:AddElement(b)
        a:AddElement(a1)
        a:AddElement(a2)
        for _, s in ipairs({ a1, a2, a, b, top }) do s:Play() end
        top:AttachTo(CreateRenderedEntity())
    )");
    manager->Update(0.0f);
    // One 1 s frame ends a1, a2 and b but not a or top. The order a1;a2;b shows that a's elements
    // are passed wholly before b.
    Frame(1.0f);
    EXPECT_EQ(GlobalText("ended"), "a1;a2;b;") << LogText();

    CCompositionSequence* top = nullptr;
    for (CEntity* entity : manager->GetRenderList())
        if (entity->GetName() == "top") top = dynamic_cast<CCompositionSequence*>(entity);
    ASSERT_NE(top, nullptr);
    auto* a = dynamic_cast<CCompositionSequence*>(top->GetElementByName("a"));
    ASSERT_NE(a, nullptr);
    // A faded inner sequence draws none of its elements; the holder goes on with the next one.
    for (CCompositionElement* e : {static_cast<CCompositionElement*>(top), static_cast<CCompositionElement*>(a),
                                   a->GetElement(0), a->GetElement(1), top->GetElement(1)})
        e->SetRenderStatus(CCompositionElement::kRenderNone);
    a->SetOpacity(0.0f);
    Frame(0.0f);
    EXPECT_EQ(top->GetRenderStatus(), CCompositionElement::kRenderDrawn);
    EXPECT_EQ(a->GetRenderStatus(), CCompositionElement::kRenderTransparent);
    EXPECT_EQ(a->GetElement(0)->GetRenderStatus(), CCompositionElement::kRenderNone);
    EXPECT_EQ(a->GetElement(1)->GetRenderStatus(), CCompositionElement::kRenderNone);
    EXPECT_EQ(top->GetElement(1)->GetRenderStatus(), CCompositionElement::kRenderDrawn);

    // Rewinding reaches every depth; each takes the time its holder's effector leaves it.
    Host().DoString(R"(
        top:Rewind(true)
        at_end = table.concat({ top:GetCurrentTime(), a:GetCurrentTime(), a1:GetCurrentTime(), b:GetCurrentTime() }, " ")
        top:Rewind(0.25)
        at_time = table.concat({ top:GetCurrentTime(), a:GetCurrentTime(), a1:GetCurrentTime(), b:GetCurrentTime() }, " ")
    )");
    // Each sequence stops at the end of its own duration: top 4, a 2, a1 0.5, b 0.5. A time of
    // 0.25 is within every duration, so all four stand at 0.25.
    EXPECT_EQ(GlobalText("at_end"), "4 2 0.5 0.5");
    EXPECT_EQ(GlobalText("at_time"), "0.25 0.25 0.25 0.25");

    // Destruction: each sequence's own part after all that it holds.
    std::vector<std::string> notes;
    auto* outer = new NotingSequence(notes);
    outer->SetName("outer");
    std::vector<NotingSequence*> made;
    for (const char* name : {"x", "x1", "x2", "y"}) {
        made.push_back(new NotingSequence(notes));
        made.back()->SetName(name);
    }
    ASSERT_TRUE(outer->AddElement(made[0]));
    ASSERT_TRUE(made[0]->AddElement(made[1]));
    ASSERT_TRUE(made[0]->AddElement(made[2]));
    ASSERT_TRUE(outer->AddElement(made[3]));
    // Never attached, so Destroy alone runs the whole teardown. Each inner sequence is noted
    // before its holder: x1, x2, x, then y, then outer.
    outer->Destroy();
    EXPECT_EQ(notes, (std::vector<std::string>{"x1", "x2", "x", "y", "outer"}));
    // Flushes the deletions.
    manager->Update(0.0f);
    EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
}

// Sequences nested as deep as a script can make them, and as many side by side: made, updated,
// drawn, moved, scaled, hidden, rewound and destroyed, each pass a loop (the sanitized build's
// stack shows recursion) and each frame linear in the sequences.
TEST_F(CompositionTest, SequencesNestedThreeHundredThousandDeepOrTwoHundredThousandWide) {
    // A chain of count sequences, each holding the next, or one top holding count - 1 sequences
    // side by side.
    const struct {
        const char* name;
        int count;
        const char* build;  // leaves `top` and `last`, the sequence an update reaches last
    } shapes[] = {
        {"deep", 300000, R"(
            local at = top
            for i = 2, count do
                local s = CreateCompositionSequence()
                at:AddElement(s)
                s:Play()
                at = s
            end
            last = at)"},
        {"wide", 200000, R"(
            for i = 2, count do
                last = CreateCompositionSequence()
                top:AddElement(last)
                last:Play()
            end)"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Host().DoString("count = " + std::to_string(shape.count) + R"(
            reached = 0
            function Reached() reached = reached + 1 end
            holder = CreateRenderedEntity()
            top = CreateCompositionSequence()
            top:SetName("top")
        )" + shape.build + R"(
            last:SetDuration(0.25)
            last:SetDestroysOnEnd(false)
            last:SetEndAction("Reached")
            top:AttachTo(holder)
            top:Play()
        )");
        // Queues top so that it shows in the render list.
        manager->Update(0.0f);
        CCompositionSequence* top = nullptr;
        for (CEntity* entity : manager->GetRenderList())
            if (entity->GetName() == "top") top = dynamic_cast<CCompositionSequence*>(entity);
        ASSERT_NE(top, nullptr) << LogText();
        // The last sequence, found as the update finds it.
        CCompositionSequence* last = top;
        size_t sequences = 1;
        // Follows the last element down each level, the same way the update reaches the last
        // sequence.
        while (last->GetElementCount() > 0) {
            last = last->GetElement(last->GetElementCount() - 1)->AsSequence();
            // Deep: each of the 299,999 steps adds 1, and at the bottom top's count is 1, so the
            // total is 300,000. Wide: the single step lands on an empty sequence and adds top's
            // 199,999, so the total is 200,000.
            sequences += last->GetElementCount() > 0 ? 1 : top->GetElementCount();
        }
        EXPECT_EQ(sequences, static_cast<size_t>(shape.count));

        // 0.5 s passes last's 0.25 s duration, so its end action runs once.
        Frame(0.5f);
        EXPECT_EQ(GlobalNumber("reached"), 1) << "the update reached the last sequence";
        EXPECT_EQ(last->GetRenderStatus(), CCompositionElement::kRenderDrawn);
        // The stamp is the frame in which last's transform was computed; equal to the current
        // frame means it was computed in this frame.
        EXPECT_EQ(last->GetTransformStamp(), context.GetFrame());
        Frame(0.5f);
        EXPECT_EQ(last->GetTransformStamp(), context.GetFrame() - 1) << "nothing moved: nothing recomputed";

        // The outermost moves and scales: every transform below is recomputed in that frame.
        Host().DoString("top:SetXY(3, 4) top:SetScale(2)");
        Frame(0.5f);
        EXPECT_EQ(last->GetTransformStamp(), context.GetFrame());

        Host().DoString("top:Hide()");
        // Preset, so the check shows that a hidden top leaves last undrawn.
        last->SetRenderStatus(CCompositionElement::kRenderNone);
        Frame(0.5f);
        EXPECT_EQ(last->GetRenderStatus(), CCompositionElement::kRenderNone);
        // Rewinding to the end and back to the start, then playing both again, lets last reach its
        // end a second time.
        Host().DoString("top:Show() top:Rewind(true) top:Rewind(false) top:Play() last:Play()");
        Frame(0.5f);
        EXPECT_EQ(last->GetRenderStatus(), CCompositionElement::kRenderDrawn);
        EXPECT_EQ(GlobalNumber("reached"), 2) << "played again from the start";

        const CEntityHandle<CCompositionSequence> lastHandle(last);
        // Destroying top marks the whole chain at once; the update then deletes it.
        Host().DoString("top:Destroy() holder:Destroy()");
        EXPECT_TRUE(last->IsDestroyed());
        manager->Update(0.0f);
        EXPECT_FALSE(lastHandle);
        // Clears the globals so the script keeps no references to the destroyed sequences.
        Host().DoString(R"(
            local ok, message = pcall(function() return last:GetName() end)
            state = ok and "alive" or message
            top, last, holder = nil, nil, nil
        )");
        EXPECT_NE(GlobalText("state").find("the object was destroyed"), std::string::npos) << GlobalText("state");
        EXPECT_EQ(LogEntries("Error"), std::vector<std::string>{});
    }

    // Left alive, the deep nesting goes with the manager: each sequence's elements are destroyed by
    // its destructor, at a cost that does not grow with what is still to be deleted.
    Host().DoString(R"(
        holder = CreateRenderedEntity()
        top = CreateCompositionSequence()
        top:SetName("kept")
        local at = top
        for i = 2, 300000 do
            local s = CreateCompositionSequence()
            at:AddElement(s)
            at = s
        end
        top:AttachTo(holder)
    )");
    // Queues the kept chain so it can be found by name.
    manager->Update(0.0f);
    CCompositionSequence* deepest = nullptr;
    for (CEntity* entity : manager->GetRenderList())
        if (entity->GetName() == "kept") deepest = dynamic_cast<CCompositionSequence*>(entity);
    ASSERT_NE(deepest, nullptr) << LogText();
    size_t depth = 1;
    // Each level holds exactly one sequence, so following element 0 counts the depth.
    for (; deepest->GetElementCount() > 0; ++depth) deepest = deepest->GetElement(0)->AsSequence();
    EXPECT_EQ(depth, 300000u);
    const CEntityHandle<CCompositionSequence> deepestHandle(deepest);
    // Destroying the manager deletes the whole chain; the deepest handle then reads false.
    manager.reset();
    EXPECT_FALSE(deepestHandle);
}

}  // namespace
}  // namespace OstrinEngine
