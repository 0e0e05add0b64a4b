// A composition drawn for real (OpenGL offscreen) through the entity manager: an element's
// picture lands where its effector moved it, an element hanging below it lands relative to it,
// and frame synchronisation picks the frame from the effector's time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GlTestFixture.h"
#include "core/res/CResourceManager.h"
#include "scene/CompositionSequence.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/EntityManager.h"
#include "scene/SceneAnimation.h"
#include "util/RenderContext.h"

namespace OstrinEngine {
namespace {

class CompositionOpenGLTest : public testing::GlFixture {
protected:
    void SetUp() override {
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        testing::GlFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/red.png", 4, 4, kRed));
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/green.png", 4, 4, kGreen));
        manager = std::make_unique<CEntityManager>(core);
        SetRenderContext(&context);
    }
    void TearDown() override {
        manager.reset();
        SetRenderContext(nullptr);
        testing::GlFixture::TearDown();
        cwd.reset();
    }
    void DrawFrame() {
        context.NextFrame();
        BeginCleared();
        manager->Render();
        EndAndReadBack();
    }

    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    CRenderContext context;
    std::unique_ptr<CEntityManager> manager;
};

TEST_F(CompositionOpenGLTest, ElementsDrawWhereTheirEffectorsPutThem) {
    CCompositionSequence* sequence = CreateCompositionSequence();
    CCompositionElement* body = CreateCompositionElement("Data/red.png");
    CCompositionElement* flag = CreateCompositionElement("Data/green.png");
    body->SetName("body");
    flag->SetName("flag");
    body->SetHotSpot(2, 2);
    flag->SetHotSpot(2, 2);
    body->SetY(60);
    flag->SetX(20);
    body->GetEffector()->SetKey(CAnimationEffector::kTrackX, 0.0f, 40.0f);
    body->GetEffector()->SetKey(CAnimationEffector::kTrackX, 1.0f, 80.0f);
    sequence->AddElement(body);
    sequence->AddElement(flag);
    sequence->RegisterParentInfo("flag", "body");
    sequence->SetDuration(1.0f);
    sequence->AttachTo(CreateRenderedEntity());
    sequence->Play();
    manager->Update(0.0f);
    manager->Update(0.5f);  // x = 60
    DrawFrame();
    // The body's top-left corner is (60, 60) less the hot spot.
    EXPECT_EQ(Pixel(58, 58), kRed);
    EXPECT_EQ(Pixel(61, 61), kRed);
    EXPECT_EQ(Pixel(57, 58), kBlack);
    EXPECT_EQ(Pixel(62, 61), kBlack);
    // The flag sits 20 to the right of the body's corner, less its own hot spot.
    EXPECT_EQ(Pixel(76, 56), kGreen);
    EXPECT_EQ(Pixel(79, 59), kGreen);
    EXPECT_EQ(Pixel(75, 56), kBlack);
    EXPECT_EQ(Pixel(80, 59), kBlack);
    EXPECT_EQ(body->GetRenderStatus(), CCompositionElement::kRenderDrawn);

    // Half transparent: the red is drawn at half strength over black.
    sequence->SetOpacity(0.5f);
    manager->Update(0.25f);  // x = 70
    DrawFrame();
    const uint32_t half = Pixel(68, 58);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2) << std::hex << half;
    EXPECT_EQ(Pixel(66, 58), kBlack) << "moved on with the effector";
}

// Two flags hang the same way below one body; one is not shown while the body moves and turns,
// and is shown again frames later: it is drawn where the other is, not where the body was.
TEST_F(CompositionOpenGLTest, AnElementShownAgainFollowsWhereItsParentMovedMeanwhile) {
    CCompositionSequence* sequence = CreateCompositionSequence();
    CCompositionElement* body = CreateCompositionElement("Data/red.png");
    CCompositionElement* shown = CreateCompositionElement("Data/green.png");
    CCompositionElement* hidden = CreateCompositionElement("Data/green.png");
    for (CCompositionElement* element : {body, shown, hidden}) {
        element->SetHotSpot(2, 2);
        sequence->AddElement(element);
    }
    body->SetXY(40, 40);
    shown->SetX(20);
    hidden->SetX(20);
    ASSERT_TRUE(shown->SetParentElement(body));
    ASSERT_TRUE(hidden->SetParentElement(body));
    sequence->AttachTo(CreateRenderedEntity());
    sequence->Play();
    manager->Update(0.0f);
    DrawFrame();
    EXPECT_EQ(Pixel(57, 37), kGreen) << "both flags at the body's right";

    hidden->SetVisible(false);
    body->SetXY(100, 80);
    body->SetAngle(1.5707964f);
    DrawFrame();
    DrawFrame();
    EXPECT_EQ(hidden->GetRenderStatus(), CCompositionElement::kRenderNotOwnVisible);
    hidden->SetVisible(true);
    DrawFrame();
    ASSERT_EQ(hidden->GetRenderStatus(), CCompositionElement::kRenderDrawn);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(hidden->GetQuad().v[i].x, shown->GetQuad().v[i].x, 1e-3f) << i;
        EXPECT_NEAR(hidden->GetQuad().v[i].y, shown->GetQuad().v[i].y, 1e-3f) << i;
    }
    EXPECT_GT(std::abs(hidden->GetQuad().v[0].x - 56.0f), 10.0f) << "not at the body's old right";
    EXPECT_EQ(Pixel(57, 37), kBlack) << "nothing drawn where the flags were";
}

// A chain of elements, each hanging a tenth of a pixel right of the one before, whatever order the
// sequence lists them in: after its top moves and turns, every element stands where the chain
// puts it in that same frame; the last, not shown meanwhile, and the whole chain drawn again
// exactly a thousand frames later (when the render context's frame number comes round again),
// follow it too.
TEST_F(CompositionOpenGLTest, AChainOfElementsFollowsItsTopInTheFrameItMoves) {
    constexpr int kLength = 2000;
    constexpr float kStep = 0.1f;
    for (const bool parentsFirst : {true, false}) {
        SCOPED_TRACE(parentsFirst ? "parents listed first" : "children listed first");
        CCompositionSequence* sequence = CreateCompositionSequence();
        std::vector<CCompositionElement*> chain;
        for (int i = 0; i < kLength; ++i) {
            CCompositionElement* element = CreateCompositionElement("Data/red.png");
            element->SetHotSpot(0, 0);
            if (i > 0) {
                element->SetX(kStep);
                ASSERT_TRUE(element->SetParentElement(chain.back()));
            }
            chain.push_back(element);
        }
        for (int i = 0; i < kLength; ++i) sequence->AddElement(chain[parentsFirst ? i : kLength - 1 - i]);
        CCompositionElement* top = chain.front();
        CCompositionElement* last = chain.back();
        top->SetXY(10, 20);
        sequence->AttachTo(CreateRenderedEntity());
        sequence->Play();
        manager->Update(0.0f);
        // Element i's top-left corner is at the top's plus i steps along the top's x axis.
        const auto expectAlong = [&](float x, float y, float cosine, float sine, size_t shown) {
            for (size_t i = 0; i < shown; ++i) {
                const ostVertex& corner = chain[i]->GetQuad().v[0];
                ASSERT_NEAR(corner.x, x + cosine * kStep * static_cast<float>(i), 1e-2f) << i;
                ASSERT_NEAR(corner.y, y + sine * kStep * static_cast<float>(i), 1e-2f) << i;
            }
        };
        DrawFrame();
        expectAlong(10, 20, 1, 0, chain.size());
        EXPECT_EQ(Pixel(212, 21), kRed) << "the last element drawn at the chain's end";
        DrawFrame();
        expectAlong(10, 20, 1, 0, chain.size());

        last->SetVisible(false);
        top->SetXY(30, 40);
        DrawFrame();
        expectAlong(30, 40, 1, 0, chain.size() - 1);
        top->SetAngle(1.5707964f);
        DrawFrame();
        expectAlong(30, 40, 0, 1, chain.size() - 1);
        last->SetVisible(true);
        DrawFrame();
        expectAlong(30, 40, 0, 1, chain.size());

        // Moved and drawn, then moved again and not drawn for 999 frames: drawn again in the frame
        // whose number it was built in last.
        top->SetXY(35, 40);
        DrawFrame();
        expectAlong(35, 40, 0, 1, chain.size());
        top->SetAngle(0);
        top->SetXY(50, 60);
        for (int i = 0; i < 999; ++i) context.NextFrame();
        DrawFrame();
        expectAlong(50, 60, 1, 0, chain.size());
        EXPECT_EQ(Pixel(252, 61), kRed);
        EXPECT_EQ(Pixel(212, 21), kBlack) << "nothing left where the chain was";
        sequence->GetParent()->Destroy();
        manager->Update(0.0f);
    }
}

// Not a number as an opacity is refused where it enters, so no draw turns it into a colour.
TEST_F(CompositionOpenGLTest, AnOpacityThatIsNotANumberLeavesTheElementAsItWas) {
    CCompositionSequence* sequence = CreateCompositionSequence();
    CCompositionElement* body = CreateCompositionElement("Data/red.png");
    body->SetHotSpot(2, 2);
    body->SetXY(40, 40);
    sequence->AddElement(body);
    sequence->AttachTo(CreateRenderedEntity());
    sequence->Play();
    manager->Update(0.0f);
    body->SetOpacity(0.5f);
    body->SetOpacity(std::nanf(""));
    sequence->SetOpacity(std::nanf(""));
    DrawFrame();
    EXPECT_EQ(body->GetOpacity(), 0.5f);
    EXPECT_EQ(sequence->GetOpacity(), 1.0f);
    EXPECT_NEAR(static_cast<int>((Pixel(40, 40) >> 16) & 0xFF), 128, 2) << std::hex << Pixel(40, 40);
}

TEST_F(CompositionOpenGLTest, FrameSynchronisationFollowsTheEffectorsTime) {
    // A strip of ten 1 x 1 frames: frame i has red i * 20.
    std::vector<uint32_t> texels;
    for (uint32_t i = 0; i < 10; ++i) texels.push_back(0xFF000000u | ((i * 20u) << 16));
    ASSERT_TRUE(testing::WritePicture(temp / "Data/strip.png", 10, 1, texels));
    auto handle = CResourceManager::Instance().GetTexture("Data/strip.png", false);
    struct Case {
        int mode;
        float time;
        int frame;
    } cases[] = {{OSTANIM_FORWARD, 1.0f, 0}, {OSTANIM_FORWARD, 1.5f, 5}, {OSTANIM_FORWARD, 1.75f, 7},
                 {OSTANIM_FORWARD, 2.0f, 9}, {OSTANIM_REVERSE, 1.0f, 9}, {OSTANIM_REVERSE, 1.75f, 2},
                 {OSTANIM_REVERSE, 2.0f, 0}};
    for (const Case& c : cases) {
        auto animation = std::make_shared<CAnimation>(10, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, handle);
        animation->SetMode(c.mode);
        auto* element = new CCompositionElement(animation);
        element->SetFrameSynchronizationActive(true);
        element->GetEffector()->SetLifeTime(1.0f, 2.0f);
        element->GetEffector()->SetAnimationTime(3.0f);
        element->Rewind(c.time);
        EXPECT_EQ(animation->GetFrame(), c.frame) << "mode " << c.mode << " at " << c.time;
        element->Destroy();
    }
    // A looping animation keeps its own clock.
    auto looping = std::make_shared<CAnimation>(10, 10.0f, 0.0f, 0.0f, 1.0f, 1.0f, handle);
    looping->SetMode(OSTANIM_LOOP);
    looping->Play();
    auto* element = new CCompositionElement(looping);
    element->SetFrameSynchronizationActive(true);
    element->Update(0.0f);
    element->Update(0.35f);
    EXPECT_EQ(looping->GetFrame(), 3);
}

}  // namespace
}  // namespace OstrinEngine
