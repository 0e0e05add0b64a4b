// Trees as deep as a script can make them: every walk up or down a chain of 300000 entities, or
// of composition elements each below the one before, runs as a loop, and the screen values kept
// between changes follow every change up the chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UtilTestSupport.h"
#include "scene/CompositionElement.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "scene/RenderedEntity.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

constexpr int kDepth = 300000;

class DeepTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteFile(temp / "Log.txt", "");
        CLog::Instance().SetPath(temp / "Log.txt");
    }
    void TearDown() override { CLog::Instance().SetPath(""); }

    testing::TempFolder temp;
};

// Counts the position hooks that reach it.
class CountingEntity : public CEntity {
public:
    void OnPositionChanged() override { ++moves; }
    void OnScaleChanged() override { ++scalings; }
    int moves = 0, scalings = 0;
};

TEST_F(DeepTreeTest, AChainOfThreeHundredThousandIsMadeDrawnMovedScaledHiddenAndDestroyed) {
    CEntityManager manager;
    std::vector<CEntity*> chain;
    chain.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
        // Queued and drawn entities alike: the update takes the queued ones in.
        CEntity* entity = i % 2 ? static_cast<CEntity*>(CreateRenderedEntity()) : new CountingEntity();
        if (i % 2 == 0) CEntityManager::Enqueue(entity);
        entity->SetName("n");
        entity->SetX(1.0f);
        if (!chain.empty()) entity->AttachTo(chain.back());
        chain.push_back(entity);
    }
    CEntity* root = chain.front();
    CEntity* leaf = chain.back();
    manager.Update(0.01f);
    manager.Render();
    EXPECT_EQ(manager.GetRenderList().size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(manager.GetEntityCount(), static_cast<size_t>(kDepth / 2));
    EXPECT_FLOAT_EQ(leaf->GetScrX(), static_cast<float>(kDepth));
    EXPECT_EQ(leaf->GetFullName().size(), static_cast<size_t>(2 * kDepth - 1));

    root->SetXY(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(leaf->GetScrX(), 10.0f + (kDepth - 1));
    EXPECT_FLOAT_EQ(leaf->GetScrY(), 20.0f);
    // Once for its own SetX, once for the root's move.
    EXPECT_EQ(static_cast<CountingEntity*>(chain[kDepth - 2])->moves, 2) << "the hook reached the far end";

    root->SetScale(2.0f);
    EXPECT_FLOAT_EQ(leaf->GetScrScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(leaf->GetScrX(), 10.0f + 2.0f * (kDepth - 1));
    EXPECT_EQ(static_cast<CountingEntity*>(chain[kDepth - 2])->scalings, 1);
    chain[1]->SetAngle(0.5f);
    EXPECT_FLOAT_EQ(leaf->GetScrAngle(), 0.5f);
    root->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(leaf->GetScrOpacity(), 0.5f);
    root->SetLayer(3.0f);
    root->SetZ(1.0f);
    EXPECT_FLOAT_EQ(leaf->GetLayer(), 3.0f);
    EXPECT_FLOAT_EQ(leaf->GetScrZ(), 1.0f);
    root->SetRespondableParent(true);
    root->SetRespondable(false);
    EXPECT_FALSE(leaf->IsRespondable());
    root->Stop();
    EXPECT_TRUE(leaf->IsPaused());
    EXPECT_FALSE(leaf->IsActive());
    root->Go();
    manager.Update(0.01f);
    manager.Render();

    root->Hide();
    EXPECT_TRUE(leaf->IsHidden());
    EXPECT_TRUE(manager.GetRenderList().empty());
    root->Show();
    EXPECT_EQ(manager.GetRenderList().size(), static_cast<size_t>(kDepth));
    manager.Render();

    // The middle link leaves: the lower half becomes a chain of its own.
    CEntity* middle = chain[kDepth / 2];
    middle->Detach();
    EXPECT_FLOAT_EQ(leaf->GetScrX(), 1.0f + (kDepth / 2 - 1) * 1.0f);
    EXPECT_TRUE(leaf->IsRespondable()) << "below a new root that answers for nothing";
    middle->AttachTo(chain[kDepth / 2 - 1]);

    const CEntityHandle<CEntity> leafHandle(leaf);
    root->Destroy();
    EXPECT_TRUE(leaf->IsDestroyed());
    manager.Update(0.01f);
    EXPECT_FALSE(leafHandle);
    EXPECT_EQ(manager.GetEntityCount(), 0u);
    EXPECT_TRUE(manager.GetRenderList().empty());
}

TEST_F(DeepTreeTest, AChainOfParentElementsComposesAndDiesWithoutRecursion) {
    constexpr int kElements = 100000;
    CEntityManager manager;
    std::vector<CCompositionElement*> chain;
    for (int i = 0; i < kElements; ++i) {
        auto* element = new CCompositionElement(nullptr);
        element->SetXY(1.0f, 0.0f);
        if (!chain.empty()) {
            ASSERT_TRUE(element->SetParentElement(chain.back()));
        }
        chain.push_back(element);
    }
    CCompositionElement* root = chain.front();
    CCompositionElement* last = chain.back();
    // Without a parent or a parent element the root sits at the origin.
    EXPECT_FLOAT_EQ(last->GetScrX(), static_cast<float>(kElements - 1));
    // Kept values follow the root, its hot spot and its link.
    root->SetScale(2.0f);
    EXPECT_FLOAT_EQ(last->GetScrX(), 2.0f * (kElements - 1));
    root->SetHotSpot(3.0f, 0.0f);
    chain[1]->SetHotSpot(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(last->GetScrX(), 2.0f * (kElements - 1) - 3.0f);
    chain[kElements / 2]->SetParentElement(nullptr);
    EXPECT_FLOAT_EQ(last->GetScrX(), static_cast<float>(kElements / 2 - 1));
    chain[kElements / 2]->SetParentElement(chain[kElements / 2 - 1]);
    EXPECT_FLOAT_EQ(last->GetScrOpacity(), 1.0f);
    root->SetOpacity(0.25f);
    EXPECT_FLOAT_EQ(last->GetScrOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(last->GetScrZ(), 0.0f);

    // An entity attached below the last element follows the chain too.
    auto* below = CreateRenderedEntity();
    below->AttachTo(last);
    below->SetX(5.0f);
    EXPECT_FLOAT_EQ(below->GetScrX(), last->GetScrX() + 5.0f * last->GetScrScaleX());
    root->SetX(100.0f);
    EXPECT_FLOAT_EQ(below->GetScrX(), last->GetScrX() + 5.0f * last->GetScrScaleX());

    for (CCompositionElement* element : chain) element->Destroy();
    manager.Update(0.01f);
    EXPECT_EQ(manager.GetUnqueuedCount(), 0u);
}

TEST_F(DeepTreeTest, ManySiblingsLeaveTheirParentAndTheRenderListInAnyOrder) {
    CEntityManager manager;
    CEntity* parent = CreateRenderedEntity();
    std::vector<CEntity*> children;
    for (int i = 0; i < 1000; ++i) {
        children.push_back(CreateRenderedEntity());
        children.back()->AttachTo(parent);
    }
    manager.Render();
    // Every third leaves, then every other of the rest is hidden: the order of what stays holds.
    std::vector<CEntity*> staying;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i % 3 == 0)
            children[i]->Detach();
        else
            staying.push_back(children[i]);
    }
    EXPECT_EQ(parent->GetChildren(), staying);
    for (size_t i = 0; i < staying.size(); ++i)
        if (i % 2) staying[i]->Hide();
    // Drawn (the children joined the list as they were attached): every child in that order,
    // the detached ones too, less the hidden ones.
    std::vector<CEntity*> expected;
    for (size_t i = 0; i < children.size(); ++i) {
        const bool hidden = i % 3 != 0 && ((i - i / 3 - 1) % 2) == 1;
        if (!hidden) expected.push_back(children[i]);
    }
    EXPECT_EQ(manager.GetRenderList(), expected);
    for (CEntity* child : staying) child->Detach();
    EXPECT_FALSE(parent->HasChilds());
    EXPECT_TRUE(parent->GetChildren().empty());
}

}  // namespace
}  // namespace OstrinEngine
