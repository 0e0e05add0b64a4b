// Entities on their own: screen values composed through the parents and their inverses, the
// effective layer, respondability, opacity, full names, the tree's guard against cycles and what
// an entity's death leaves behind (handles, parents, children).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UtilTestSupport.h"
#include "core/gfx/Vector.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Local transform of one level of a chain: position, angle in radians (the cases use kPi), and a
// scale for each axis.
struct Transform {
    float x, y, angle, scaleX, scaleY;
};

// Each test gets its own empty Log.txt in a temporary folder, and the log singleton writes there,
// so LogText returns only the lines that test produced.
class EntityTest : public ::testing::Test {
protected:
    // The file is created empty before the log is pointed at it, so reading it works even when the
    // test logs nothing.
    void SetUp() override { testing::WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt"); }
    // Clearing the path after each test keeps the log from writing into this test's temporary
    // folder once the test is over.
    void TearDown() override { CLog::Instance().SetPath(""); }
    std::string LogText() const { return testing::ReadFile(temp / "Log.txt"); }

    testing::TempFolder temp;
};

// A chain root -> ... -> leaf with the given local transforms.
std::vector<std::unique_ptr<CEntity>> Chain(const std::vector<Transform>& levels) {
    // The vector owns every entity, root first, and chain[i] is the parent of chain[i + 1];
    // callers read the leaf as chain.back().
    std::vector<std::unique_ptr<CEntity>> chain;
    for (const Transform& t : levels) {
        auto e = std::make_unique<CEntity>();
        e->SetXY(t.x, t.y);
        e->SetAngle(t.angle);
        e->SetScaleX(t.scaleX);
        e->SetScaleY(t.scaleY);
        // Only the first entity stays a root; each later one is attached to the one pushed just
        // before it.
        if (!chain.empty()) e->AttachTo(chain.back().get());
        chain.push_back(std::move(e));
    }
    return chain;
}

// For the leaf, screen position, angle and scale come from applying each ancestor's scale, then
// rotation, then offset, from the leaf up to the root; the SetScr setters must undo that
// composition exactly.
TEST_F(EntityTest, ScreenValuesComposeThroughParentsAndSetScrXYInvertsThem) {
    struct Case {
        const char* name;
        std::vector<Transform> levels;
        float scrX, scrY, scrAngle, scrScaleX, scrScaleY;
    };
    // Worked example, turned and scaled parent: the local (10, 20) is scaled by (2, 3) to (20,
    // 60), turned a quarter to (-60, 20), then offset by (100, 50) to (40, 70). In the half-turned
    // case the leaf's (4, 6) becomes (14, 3) under the middle, (28, 6) after the root's scale, and
    // (-28, -6) after the half turn; the scales multiply to 2*1*3 = 6 and 2*0.5*1 = 1.
    const Case cases[] = {
        {"root", {{5, 7, 0.5f, 2, 3}}, 5, 7, 0.5f, 2, 3},
        {"moved parent", {{100, 50, 0, 1, 1}, {10, 20, 0, 1, 1}}, 110, 70, 0, 1, 1},
        {"scaled parent", {{100, 50, 0, 2, 3}, {10, 20, 0, 1, 1}}, 120, 110, 0, 2, 3},
        {"quarter-turned parent", {{100, 50, kPi / 2, 1, 1}, {10, 20, 0, 1, 1}}, 80, 60, kPi / 2, 1, 1},
        {"turned and scaled parent", {{100, 50, kPi / 2, 2, 3}, {10, 20, 0.25f, 1, 1}}, 40, 70, kPi / 2 + 0.25f, 2, 3},
        {"half-turned grandparent",
         {{0, 0, kPi, 2, 2}, {10, 0, 0, 1, 0.5f}, {4, 6, 0, 3, 1}},
         -28, -6, kPi, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = Chain(c.levels);
        CEntity& leaf = *chain.back();
        EXPECT_NEAR(leaf.GetScrX(), c.scrX, 1e-3f);
        EXPECT_NEAR(leaf.GetScrY(), c.scrY, 1e-3f);
        EXPECT_NEAR(leaf.GetScrAngle(), c.scrAngle, 1e-5f);
        EXPECT_NEAR(leaf.GetScrScaleX(), c.scrScaleX, 1e-5f);
        EXPECT_NEAR(leaf.GetScrScaleY(), c.scrScaleY, 1e-5f);

        // The inverse puts the entity back where it was, and anywhere else asked for.
        const Transform local = c.levels.back();
        // Zeroing the local position first shows that SetScrXY computes the local values rather
        // than leaving the old ones in place.
        leaf.SetXY(0, 0);
        leaf.SetScrXY(c.scrX, c.scrY);
        EXPECT_NEAR(leaf.GetX(), local.x, 1e-3f);
        EXPECT_NEAR(leaf.GetY(), local.y, 1e-3f);
        leaf.SetScrXY(321, -45);
        EXPECT_NEAR(leaf.GetScrX(), 321, 1e-3f);
        EXPECT_NEAR(leaf.GetScrY(), -45, 1e-3f);
        // SetScrX changes only the screen x; the screen y set just before must survive, which the
        // next check confirms.
        leaf.SetScrX(12);
        EXPECT_NEAR(leaf.GetScrX(), 12, 1e-3f);
        EXPECT_NEAR(leaf.GetScrY(), -45, 1e-3f);
        // Screen angle and screen scale are inverted through the same parents, so they can be set
        // independently of the position set above.
        leaf.SetScrAngle(1.0f);
        EXPECT_NEAR(leaf.GetScrAngle(), 1.0f, 1e-5f);
        leaf.SetScrScaleX(6);
        leaf.SetScrScaleY(9);
        EXPECT_NEAR(leaf.GetScrScaleX(), 6, 1e-4f);
        EXPECT_NEAR(leaf.GetScrScaleY(), 9, 1e-4f);
    }
}

TEST_F(EntityTest, AParentSquashedToNothingLeavesTheLocalValuesFinite) {
    // The root's x scale is 0, so every local x of the child lands at screen x 10 and cannot be
    // solved for, while y can: 10 + 2 * y = 30 gives y = 10.
    auto chain = Chain({{10, 10, 0, 0, 2}, {3, 4, 0, 1, 1}});
    chain[1]->SetScrXY(50, 30);
    EXPECT_EQ(chain[1]->GetX(), 3.0f);  // any local x is at screen x 10
    EXPECT_NEAR(chain[1]->GetY(), 10.0f, 1e-5f);
    // A screen x scale cannot be divided by the parent's zero x scale, so the local x scale keeps
    // its earlier value of 1.
    chain[1]->SetScrScaleX(4);
    EXPECT_EQ(chain[1]->GetScaleX(), 1.0f);
}

// Depth is a plain sum with no scale or rotation applied: 1.5 - 4 + 0.25 = -2.25. Setting a screen
// depth of 10 then gives the local 10 - (1.5 - 4) = 12.5.
TEST_F(EntityTest, DepthSumsAlongTheChainAndSetScrZSubtractsTheParents) {
    auto chain = Chain({{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}});
    chain[0]->SetZ(1.5f);
    chain[1]->SetZ(-4);
    chain[2]->SetZ(0.25f);
    EXPECT_FLOAT_EQ(chain[2]->GetScrZ(), -2.25f);
    chain[2]->SetScrZ(10);
    EXPECT_FLOAT_EQ(chain[2]->GetZ(), 12.5f);
    EXPECT_FLOAT_EQ(chain[2]->GetScrZ(), 10);
}

// Layer 0 means "inherit": the search walks from the leaf toward the root and stops at the first
// non-zero layer. For {7, -1, 0} this yields -1 because the middle entity is nearer than the root.
// A chain of all zeros gives 0.
TEST_F(EntityTest, EffectiveLayerIsTheNearestNonZeroLayerUpTheChain) {
    struct Case {
        std::vector<float> layers;  // root first
        float expected;
    };
    const Case cases[] = {{{0}, 0}, {{3}, 3}, {{2, 0}, 2}, {{2, 5}, 5}, {{7, 0, 0}, 7}, {{7, -1, 0}, -1}, {{0, 0, 0}, 0}};
    for (const Case& c : cases) {
        std::vector<Transform> levels(c.layers.size(), Transform{0, 0, 0, 1, 1});
        auto chain = Chain(levels);
        for (size_t i = 0; i < c.layers.size(); ++i) chain[i]->SetLayer(c.layers[i]);
        EXPECT_EQ(chain.back()->GetLayer(), c.expected) << ::testing::PrintToString(c.layers);
        // GetOwnLayer ignores the chain and returns only the value set on the leaf, even when that
        // value is 0.
        EXPECT_EQ(chain.back()->GetOwnLayer(), c.layers.back());
    }
}

// An ancestor blocks its subtree only when it is itself not respondable and its RespondableParent
// flag is set. Otherwise the leaf's result is its own flag.
TEST_F(EntityTest, RespondabilityFollowsAncestorsThatCloseTheirSubtree) {
    struct Ancestor {
        bool respondable, respondableParent;
    };
    struct Case {
        const char* name;
        std::vector<Ancestor> ancestors;  // root first
        bool own, expected;
    };
    const Case cases[] = {
        {"root, respondable", {}, true, true},
        {"root, not respondable", {}, false, false},
        {"parent not respondable but open", {{false, false}}, true, true},
        {"parent closes its subtree", {{false, true}}, true, false},
        {"closing flag on a respondable parent does nothing", {{true, true}}, true, true},
        {"grandparent closes its subtree", {{false, true}, {true, false}}, true, false},
        {"own flag clear under open parents", {{true, false}}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<Transform> levels(c.ancestors.size() + 1, Transform{0, 0, 0, 1, 1});
        auto chain = Chain(levels);
        for (size_t i = 0; i < c.ancestors.size(); ++i) {
            chain[i]->SetRespondable(c.ancestors[i].respondable);
            chain[i]->SetRespondableParent(c.ancestors[i].respondableParent);
        }
        chain.back()->SetRespondable(c.own);
        EXPECT_EQ(chain.back()->IsRespondable(), c.expected) << c.name;
        EXPECT_EQ(chain.back()->IsOwnRespondable(), c.own) << c.name;
    }
}

TEST_F(EntityTest, OpacityIsClampedAndMultipliedByTheParentsWhenAsked) {
    // Not a number is refused: the opacity stays what it was (0.75).
    const float nan = std::nanf("");
    const float infinity = HUGE_VALF;
    // Values are clamped to [0, 1], infinities included. Each case starts from 0.75 so that the
    // NaN case can show the earlier value is kept rather than replaced by 0 or 1.
    const std::pair<float, float> clamps[] = {{-0.5f, 0}, {0, 0},   {0.25f, 0.25f}, {1, 1},
                                              {1.5f, 1},  {nan, 0.75f}, {infinity, 1},  {-infinity, 0}};
    for (const auto& [given, kept] : clamps) {
        CEntity e;
        e.SetOpacity(0.75f);
        e.SetOpacity(given);
        EXPECT_EQ(e.GetOpacity(), kept) << given;
        // A root has no parents to multiply by, so its screen opacity equals its own.
        EXPECT_EQ(e.GetScrOpacity(), kept) << given;
    }
    // With every entity taking its parent into account, screen opacity is the product down the
    // chain: 0.5 * 0.5 * 0.8 = 0.2.
    auto chain = Chain({{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}});
    chain[0]->SetOpacity(0.5f);
    chain[1]->SetOpacity(0.5f);
    chain[2]->SetOpacity(0.8f);
    EXPECT_FLOAT_EQ(chain[2]->GetScrOpacity(), 0.2f);
    // Clearing the flag on the middle entity cuts the root off for everything below it: 0.5 * 0.8
    // = 0.4.
    chain[1]->SetConsiderParentOpacity(false);
    EXPECT_FLOAT_EQ(chain[2]->GetScrOpacity(), 0.4f);
    // Clearing the flag on the leaf itself leaves only its own 0.8.
    chain[2]->SetConsiderParentOpacity(false);
    EXPECT_FLOAT_EQ(chain[2]->GetScrOpacity(), 0.8f);
}

// An empty name still takes its slot between dots, so {"a", "", "c"} gives "a..c" and a single
// empty name gives an empty full name.
TEST_F(EntityTest, FullNamesJoinTheChainWithDots) {
    struct Case {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {{{"a"}, "a"}, {{"a", "b", "c"}, "a.b.c"}, {{"a", "", "c"}, "a..c"}, {{"", "b"}, ".b"}, {{""}, ""}};
    for (const Case& c : cases) {
        std::vector<Transform> levels(c.names.size(), Transform{0, 0, 0, 1, 1});
        auto chain = Chain(levels);
        for (size_t i = 0; i < c.names.size(); ++i) chain[i]->SetName(c.names[i]);
        EXPECT_EQ(chain.back()->GetFullName(), c.expected);
    }
}

// Hide and Stop on a parent make the child report hidden and paused, and with them not visible and
// not active. SetVisible(false) and SetActive(false) on the parent change only the parent.
TEST_F(EntityTest, HiddenAndPausedAreInheritedVisibleAndActiveAreNot) {
    auto chain = Chain({{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}});
    CEntity& child = *chain[1];
    chain[0]->Hide();
    chain[0]->Stop();
    EXPECT_TRUE(child.IsHidden());
    EXPECT_TRUE(child.IsPaused());
    EXPECT_FALSE(child.IsVisible());
    EXPECT_FALSE(child.IsActive());
    chain[0]->Show();
    chain[0]->Go();
    chain[0]->SetVisible(false);
    chain[0]->SetActive(false);
    EXPECT_TRUE(child.IsVisible());
    EXPECT_TRUE(child.IsActive());
    // A destroyed entity reports itself as neither visible nor active, even though its parent is
    // shown and running.
    child.Destroy();
    EXPECT_FALSE(child.IsVisible());
    EXPECT_FALSE(child.IsActive());
}

// AttachTo refuses to attach an entity to itself or to any of its descendants, leaves the tree as
// it was, and logs a warning that names both entities by full name.
TEST_F(EntityTest, AttachingToItselfOrADescendantIsRefusedWithALogLine) {
    auto chain = Chain({{0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}});
    chain[0]->SetName("root");
    chain[2]->SetName("leaf");
    // The middle entity is unnamed, so the leaf's full name is "root..leaf" and the middle's own
    // is "root.", as the expected log lines show.
    chain[0]->AttachTo(chain[2].get());
    chain[1]->AttachTo(chain[1].get());
    EXPECT_EQ(chain[0]->GetParent(), nullptr);
    EXPECT_EQ(chain[1]->GetParent(), chain[0].get());
    EXPECT_EQ(chain[0]->GetChildren().size(), 1u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Warning: Entity \"root\" cannot be attached to \"root..leaf\""), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: Entity \"root.\" cannot be attached to \"root.\""), std::string::npos) << log;
    // Moving to another branch is fine, and null keeps the parent.
    chain[2]->AttachTo(chain[0].get());
    chain[2]->AttachTo(nullptr);
    EXPECT_EQ(chain[2]->GetParent(), chain[0].get());
    EXPECT_EQ(chain[1]->GetChildren().size(), 0u);
    EXPECT_EQ(chain[0]->GetChildren().size(), 2u);
}

// Deleting an entity removes it from its parent's children, clears its children's parent, and
// makes every handle to it, copies included, return null.
TEST_F(EntityTest, ADeadEntityLeavesNoPointerInItsTreeOrItsHandles) {
    auto parent = std::make_unique<CEntity>();
    // Allocated with new so it can be deleted in the middle of the test while parent and child
    // live on.
    auto* middle = new CEntity();
    auto child = std::make_unique<CEntity>();
    middle->AttachTo(parent.get());
    child->AttachTo(middle);
    CEntityHandle<CEntity> handle(middle), copy;
    copy = handle;
    EXPECT_EQ(copy.Get(), middle);
    delete middle;
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_FALSE(copy);
    EXPECT_TRUE(parent->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), nullptr);
    // A new entity, perhaps at the same address, is not reached through the old handle.
    auto* next = new CEntity();
    EXPECT_EQ(handle.Get(), nullptr);
    CEntityHandle<CEntity> fresh(next);
    EXPECT_NE(fresh, handle);
    delete next;
    EXPECT_EQ(fresh.Get(), nullptr);

    // A handle to a derived class converts to one of its base; Reset forgets the entity.
    struct CDerived : CEntity {};
    auto derived = std::make_unique<CDerived>();
    CEntityHandle<CDerived> derivedHandle(derived.get());
    // A handle to a derived type converts to a handle to its base; the two compare equal and point
    // at the same entity.
    CEntityHandle<CEntity> baseHandle = derivedHandle;
    EXPECT_EQ(baseHandle.Get(), derived.get());
    EXPECT_EQ(baseHandle, derivedHandle);
    // Reset clears only this handle; derivedHandle still reaches the entity, as the name check
    // shows.
    baseHandle.Reset();
    EXPECT_FALSE(baseHandle);
    EXPECT_EQ(derivedHandle->GetName(), "");
    derived.reset();
    EXPECT_FALSE(derivedHandle);
}

// Destroy flags the entity and its whole subtree and calls OnDestroy on each of them exactly once,
// so further Destroy calls on either the parent or the child do not count again.
TEST_F(EntityTest, DestroyFlagsTheSubtreeAndRunsOnDestroyOnce) {
    struct Counting : CEntity {
        int* count;
        explicit Counting(int* c) : count(c) {}
        void OnDestroy() override { ++*count; }
    };
    int parentCount = 0, childCount = 0;
    Counting parent(&parentCount), child(&childCount);
    child.AttachTo(&parent);
    parent.Destroy();
    parent.Destroy();
    child.Destroy();
    EXPECT_TRUE(child.IsDestroyed());
    EXPECT_EQ(parentCount, 1);
    EXPECT_EQ(childCount, 1);
    // Destroy only flags entities. Unlike deletion or DestroyChildren, it leaves the tree links in
    // place.
    EXPECT_EQ(child.GetParent(), &parent);  // children stay attached

    Counting other(&parentCount), a(&childCount), b(&childCount);
    a.AttachTo(&other);
    b.AttachTo(&other);
    // DestroyChildren destroys each child and detaches it, but the parent itself is not destroyed.
    // The count reaches 3 because a and b add 2 to the child's earlier 1.
    other.DestroyChildren();
    EXPECT_FALSE(other.HasChilds());
    EXPECT_TRUE(a.IsDestroyed() && b.IsDestroyed());
    EXPECT_FALSE(other.IsDestroyed());
    EXPECT_EQ(childCount, 3);
}

// DestroyEffectors repeatedly destroys the first effector still among the children and removes it,
// so children added or moved while it runs are seen.
TEST_F(EntityTest, DestroyEffectorsTakesTheFirstEffectorEachTimeAndKeepsTheOtherChildren) {
    struct Named : CEntity {
        Named(const std::string& name, bool effector, std::vector<std::string>* log) : effector(effector), log(log) {
            SetName(name);
        }
        bool IsEffector() const override { return effector; }
        void OnDestroy() override {
            log->push_back(GetName());
            if (hook) hook();
        }
        bool effector;
        std::vector<std::string>* log;
        std::function<void()> hook;
    };
    std::vector<std::string> order;
    std::vector<std::unique_ptr<Named>> entities;
    // Raw pointers returned here stay valid when hooks push more entries, because unique_ptr keeps
    // each entity in place as the vector grows.
    const auto make = [&](const std::string& name, bool effector, CEntity* parent) {
        entities.push_back(std::make_unique<Named>(name, effector, &order));
        if (parent) entities.back()->AttachTo(parent);
        return entities.back().get();
    };
    Named* parent = make("parent", false, nullptr);
    make("a", false, parent);
    make("e1", true, parent);
    Named* b = make("b", false, parent);
    // While it goes, an effector joins at the end and the child passed over last moves there
    // too: every effector still goes, in the order of the children.
    make("e2", true, parent)->hook = [&] {
        make("late", true, parent);
        b->AttachTo(parent);
    };
    make("e3", true, parent);
    make("c", false, parent);
    parent->DestroyEffectors();
    EXPECT_EQ(order, (std::vector<std::string>{"e1", "e2", "e3", "late"}));
    std::vector<std::string> kept;
    for (const CEntity* child : parent->GetChildren()) kept.push_back(child->GetName());
    EXPECT_EQ(kept, (std::vector<std::string>{"a", "c", "b"}));
    // Every effector is destroyed and no other child is, whatever happened to the order along the
    // way.
    for (const auto& entity : entities)
        EXPECT_EQ(entity->IsDestroyed(), entity->effector) << entity->GetName();
}

// In every mix of effectors and other children, the effectors go in the order of the children
// and the others stay in theirs; so too when an effector's going takes the child after it away
// or moves one to the end.
TEST_F(EntityTest, DestroyEffectorsInEveryMixOfChildren) {
    struct Child : CEntity {
        Child(int number, bool effector, std::vector<int>* log) : number(number), effector(effector), log(log) {}
        bool IsEffector() const override { return effector; }
        void OnDestroy() override {
            log->push_back(number);
            if (hook) hook();
        }
        int number;
        bool effector;
        std::vector<int>* log;
        std::function<void()> hook;
    };
    // Each mix marks which of the 3000 children are effectors by their index. For example, "one
    // other child last" leaves only child 2999 as a non-effector.
    const struct Mix {
        const char* what;
        bool (*effector)(int);
    } mixes[] = {
        {"all effectors", [](int) { return true; }},
        {"one other child first", [](int i) { return i > 0; }},
        {"one other child last", [](int i) { return i < 2999; }},
        {"taking turns", [](int i) { return i % 2 == 0; }},
        {"runs of three", [](int i) { return (i / 3) % 2 == 0; }},
        {"no effectors", [](int) { return false; }},
    };
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.what);
        std::vector<int> destroyed, expectedDestroyed, expectedKept;
        std::vector<std::unique_ptr<Child>> children;
        Child parent(-1, false, &destroyed);
        for (int i = 0; i < 3000; ++i) {
            children.push_back(std::make_unique<Child>(i, mix.effector(i), &destroyed));
            children.back()->AttachTo(&parent);
            (mix.effector(i) ? expectedDestroyed : expectedKept).push_back(i);
        }
        parent.DestroyEffectors();
        EXPECT_EQ(destroyed, expectedDestroyed);
        std::vector<int> kept;
        // The cast is sound because only Child objects are ever attached to this parent.
        for (const CEntity* child : parent.GetChildren()) kept.push_back(static_cast<const Child*>(child)->number);
        EXPECT_EQ(kept, expectedKept);
    }

    // Effectors 0, 1, 3, 4, 6; 2 and 5 others. 1 takes 2, the child after it, away; 3 moves 5 to
    // the end and 6 joins there after it.
    std::vector<int> destroyed;
    std::vector<std::unique_ptr<Child>> children;
    Child parent(-1, false, &destroyed);
    for (int i = 0; i < 7; ++i) {
        children.push_back(std::make_unique<Child>(i, i != 2 && i != 5, &destroyed));
        // Child 6 is created but left unattached; it joins the parent only from child 3's hook.
        if (i < 6) children.back()->AttachTo(&parent);
    }
    // Child 2 is detached before the scan reaches it, so it is neither destroyed nor kept, and 1's
    // removal leaves no gap in the scan.
    children[1]->hook = [&] { children[2]->Detach(); };
    // Moving 5 to the end and then attaching 6 after it means 6 is still found and destroyed, and
    // 5 ends up as the only child left.
    children[3]->hook = [&] {
        children[5]->AttachTo(&parent);
        children[6]->AttachTo(&parent);
    };
    parent.DestroyEffectors();
    EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 3, 4, 6}));
    ASSERT_EQ(parent.GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetChildren()[0], children[5].get());
}

// DestroyChildren always takes the current last child, so a child added while another goes is
// destroyed next.
TEST_F(EntityTest, DestroyChildrenTakesTheLastChildEachTime) {
    struct Named : CEntity {
        Named(const std::string& name, std::vector<std::string>* log) : log(log) { SetName(name); }
        void OnDestroy() override {
            log->push_back(GetName());
            if (hook) hook();
        }
        std::vector<std::string>* log;
        std::function<void()> hook;
    };
    std::vector<std::string> order;
    std::vector<std::unique_ptr<Named>> entities;
    const auto make = [&](const std::string& name, CEntity* parent) {
        entities.push_back(std::make_unique<Named>(name, &order));
        if (parent) entities.back()->AttachTo(parent);
        return entities.back().get();
    };
    Named* parent = make("parent", nullptr);
    make("first", parent);
    Named* second = make("second", parent);
    Named* grandchild = make("grandchild", second);
    // A child made while its sibling goes is the last one then, so it goes next.
    make("third", parent)->hook = [&] { make("late", parent); };
    make("fourth", parent);
    parent->DestroyChildren();
    // Trace: fourth goes, then third, whose hook appends "late"; late is now last and goes next,
    // then second, which takes its grandchild with it, and finally first.
    EXPECT_EQ(order, (std::vector<std::string>{"fourth", "third", "late", "second", "grandchild", "first"}));
    EXPECT_FALSE(parent->HasChilds());
    EXPECT_FALSE(parent->IsDestroyed());
    for (const auto& entity : entities) {
        // The root has no parent, and the grandchild is skipped because it stays attached to the
        // destroyed second entity, as the last check shows.
        if (entity.get() != parent && entity.get() != grandchild) {
            EXPECT_EQ(entity->GetParent(), nullptr) << entity->GetName();
        }
    }
    EXPECT_EQ(grandchild->GetParent(), second);
}

}  // namespace
}  // namespace OstrinEngine
