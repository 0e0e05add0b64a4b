// The core's drawing on the recording device: batches, blend codes, clipping, the view
// transform, clears and stencil modes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "CoreTestFixture.h"

namespace OstrinEngine {
namespace {

using namespace platform;
using testing::MakeQuad;

// Where a logical point lands in the target of a recorded call: through view and projection,
// then the viewport, in the device's pixel coordinates (pixel centres on whole numbers).
struct Point {
    // Pixel coordinates of the viewport's target, with y growing downward.
    float x, y;
};
// Treats (u, v, 0.5, 1) as a row vector times view then projection. z is 0.5, the z given to the
// vertices built in this file.
Point ToPixel(const FakeGfxDevice::State& state, float u, float v) {
    const Matrix m = MatrixMultiply(state.Transform(TransformType::View), state.Transform(TransformType::Projection));
    const float x = u * m.m[0][0] + v * m.m[1][0] + 0.5f * m.m[2][0] + m.m[3][0];
    const float y = u * m.m[0][1] + v * m.m[1][1] + 0.5f * m.m[2][1] + m.m[3][1];
    const float w = u * m.m[0][3] + v * m.m[1][3] + 0.5f * m.m[2][3] + m.m[3][3];
    const Viewport& vp = state.viewport;
    // Divides by w to reach the -1..1 range, then spans the viewport. y is flipped because that
    // range points up while pixels count down. For example, x/w of -1 gives vp.x and x/w of 1
    // gives vp.x + width.
    return {vp.x + (x / w + 1.0f) * vp.width / 2.0f, vp.y + (1.0f - y / w) * vp.height / 2.0f};
}

// A quarter turn in radians.
constexpr float kQuarterTurn = 1.57079632679f;

// Render states hold blend factors as plain numbers; this converts for comparison with state.Get.
uint32_t Blend(BlendFactor factor) { return static_cast<uint32_t>(factor); }

class CoreDrawingTest : public testing::CoreFixture {
protected:
    // Always windowed. Widescreen gives the 1366-wide back buffer with a 171-pixel margin that the
    // clipping tests rely on.
    void StartWindowed(bool widescreen = false) { ASSERT_TRUE(Start(true, widescreen)); }
    // A scene with nothing recorded yet.
    void Begin() {
        ASSERT_TRUE(core->Gfx_BeginScene());
        // Dropped after BeginScene, so Draws() holds only what the test itself queues, not what
        // start-up or scene opening recorded.
        fakes.gfx->ForgetCalls();
    }
    // Each recorded call carries a copy of the device state at the time it was drawn.
    const std::vector<FakeGfxDevice::DrawCall>& Draws() const { return fakes.gfx->draws; }
};

TEST_F(CoreDrawingTest, BatchesBreakWhereTheVertexBufferIsFull) {
    StartWindowed();
    struct Case {
        const char* what;
        int count;
        void (*draw)(OST_Impl*, int);
        PrimitiveType type;
        bool indexed;
        // The primitives that fit in one call. 1000 quads, 2000 lines and 1333 triangles are 4000,
        // 4000 and 3999 vertices.
        int fullBatch;  // primitives of the first call
        // Device primitives per drawn primitive: a quad is two triangles.
        int perPrimitive;
    };
    // Each case draws exactly one primitive more than fits, so the scene must give exactly two
    // calls with one primitive in the second.
    const Case cases[] = {
        {"quads", 1001,
         [](OST_Impl* core, int i) {
             // x repeats every 100 quads, which is why the second call's first x is checked modulo
             // 100 for quads.
             const ostMaskedQuad quad = MakeQuad(float(i % 100), 0, float(i % 100) + 1, 1);
             core->Gfx_RenderQuad(&quad);
         },
         PrimitiveType::TriangleList, true, 1000, 2},
        {"lines", 2001, [](OST_Impl* core, int i) { core->Gfx_RenderLine(float(i), 0, float(i), 10); },
         PrimitiveType::LineList, false, 2000, 1},
        {"triangles", 1334,
         [](OST_Impl* core, int i) {
             ostTriple triple;
             // All three vertices share x = i, so a vertex's x names the triangle it belongs to.
             for (ostVertex& v : triple.v) v = {float(i), 0, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0};
             core->Gfx_RenderTriple(&triple);
         },
         PrimitiveType::TriangleList, false, 1333, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        for (int i = 0; i < c.count; ++i) c.draw(core, i);
        core->Gfx_EndScene();
        // The full batch is flushed when the buffer runs out, and the remainder is flushed at
        // EndScene.
        ASSERT_EQ(Draws().size(), 2u);
        EXPECT_EQ(Draws()[0].type, c.type);
        EXPECT_EQ(Draws()[0].indexed, c.indexed);
        EXPECT_EQ(Draws()[0].primitiveCount, c.fullBatch * c.perPrimitive);
        // Next, the second call's first x must be the last primitive's index: 1000 % 100 = 0 for
        // quads, 2000 for lines and 1333 for triangles.
        EXPECT_EQ(Draws()[1].primitiveCount, 1 * c.perPrimitive);
        // The last primitive is the first of the second call, not lost or repeated.
        EXPECT_FLOAT_EQ(Draws()[1].vertices.at(0).x, float(c.fullBatch % (c.indexed ? 100 : c.count)));
    }
    // The quads' call reads four vertices per quad through the fixed quad indices.
    const std::vector<uint16_t> indices = fakes.gfx->BoundIndices();
    // One index list covers the whole buffer: 1000 quads times 6 indices.
    ASSERT_EQ(indices.size(), 6000u);
    // Quad 1 (indices 6 to 11) uses vertices 4 to 7 as triangles (4,5,6) and (6,7,4), so quad n
    // uses 4n plus {0,1,2,2,3,0}.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
              (std::vector<uint16_t>{4, 5, 6, 6, 7, 4}));
}

TEST_F(CoreDrawingTest, ALineEndsAQuadBatchAndDrawsUntexturedWithTheDefaultBlend) {
    StartWindowed();
    const ostTexture texture = core->Texture_Create(8, 8);
    Begin();
    ostMaskedQuad quad = MakeQuad(0, 0, 10, 10, texture);
    // An additive code on the quads, so the line's default blend can only come from being set
    // afresh, not inherited.
    quad.blend = BLEND_COLORADD | BLEND_ALPHAADD;
    core->Gfx_RenderQuad(&quad);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_RenderLine(0, 0, 100, 100, 0xFF00FF00);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 2u);
    // Both quads share one call: 2 quads times 2 triangles.
    EXPECT_EQ(Draws()[0].primitiveCount, 4);
    EXPECT_EQ(Draws()[0].state.textures[0], core->DeviceTexture(texture));
    // The colour-add code gives destination factor One and Add in stage 0.
    EXPECT_EQ(Draws()[0].state.Get(RenderState::DestBlend), Blend(BlendFactor::One));
    EXPECT_EQ(Draws()[0].state.Get(0, TextureStageState::ColorOp), static_cast<uint32_t>(TextureOp::Add));

    const auto& line = Draws()[1];
    EXPECT_EQ(line.type, PrimitiveType::LineList);
    // Both texture stages are empty for the line.
    EXPECT_EQ(line.state.textures[0], nullptr);
    EXPECT_EQ(line.state.textures[1], nullptr);
    EXPECT_EQ(line.state.Get(RenderState::DestBlend), Blend(BlendFactor::InvSrcAlpha));
    EXPECT_EQ(line.state.Get(0, TextureStageState::ColorOp), static_cast<uint32_t>(TextureOp::Modulate));
    ASSERT_EQ(line.vertices.size(), 2u);
    EXPECT_EQ(line.vertices[1].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(line.vertices[1].x, 100.0f);
}

TEST_F(CoreDrawingTest, MaskedQuadsOfOneBatchShareTheLastQuadsMaskMatrix) {
    StartWindowed();
    const ostTexture image = core->Texture_Create(64, 64);
    const ostTexture mask = core->Texture_Create(32, 16);
    Begin();
    ostMaskedQuad first = MakeQuad(0, 0, 10, 10, image);
    first.maskTex = mask;
    ostMaskedQuad second = first;
    second.v[1].tx = second.v[2].tx = 0.5f;  // half the image across the whole mask
    second.maskScaleX = 2.0f;
    second.maskOffsetX = 0.25f;
    second.maskOffsetY = 0.125f;
    core->Gfx_RenderQuad(&first);
    core->Gfx_RenderQuad(&second);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    // The mask's stage transform. With one call for both quads, only the second quad's values can
    // be in it.
    const Matrix& m = Draws()[0].state.Transform(TransformType::Texture1);
    // 64 × 0.5 / (32 × 1) / 2 = 0.5: image width times the image span, over mask width times the
    // mask span, divided by maskScaleX.
    EXPECT_FLOAT_EQ(m.m[0][0], 64 * 0.5f / (32 * 1.0f) / 2.0f);
    // 64 × 1 / (16 × 1) = 4; the height ratio of image to mask.
    EXPECT_FLOAT_EQ(m.m[1][1], 64 * 1.0f / (16 * 1.0f));
    // The mask offsets enter the translation row negated.
    EXPECT_FLOAT_EQ(m.m[2][0], -0.25f);
    EXPECT_FLOAT_EQ(m.m[2][1], -0.125f);
    EXPECT_EQ(Draws()[0].state.textures[1], core->DeviceTexture(mask));
    // Count2 makes the device apply the stage-1 transform to two-component coordinates.
    EXPECT_EQ(Draws()[0].state.Get(1, TextureStageState::TextureTransformFlags),
              static_cast<uint32_t>(TextureTransform::Count2));

    // Mask coordinates that span nothing, or a zero mask scale, leave the mask unscaled rather
    // than dividing by zero.
    Begin();
    ostMaskedQuad flat = first;
    // Both tx2 values equal, so the mask span across x is zero.
    flat.v[1].tx2 = flat.v[0].tx2;
    flat.maskScaleY = 0.0f;
    core->Gfx_RenderQuad(&flat);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    // Both diagonal entries fall back to 1 rather than becoming infinite or NaN.
    EXPECT_FLOAT_EQ(Draws()[0].state.Transform(TransformType::Texture1).m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(Draws()[0].state.Transform(TransformType::Texture1).m[1][1], 1.0f);
}

TEST_F(CoreDrawingTest, EveryBlendCodeSetsTheWholeBlendState) {
    StartWindowed();
    struct Expected {
        int blend;
        BlendFactor source, destination;
        bool zWrite;
        TextureOp colorOp;
    };
    // In this order: each code must not inherit anything of the one before it.
    const Expected sequence[] = {
        {BLEND_CUSTOM | BLEND_ALPHABLEND | BLEND_SRC_ONE | BLEND_DST_ONE, BlendFactor::One, BlendFactor::One, false,
         TextureOp::Modulate},
        {BLEND_DEFAULT, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, false, TextureOp::Modulate},
        {BLEND_COLORADD | BLEND_ZWRITE, BlendFactor::SrcAlpha, BlendFactor::One, true, TextureOp::Add},
        {BLEND_CUSTOM | BLEND_COLORADD | BLEND_ZWRITE | BLEND_SRC_DESTCOLOR | BLEND_DST_ZERO, BlendFactor::DestColor,
         BlendFactor::Zero, false, TextureOp::Modulate},
        {BLEND_COLORADD | BLEND_ZWRITE, BlendFactor::SrcAlpha, BlendFactor::One, true, TextureOp::Add},
        {BLEND_CUSTOM, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, false, TextureOp::Modulate},
        {BLEND_CUSTOM | BLEND_SRC_INVDESTCOLOR | BLEND_SRC_ZERO | BLEND_DST_INVDESTCOLOR, BlendFactor::Zero,
         BlendFactor::InvDestColor, false, TextureOp::Modulate},
        {BLEND_ALPHABLEND | BLEND_ZWRITE, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, true, TextureOp::Modulate},
    };
    // Consecutive codes all differ, so every quad gets its own call and its own recorded state.
    // Custom codes ignore the colour-add and z-write flags. Custom with no factor bits gives
    // SrcAlpha and InvSrcAlpha. Custom with two source bits gives Zero.
    Begin();
    for (const Expected& e : sequence) {
        ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
        quad.blend = e.blend;
        core->Gfx_RenderQuad(&quad);
    }
    core->Gfx_EndScene();
    // One call per quad; a repeated code (entries 3 and 5) still splits because a different code
    // lies between them.
    ASSERT_EQ(Draws().size(), std::size(sequence));
    for (size_t i = 0; i < std::size(sequence); ++i) {
        SCOPED_TRACE(sequence[i].blend);
        const auto& state = Draws()[i].state;
        EXPECT_EQ(state.Get(RenderState::SrcBlend), Blend(sequence[i].source));
        EXPECT_EQ(state.Get(RenderState::DestBlend), Blend(sequence[i].destination));
        EXPECT_EQ(state.Get(RenderState::ZWriteEnable), sequence[i].zWrite ? 1u : 0u);
        EXPECT_EQ(state.Get(0, TextureStageState::ColorOp), static_cast<uint32_t>(sequence[i].colorOp));
        // Stage 1 stays Modulate with alpha from its texture, whatever the code.
        EXPECT_EQ(state.Get(1, TextureStageState::ColorOp), static_cast<uint32_t>(TextureOp::Modulate));
        EXPECT_EQ(state.Get(1, TextureStageState::AlphaArg1), static_cast<uint32_t>(TextureArg::Texture));
    }
}

TEST_F(CoreDrawingTest, NothingIsDrawnOutsideASceneAndASceneOpensOnce) {
    StartWindowed();
    fakes.gfx->ForgetCalls();
    const ostMaskedQuad quad = MakeQuad(0, 0, 10, 10);
    // Before any BeginScene: these draws are dropped.
    core->Gfx_RenderQuad(&quad);
    core->Gfx_RenderLine(0, 0, 1, 1);
    int maximum = -1;
    // Outside a scene StartBatch lends nothing and leaves maximum as it was.
    EXPECT_EQ(core->Gfx_StartBatch(OSTPRIM_QUADS, nullptr, nullptr, 2, &maximum), nullptr);
    EXPECT_EQ(maximum, -1);
    // With no batch lent, finishing one records nothing.
    core->Gfx_FinishBatch(10);

    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_RenderQuad(&quad);
    // A second open fails with the error message, but the quad already queued in the open scene
    // survives.
    EXPECT_FALSE(core->Gfx_BeginScene());
    EXPECT_STREQ(core->System_GetErrorMessage(), "Gfx_BeginScene: Scene is already being rendered");
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    // Only the two quads queued in the open scene.
    ASSERT_EQ(Draws().size(), 1u);
    // Two quads times two triangles.
    EXPECT_EQ(Draws()[0].primitiveCount, 4);
    EXPECT_EQ(fakes.gfx->beginScenes, 1);
    EXPECT_EQ(fakes.gfx->endScenes, 1);
    // One present for the one scene that ended.
    EXPECT_EQ(fakes.gfx->presents, 1);
    core->Gfx_EndScene();  // a second end has nothing to end
    EXPECT_EQ(fakes.gfx->endScenes, 1);
}

TEST_F(CoreDrawingTest, StartBatchLendsTheBufferAndFinishBatchKeepsWithinIt) {
    StartWindowed();
    const ostTexture texture = core->Texture_Create(4, 4);
    Begin();
    int maximum = 0;
    // Lends the core's vertex buffer directly. maximum reports how many primitives of the chosen
    // kind fit: 1000 quads.
    ostVertex* vertices = core->Gfx_StartBatch(OSTPRIM_QUADS, texture, nullptr, BLEND_DEFAULT, &maximum);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(maximum, 1000);
    // 8 vertices for 2 quads. y is 2i, so vertex 7 has y 14.
    for (int i = 0; i < 8; ++i) vertices[i] = ostVertex{float(i), 2.0f * i, 0.5f, 0xFF0000FF, 0, 0, 0, 0};
    // The count is in quads: 2 quads become 4 triangles.
    core->Gfx_FinishBatch(2);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitiveCount, 4);
    ASSERT_EQ(Draws()[0].vertices.size(), 8u);
    EXPECT_FLOAT_EQ(Draws()[0].vertices[7].y, 14.0f);
    EXPECT_EQ(Draws()[0].state.textures[0], core->DeviceTexture(texture));

    Begin();
    // An unrecognised primitive code is refused with no buffer.
    EXPECT_EQ(core->Gfx_StartBatch(7, nullptr, nullptr, BLEND_DEFAULT, &maximum), nullptr);
    ASSERT_NE(core->Gfx_StartBatch(OSTPRIM_LINES, nullptr, nullptr, BLEND_DEFAULT, &maximum), nullptr);
    // For lines the same buffer holds 2000 primitives.
    EXPECT_EQ(maximum, 2000);
    // The count is capped at maximum, so 2000 lines are drawn, not 99999.
    core->Gfx_FinishBatch(99999);  // more than the buffer holds
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].primitiveCount, 2000);
}

TEST_F(CoreDrawingTest, TriangleListsDrawOnlyWholeTrianglesOfExistingVertices) {
    StartWindowed();
    ostTriangleList list;
    for (int i = 0; i < 4; ++i) list.vertices.push_back(ostVertex{float(i), 0, 0.5f, 0xFFFFFFFF, 0, 0, 0, 0});
    // (0,1,2) and (2,3,0) are drawn. (0,1,9) names a vertex that doesn't exist and is dropped, and
    // the trailing 3 completes no triangle.
    list.indices = {0, 1, 2, 2, 3, 0, 0, 1, 9, 3};  // a bad index and a stray one
    Begin();
    core->Gfx_RenderTriangleList(&list);
    list.indices.clear();
    // An empty index list adds no call.
    core->Gfx_RenderTriangleList(&list);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].type, PrimitiveType::TriangleList);
    // Expanded into plain vertices, one copy per kept index, in index order.
    EXPECT_FALSE(Draws()[0].indexed);
    EXPECT_EQ(Draws()[0].primitiveCount, 2);
    std::vector<float> xs;
    for (const Vertex& v : Draws()[0].vertices) xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 2, 3, 0}));

    // A list longer than one batch continues in the next.
    list.indices.clear();
    // 1400 triangles: 1333 fill the first call (3999 vertices) and 67 go to the second.
    for (int i = 0; i < 1400; ++i) list.indices.insert(list.indices.end(), {0, 1, 2});
    Begin();
    core->Gfx_RenderTriangleList(&list);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].primitiveCount, 1333);
    EXPECT_EQ(Draws()[1].primitiveCount, 67);
}

// Logical points land on back-buffer pixel (s x u + mx - 0.5, s x v + my - 0.5) in every layout.
TEST_F(CoreDrawingTest, TheDefaultClippingPutsLogicalPointsWhereTheLayoutSays) {
    struct Layout {
        const char* what;
        bool windowed, widescreen;
        int displayWidth, displayHeight;
        // Back-buffer pixels per logical unit.
        float scale;
        // Where logical (0, 0) sits in the back buffer, before the half-pixel shift.
        int marginX, marginY;
        Viewport viewport;
    };
    // For 1920 × 1080, 1080 / 768 = 1.40625, and 1024 × 1.40625 = 1440 leaves (1920 − 1440) / 2 =
    // 240 each side. For 1280 × 1024, 1280 / 1024 = 1.25, and 768 × 1.25 = 960 leaves (1024 − 960)
    // / 2 = 32. Windowed widescreen has (1366 − 1024) / 2 = 171.
    const Layout layouts[] = {
        {"windowed", true, false, 1920, 1080, 1.0f, 0, 0, {0, 0, 1024, 768}},
        {"windowed widescreen", true, true, 1920, 1080, 1.0f, 171, 0, {0, 0, 1366, 768}},
        {"full screen", false, false, 1920, 1080, 1.0f, 0, 0, {0, 0, 1024, 768}},
        {"full-screen widescreen 1920 x 1080", false, true, 1920, 1080, 1.40625f, 240, 0, {0, 0, 1919, 1080}},
        {"full-screen widescreen 1280 x 1024", false, true, 1280, 1024, 1.25f, 0, 32, {0, 32, 1280, 960}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(Start(l.windowed, l.widescreen, l.displayWidth, l.displayHeight));
        Begin();
        const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
        core->Gfx_RenderQuad(&quad);
        core->Gfx_EndScene();
        ASSERT_EQ(Draws().size(), 1u);
        const auto& state = Draws()[0].state;
        EXPECT_EQ(state.viewport.x, l.viewport.x);
        EXPECT_EQ(state.viewport.y, l.viewport.y);
        EXPECT_EQ(state.viewport.width, l.viewport.width);
        EXPECT_EQ(state.viewport.height, l.viewport.height);
        // The corners of the logical screen plus one fractional point.
        for (Point p : {Point{0, 0}, Point{100, 50}, Point{1023, 767}, Point{512.5f, 384.25f}}) {
            const Point pixel = ToPixel(state, p.x, p.y);
            // The 0.5 shift puts logical pixel centres on whole device pixels.
            EXPECT_NEAR(pixel.x, l.scale * p.x + l.marginX - 0.5f, 1e-3f) << p.x;
            EXPECT_NEAR(pixel.y, l.scale * p.y + l.marginY - 0.5f, 1e-3f) << p.y;
        }
        // Each layout needs a fresh core started with its own settings.
        TearDown();
        SetUp();
    }
}

TEST_F(CoreDrawingTest, ClippingRectanglesAreCutToTheVisibleArea) {
    StartWindowed(true);  // 1366 wide, the logical screen 171 pixels in
    Begin();
    // x: 100 plus the 171 margin is 271.
    EXPECT_TRUE(core->Gfx_SetClipping(100, 50, 200, 100, true));
    Viewport vp = fakes.gfx->GetViewport();
    EXPECT_EQ(vp.x, 271);
    EXPECT_EQ(vp.y, 50);
    EXPECT_EQ(vp.width, 200);
    EXPECT_EQ(vp.height, 100);
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    const Point corner = ToPixel(Draws()[0].state, 100, 50);  // the clip rectangle's corner
    // The rectangle's corner lands half a pixel before 271 and 50, on the pixel centre.
    EXPECT_NEAR(corner.x, 270.5f, 1e-3f);
    EXPECT_NEAR(corner.y, 49.5f, 1e-3f);

    // Reaching into the left margin is allowed up to its edge.
    ASSERT_TRUE(core->Gfx_SetClipping(-500, 0, 600, 100, true));
    // The left edge −500 + 171 = −329 is clamped to 0, and the right edge −500 + 600 + 171 = 271
    // gives width 271.
    vp = fakes.gfx->GetViewport();
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.width, 271);

    // Wholly outside: refused, the viewport stays.
    for (auto rect : {std::array<int, 4>{5000, 0, 10, 10}, {-900, 0, 100, 100}, {0, 800, 10, 10}, {10, 10, 0, 5}}) {
        // In turn: beyond the right edge, ending left of the margin (−900 + 100 + 171 < 0), below
        // 768 and of zero width.
        EXPECT_FALSE(core->Gfx_SetClipping(rect[0], rect[1], rect[2], rect[3], true));
        // Still the width set by the last accepted call.
        EXPECT_EQ(fakes.gfx->GetViewport().width, 271);
    }

    // Zeros, not given: the whole visible area with both margins again.
    EXPECT_TRUE(core->Gfx_SetClipping());
    // The whole 1366 × 768 back buffer, margins included.
    vp = fakes.gfx->GetViewport();
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 0);
    EXPECT_EQ(vp.width, 1366);
    EXPECT_EQ(vp.height, 768);
}

TEST_F(CoreDrawingTest, AClippingChangeDrawsWhatWasQueuedUnderTheOldOne) {
    StartWindowed();
    Begin();
    const ostMaskedQuad quad = MakeQuad(0, 0, 10, 10);
    core->Gfx_RenderQuad(&quad);
    // The quad already queued is drawn under the full viewport before the clip takes effect.
    core->Gfx_SetClipping(10, 10, 20, 20, true);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].state.viewport.width, 1024);
    // The second quad is drawn with the 20-wide viewport.
    EXPECT_EQ(Draws()[1].state.viewport.width, 20);
}

TEST_F(CoreDrawingTest, TheViewTransformMovesScalesAndTurnsAboutItsCentre) {
    StartWindowed();
    Begin();
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    core->Gfx_RenderQuad(&quad);
    // Per the case's comment: centre (100, 100), move (10, 0), a quarter turn and a scale of 2
    // both ways.
    core->Gfx_SetTransform(100, 100, 10, 0, kQuarterTurn, 2, 2);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_SetTransform(100, 100, 10, 0, 1.0f, 2, 0);  // a vertical scale of 0: no transform
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 3u);
    EXPECT_EQ(Draws()[0].state.Transform(TransformType::View), Matrix::Identity());
    // (101, 100): one to the right of the centre, doubled, turned a quarter, moved by (10, 0).
    const Matrix& view = Draws()[1].state.Transform(TransformType::View);
    // (101, 100) is 1 right of the centre. Doubled it is (2, 0), the quarter turn makes it (0,
    // −2), and adding the centre and move gives (110, 98).
    const float x = 101 * view.m[0][0] + 100 * view.m[1][0] + view.m[3][0];
    const float y = 101 * view.m[0][1] + 100 * view.m[1][1] + view.m[3][1];
    EXPECT_NEAR(x, 110.0f, 1e-4f);
    EXPECT_NEAR(y, 98.0f, 1e-4f);
    // Identity again because the vertical scale was 0.
    EXPECT_EQ(Draws()[2].state.Transform(TransformType::View), Matrix::Identity());
}

TEST_F(CoreDrawingTest, ClearingCoversTheWholeBackBufferAndOnlyBuffersThatExist) {
    StartWindowed(true);
    Begin();
    core->Gfx_Clear(0xFF102030);
    core->Gfx_EndScene();
    ASSERT_EQ(fakes.gfx->clearCalls.size(), 1u);
    const auto& clear = fakes.gfx->clearCalls[0];
    EXPECT_EQ(clear.color, 0xFF102030u);
    EXPECT_EQ(clear.flags, kClearTarget);  // no depth buffer was made
    // The clear spans the full widescreen back buffer, not only the logical 1024.
    EXPECT_EQ(clear.viewport.width, 1366);
    // Afterwards the default clipping again.
    EXPECT_EQ(fakes.gfx->GetViewport().width, 1366);

    // With a z-buffer: colour, depth 1 and stencil 1.
    core->System_Shutdown();
    // Restarts with a z-buffer requested so the presentation asks for a depth-stencil surface.
    core->System_SetStateBool(OST_ZBUFFER, true);
    ASSERT_TRUE(core->System_Initiate());
    EXPECT_TRUE(core->PresentationRecord(true, true).autoDepthStencil);
    fakes.gfx->ForgetCalls();
    core->Gfx_Clear(0);
    ASSERT_EQ(fakes.gfx->clearCalls.size(), 1u);
    // With depth present, one clear covers colour, depth and stencil.
    EXPECT_EQ(fakes.gfx->clearCalls[0].flags, kClearTarget | kClearZBuffer | kClearStencil);
    EXPECT_FLOAT_EQ(fakes.gfx->clearCalls[0].z, 1.0f);
    EXPECT_EQ(fakes.gfx->clearCalls[0].stencil, 1u);
    EXPECT_EQ(fakes.gfx->CurrentState().Get(RenderState::ZEnable), 1u);
}

TEST_F(CoreDrawingTest, StencilModesSetTheirTestAndOperation) {
    StartWindowed();
    struct Case {
        int mode;
        CompareFunc func;
        uint32_t ref;
        StencilOp pass;
    };
    const Case cases[] = {
        {0, CompareFunc::Equal, 1, StencilOp::Keep},
        {1, CompareFunc::Always, 1, StencilOp::Replace},
        {2, CompareFunc::Always, 0, StencilOp::Replace},
        {3, CompareFunc::Always, 0, StencilOp::IncrementSaturate},
        {4, CompareFunc::Always, 0, StencilOp::DecrementSaturate},
    };
    for (const Case& c : cases) {
        core->System_SetStateInt(OST_STENCILMODE, c.mode);
        const auto& state = fakes.gfx->CurrentState();
        EXPECT_EQ(state.Get(RenderState::StencilFunc), static_cast<uint32_t>(c.func)) << c.mode;
        EXPECT_EQ(state.Get(RenderState::StencilPass), static_cast<uint32_t>(c.pass)) << c.mode;
        // Modes 3 and 4 only change the value in place, so their reference is not checked.
        if (c.mode < 3) {
            EXPECT_EQ(state.Get(RenderState::StencilRef), c.ref) << c.mode;
        }
    }
    // Another value is only stored.
    core->System_SetStateInt(OST_STENCILMODE, 9);
    // Mode 4's operation remains current.
    EXPECT_EQ(fakes.gfx->CurrentState().Get(RenderState::StencilPass),
              static_cast<uint32_t>(StencilOp::DecrementSaturate));

    // A quad makes its own stencil mode current, in a batch of its own.
    Begin();
    ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    quad.stencilMode = 1;
    // Each quad's stencil mode differs, so each gets its own call with its own state.
    core->Gfx_RenderQuad(&quad);
    quad.stencilMode = 0;
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].state.Get(RenderState::StencilPass), static_cast<uint32_t>(StencilOp::Replace));
    EXPECT_EQ(Draws()[1].state.Get(RenderState::StencilFunc), static_cast<uint32_t>(CompareFunc::Equal));

    core->System_SetStateBool(OST_STENCIL, true);
    // The enable flag is a separate state from the mode.
    EXPECT_EQ(fakes.gfx->CurrentState().Get(RenderState::StencilEnable), 1u);
}

TEST_F(CoreDrawingTest, SamplerStatesFollowTheStateTableAndTheQuadsFlag) {
    StartWindowed();
    // A reference to the live state, so later reads see later changes.
    const auto& state = fakes.gfx->CurrentState();
    EXPECT_EQ(state.Get(0, SamplerState::MinFilter), static_cast<uint32_t>(TextureFilter::Linear));
    EXPECT_EQ(state.Get(0, SamplerState::AddressU), static_cast<uint32_t>(TextureAddress::Wrap));
    EXPECT_EQ(state.Get(1, SamplerState::AddressV), static_cast<uint32_t>(TextureAddress::Clamp));
    core->System_SetStateBool(OST_TEXTUREFILTER, false);
    // Turning filtering off switches the sampler to point filtering.
    EXPECT_EQ(state.Get(0, SamplerState::MagFilter), static_cast<uint32_t>(TextureFilter::Point));

    Begin();
    ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    quad.maskSampler = false;
    // The maskSampler flag picks wrapping or clamping for stage 0 and splits the batch when it
    // changes.
    core->Gfx_RenderQuad(&quad);
    quad.maskSampler = true;
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].state.Get(0, SamplerState::AddressU), static_cast<uint32_t>(TextureAddress::Wrap));
    EXPECT_EQ(Draws()[1].state.Get(0, SamplerState::AddressU), static_cast<uint32_t>(TextureAddress::Clamp));
    // The state table keeps the value the last quad chose.
    EXPECT_TRUE(core->System_GetStateBool(OST_TEXTURECLAMP));
}

// Start-up time is measured to this line: it marks the first frame that reached the screen. It
// goes to standard error, never to the log.
TEST_F(CoreDrawingTest, TheFirstFrameActuallyPresentedIsToldOnceOnStandardError) {
    StartWindowed();
    const std::string line = "First frame presented.\n";
    const auto count = [&line](const std::string& text) {
        size_t n = 0;
        // Searching again from one past each hit counts every occurrence of the line.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    ::testing::internal::CaptureStderr();
    const ostTarget target = core->Target_Create(32, 32, false);
    ASSERT_TRUE(core->Gfx_BeginScene(target));
    core->Gfx_EndScene();
    // Drawing into a target presents nothing, so no line is printed.
    EXPECT_EQ(count(::testing::internal::GetCapturedStderr()), 0u) << "a scene drawn into a target presents nothing";

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(core->Gfx_BeginScene());
    // Lost while the scene is open: EndScene still calls Present, but that present fails.
    fakes.gfx->cooperativeLevel = DeviceState::Lost;  // the device is lost while the scene is open
    core->Gfx_EndScene();
    EXPECT_EQ(fakes.gfx->presents, 1);
    EXPECT_EQ(count(::testing::internal::GetCapturedStderr()), 0u) << "a failed present is no presented frame";

    ::testing::internal::CaptureStderr();
    fakes.gfx->cooperativeLevel = DeviceState::Ok;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(core->Gfx_BeginScene());
        core->Gfx_EndScene();
    }
    // Three good frames print the line once, on the first.
    EXPECT_EQ(count(::testing::internal::GetCapturedStderr()), 1u);
    // The line goes to standard error only, never to the log.
    EXPECT_EQ(LogCount("First frame presented."), 0u);
}

TEST_F(CoreDrawingTest, ALostDeviceSkipsFramesUntilAResetSucceeds) {
    StartWindowed();
    const ostTexture texture = core->Texture_Create(4, 4);
    const ostTarget target = core->Target_Create(32, 32, true);
    fakes.gfx->cooperativeLevel = DeviceState::Lost;
    // A lost device is reported, and no scene can open until a reset.
    EXPECT_TRUE(core->Gfx_CheckDeviceLost());
    EXPECT_FALSE(core->Gfx_BeginScene());

    // Needing a reset: the buffers and the target's surfaces are released first (the device
    // refuses a reset otherwise), then made again.
    fakes.gfx->cooperativeLevel = DeviceState::NeedsReset;
    // The first reset fails, so that BeginScene refuses; the next one succeeds and the scene
    // opens.
    fakes.gfx->failResets = 1;
    EXPECT_FALSE(core->Gfx_BeginScene());
    EXPECT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
    // Resets were never attempted while default-pool resources were still alive.
    EXPECT_EQ(fakes.gfx->refusedResetsWithLiveResources, 0);
    EXPECT_EQ(fakes.gfx->resets.size(), 2u);
    // The vertex and index buffers, the target and its depth surface, made again after the reset.
    EXPECT_EQ(fakes.gfx->LiveDefaultPoolResources(), 4);  // vertex and index buffer, target and its depth
    ASSERT_NE(core->Target_GetTexture(target), nullptr);
    EXPECT_EQ(core->Texture_GetWidth(core->Target_GetTexture(target)), 32);
    // Managed textures keep their size across the reset.
    EXPECT_EQ(core->Texture_GetWidth(texture, true), 4);  // managed textures need nothing

    ASSERT_TRUE(core->Gfx_BeginScene(target));
    fakes.gfx->ForgetCalls();
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1, texture);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].state.renderTarget, core->DeviceTexture(core->Target_GetTexture(target)));
    // Depth testing is on because this target has a depth surface.
    EXPECT_EQ(Draws()[0].state.Get(RenderState::ZEnable), 1u);  // the target has a depth surface
}

}  // namespace
}  // namespace OstrinEngine
