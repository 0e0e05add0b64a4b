// Rendered entities' clip rectangles, drawn through the core on the recording device, and the
// mouse holder following the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestFixture.h"
#include "platform/WindowMessages.h"
#include "scene/EntityManager.h"
#include "scene/MouseHolder.h"
#include "scene/RenderedEntity.h"

namespace OstrinEngine {
namespace {

class RenderedEntityTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // The manager is built after Start, on the started core.
        manager = std::make_unique<CEntityManager>(core);
    }
    void TearDown() override {
        manager.reset();
        // The sink is cleared because the mouse holder is a single object that outlives the test.
        // The lambda set in the mouse test captures that test's local variables by reference.
        CMouseHolder::SetMousePositionSink(nullptr);
        CoreFixture::TearDown();
    }
    // Clipping is observed as the viewport that the recording device was last given.
    platform::Viewport Viewport() { return fakes.gfx->GetViewport(); }

    std::unique_ptr<CEntityManager> manager;
};

TEST_F(RenderedEntityTest, ClipRectanglesInRelativeAndAbsoluteModeRounded) {
    struct Case {
        const char* name;
        float entityX, entityY, scale;
        bool relative;
        float box[4];
        int expected[4];
    };
    // Relative mode adds the entity position to the box times the scale. For example, 10 + 40 x
    // 0.5 = 30 and 100 x 0.5 = 50. Absolute mode ignores both. Rounding happens last: 0.25 + 0.25
    // = 0.5 rounds to 1.
    const Case cases[] = {
        {"relative, moved and scaled", 200, 100, 2, true, {0, 0, 100, 50}, {200, 100, 200, 100}},
        {"absolute, wherever the entity is", 200, 100, 2, false, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {"relative offset box", 10, 20, 0.5f, true, {40, 60, 100, 30}, {30, 50, 50, 15}},
        {"halves round away from zero", 0, 0, 1, false, {10.5f, 20.49f, 30.5f, 40.5f}, {11, 20, 31, 41}},
        {"relative halves", 0.25f, 0, 1, true, {0.25f, 1.5f, 2.5f, 3.5f}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRenderedEntity e;
        e.SetXY(c.entityX, c.entityY);
        e.SetScale(c.scale);
        e.SetRenderBoxRelativeMode(c.relative);
        e.SetRenderBox(c.box[0], c.box[1], c.box[2], c.box[3]);
        int x = -1, y = -1, w = -1, h = -1;
        ASSERT_TRUE(e.GetClipRectangle(&x, &y, &w, &h));
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>(c.expected, c.expected + 4)));
        ASSERT_TRUE(core->Gfx_BeginScene());
        // Beginning the clip sets the viewport to the rounded rectangle. Ending it restores the
        // full 1024 x 768 screen.
        EXPECT_TRUE(e.BeginRenderBoxClip());
        const platform::Viewport clip = Viewport();
        EXPECT_EQ((std::vector<int>{clip.x, clip.y, clip.width, clip.height}),
                  (std::vector<int>(c.expected, c.expected + 4)));
        e.EndRenderBoxClip();
        EXPECT_EQ(Viewport().width, 1024);
        EXPECT_EQ(Viewport().height, 768);
        core->Gfx_EndScene();
    }
}

TEST_F(RenderedEntityTest, EmptyOrOffScreenBoxesDrawNothingAndLeaveNoClip) {
    // The boxes are, in order: zero width, zero height, starting right of the 1024-pixel screen,
    // and ending at -200 above and left of it.
    const float boxes[][4] = {{10, 10, 0, 50}, {10, 10, 50, 0}, {2000, 10, 50, 50}, {-300, -300, 100, 100}};
    ASSERT_TRUE(core->Gfx_BeginScene());
    for (const auto& box : boxes) {
        CRenderedEntity e;
        e.SetRenderBox(box[0], box[1], box[2], box[3]);
        EXPECT_FALSE(e.BeginRenderBoxClip()) << box[0] << " " << box[2];
        // An odd viewport is set after the failed begin. End must leave it alone, so its width
        // stays 3.
        fakes.gfx->SetViewport(platform::Viewport{1, 2, 3, 4, 0.0f, 1.0f});
        e.EndRenderBoxClip();  // nothing to end
        EXPECT_EQ(Viewport().width, 3);
    }
    core->Gfx_EndScene();
}

TEST_F(RenderedEntityTest, ParentBoxesSkipPlainEntitiesAndResetKeepsTheCoordinates) {
    CRenderedEntity boxed, child;
    CEntity plain;
    boxed.SetXY(100, 100);
    boxed.SetRenderBoxRelativeMode(true);
    boxed.SetRenderBox(10, 20, 30, 40);
    plain.AttachTo(&boxed);
    // The result below is 110, 120: the boxed entity's 100, 100 plus its relative 10, 20. The
    // plain entity's 500, 500 plays no part.
    plain.SetXY(500, 500);  // a plain entity between them is skipped, and so is its position
    child.AttachTo(&plain);
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_FALSE(child.GetClipRectangle(&x, &y, &w, &h));  // not asked to use the parent's box
    child.SetUseParentRenderBox(true);
    ASSERT_TRUE(child.GetClipRectangle(&x, &y, &w, &h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{110, 120, 30, 40}));
    // The child's own box wins over the parent's.
    child.SetRenderBox(1, 2, 3, 4);
    ASSERT_TRUE(child.GetClipRectangle(&x, &y, &w, &h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{1, 2, 3, 4}));
    child.ResetRenderBox();
    boxed.ResetRenderBox();
    // With both boxes reset there is no rectangle, yet beginning the clip still succeeds and
    // drawing goes on unclipped.
    EXPECT_FALSE(child.GetClipRectangle(&x, &y, &w, &h));  // no box anywhere: unclipped
    EXPECT_TRUE(child.BeginRenderBoxClip());
    EXPECT_EQ(child.GetRenderBox().x2, 4.0f);  // the old coordinates stay
    boxed.SetRenderBox(0, 0, 5, 5);
    EXPECT_EQ(boxed.GetRenderBox().x1, 0.0f);
    EXPECT_TRUE(boxed.IsRenderBoxSet());
    // Hiding and showing leave the box set.
    boxed.Hide();
    boxed.Show();
    EXPECT_TRUE(boxed.IsRenderBoxSet());
}

TEST_F(RenderedEntityTest, MouseHolderFollowsTheMouseAndMovesTheCursorOnlyWhileActive) {
    float engineX = -1, engineY = -1;
    // The sink records each position the holder sends to the engine. Its starting value of -1
    // shows that nothing has been sent.
    CMouseHolder::SetMousePositionSink([&](float x, float y) {
        engineX = x;
        engineY = y;
    });
    CMouseHolder* holder = &CMouseHolder::Instance();
    EXPECT_EQ(&CMouseHolder::Instance(), holder);
    auto* picture = CreateRenderedEntity();
    picture->SetXY(5, -3);
    picture->AttachTo(holder);
    // The first update takes the new entity in. The holder itself is never put in the render list,
    // but the picture attached to it is.
    manager->Update(0.01f);  // taken in
    EXPECT_FALSE(holder->IsInRenderList());
    EXPECT_TRUE(picture->IsInRenderList());

    core->System_SetStateBool(OST_DONTSUSPEND, true);
    // Each lambda runs in its own frame, in order, so a message injected in one frame is seen in
    // the next.
    RunFrames({
        [&] { fakes.window->Inject(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(300, 200)); },
        [&] {
            // The holder follows the core's mouse without pushing it back to the cursor.
            fakes.window->cursorMoves.clear();
            float mx = 0, my = 0;
            core->Input_GetMousePos(&mx, &my);
            EXPECT_EQ(mx, 300.0f);
            // This update copies the core's mouse position into the holder. It neither calls the
            // sink nor moves the cursor.
            manager->Update(0.01f);
            EXPECT_EQ(holder->GetX(), mx);
            EXPECT_EQ(holder->GetY(), my);
            // The picture's (5, -3) offset is added to the holder's position.
            EXPECT_EQ(picture->GetScrX(), mx + 5);
            EXPECT_EQ(picture->GetScrY(), my - 3);
            EXPECT_TRUE(fakes.window->cursorMoves.empty());
            EXPECT_EQ(engineX, -1.0f);
            // Moved by a script while the window is active: the cursor follows.
            ASSERT_TRUE(core->System_IsActive());
            // A SetXY while the window is active both calls the sink and moves the cursor.
            holder->SetXY(40, 50);
            EXPECT_EQ(engineX, 40.0f);
            EXPECT_EQ(engineY, 50.0f);
            EXPECT_FALSE(fakes.window->cursorMoves.empty());
            fakes.window->cursorMoves.clear();
            // The deactivation is injected last, so the third frame runs with the window inactive.
            fakes.window->Inject(platform::WM_ACTIVATE, platform::WA_INACTIVE, 0);
        },
        [&] {
            // While inactive only the engine's position changes.
            ASSERT_FALSE(core->System_IsActive());
            holder->SetXY(60, 70);
            EXPECT_EQ(engineX, 60.0f);
            EXPECT_EQ(engineY, 70.0f);
            EXPECT_TRUE(fakes.window->cursorMoves.empty());
            // The picture still follows the holder: 60 + 5 = 65.
            EXPECT_EQ(picture->GetScrX(), 65.0f);
        },
    });
}

}  // namespace
}  // namespace OstrinEngine
