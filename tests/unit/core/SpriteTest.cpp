// Sprites on the recording device: texture coordinates, flips and hot spots, where each way of
// drawing puts the four corners, the mask offset, bounding boxes and the core reference that
// every sprite holds.
#include "core/gfx/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "CoreTestFixture.h"
#include "core/gfx/ColorRGB.h"
#include "core/gfx/Vector.h"

namespace OstrinEngine {
namespace {

// A quarter turn, π/2 radians, used both as a rotation angle for drawing and as the expected
// result of the vector angle checks.
constexpr float kQuarterTurn = 1.5707963267948966f;

// One position pair, used both for drawn vertex positions and for expected texture coordinates.
struct Corner {
    float x, y;
};

// The fixture provides `texture`; the coordinates in the first test show it is 64 x 32 texels.
class SpriteTest : public testing::TexturedCoreFixture {
protected:
    // The corners of the only quad drawn by `draw`, in vertex order.
    std::vector<Corner> Drawn(const std::function<void()>& draw) {
        // The recorded draw calls of a scene that runs `draw`; each helper call expects exactly
        // one quad.
        const auto& draws = RecordScene(draw);
        std::vector<Corner> corners;
        // EXPECT rather than ASSERT, because gtest allows ASSERT only in void functions; an empty
        // result then fails the size check in ExpectCorners instead.
        EXPECT_EQ(draws.size(), 1u);
        if (draws.empty()) return corners;
        const auto& call = draws[0];
        // A quad is drawn as two triangles.
        EXPECT_EQ(call.primitiveCount, 2);
        // Bounded by the vertex count, so a short call gives fewer corners and the size check
        // reports it rather than reading past the end.
        for (size_t i = 0; i < 4 && i < call.vertices.size(); ++i)
            corners.push_back({call.vertices[i].x, call.vertices[i].y});
        return corners;
    }
    // A tolerance of 1e-4, because the float quarter turn has a cosine that is not exactly 0, so
    // rotated corners are off by a tiny amount.
    static void ExpectCorners(const std::vector<Corner>& got, const std::vector<Corner>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "corner " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "corner " << i;
        }
    }
    // Compares texture coordinates exactly, in vertex order: top-left, top-right, bottom-right,
    // bottom-left.
    static void ExpectCoords(const ostSprite& sprite, const std::vector<Corner>& want) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(sprite.GetQuad().v[i].tx, want[i].x) << "vertex " << i;
            EXPECT_FLOAT_EQ(sprite.GetQuad().v[i].ty, want[i].y) << "vertex " << i;
        }
    }
};

TEST_F(SpriteTest, DefaultsAndTextureCoordinates) {
    // Rectangle (16, 8, 32, 16) on the 64 x 32 texture: u runs 16/64 = 0.25 to 48/64 = 0.75, and v
    // runs 8/32 = 0.25 to 24/32 = 0.75.
    ostSprite sprite(texture, 16, 8, 32, 16);
    EXPECT_EQ(sprite.GetBlendMode(), BLEND_DEFAULT);
    EXPECT_EQ(sprite.GetMask(), nullptr);
    EXPECT_EQ(sprite.GetQuad().stencilMode, 0);
    EXPECT_TRUE(sprite.GetQuad().maskSampler);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sprite.GetColor(i), 0xFFFFFFFFu);
        EXPECT_EQ(sprite.GetZ(i), 0.5f);
    }
    EXPECT_EQ(sprite.GetTextureWidth(), 64.0f);
    ExpectCoords(sprite, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});

    // Without a texture the size is 1 x 1: the coordinates are the rectangle in pixels.
    ostSprite plain(nullptr, 16, 8, 32, 16);
    // A null texture counts as 1 x 1, so the coordinates are the rectangle divided by 1.
    EXPECT_EQ(plain.GetTextureWidth(), 1.0f);
    ExpectCoords(plain, {{16, 8}, {48, 8}, {48, 24}, {16, 24}});
}

TEST_F(SpriteTest, AnotherTextureKeepsTheSameTexelsSelected) {
    ostSprite sprite(texture, 16, 8, 32, 16);
    // Same size as the fixture's texture, so the normalised coordinates do not change.
    const ostTexture same = core->Texture_Create(64, 32);
    sprite.SetTexture(same);
    EXPECT_EQ(sprite.GetTexture(), same);
    ExpectCoords(sprite, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});
    const ostTexture bigger = core->Texture_Create(128, 128);
    sprite.SetTexture(bigger);
    // On 128 x 128 the same pixel rectangle gives 16/128 = 0.125 to 48/128 = 0.375 across and
    // 8/128 = 0.0625 to 24/128 = 0.1875 down.
    ExpectCoords(sprite, {{0.125f, 0.0625f}, {0.375f, 0.0625f}, {0.375f, 0.1875f}, {0.125f, 0.1875f}});
    sprite.SetTexture(nullptr);
    ExpectCoords(sprite, {{16, 8}, {48, 8}, {48, 24}, {16, 24}});
}

TEST_F(SpriteTest, FlipsSwapCoordinatesAndTheHotSpotFollowsOnlyWhenAsked) {
    ostSprite sprite(nullptr, 0, 0, 100, 50);
    sprite.SetHotSpot(10, 5);
    const std::vector<Corner> plain = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    const std::vector<Corner> mirrored = {{100, 0}, {0, 0}, {0, 50}, {100, 50}};

    sprite.SetFlip(true, false, true);
    ExpectCoords(sprite, mirrored);
    EXPECT_EQ(sprite.GetHotX(), 10.0f);  // the flag was off before the call
    // Repeating the same flip leaves the coordinates mirrored rather than toggling them back, and
    // hot X stays 10.
    sprite.SetFlip(true, false, true);
    ExpectCoords(sprite, mirrored);
    EXPECT_EQ(sprite.GetHotX(), 10.0f);
    // The flag stored by the previous call is on and the horizontal flip changes, so hot X
    // mirrors: 100 - 10 = 90; hot Y keeps 5 because the vertical flip did not change.
    sprite.SetFlip(false, false, false);
    ExpectCoords(sprite, plain);
    EXPECT_EQ(sprite.GetHotX(), 90.0f);
    EXPECT_EQ(sprite.GetHotY(), 5.0f);

    // Both directions: the picture turns upside down and back to front; mask coordinates stay.
    sprite.SetMask(nullptr, 0, 0, 100, 50);
    sprite.SetFlip(true, true, false);
    // Both flips move each corner's texture coordinate to the diagonally opposite corner.
    ExpectCoords(sprite, {{100, 50}, {0, 50}, {0, 0}, {100, 0}});
    // Mask coordinates (tx2, ty2) are untouched by flips: vertex 0 keeps x 0 and vertex 2 keeps y
    // 50.
    EXPECT_EQ(sprite.GetQuad().v[0].tx2, 0.0f);
    EXPECT_EQ(sprite.GetQuad().v[2].ty2, 50.0f);
    bool h = false, v = false;
    sprite.GetFlip(&h, &v);
    EXPECT_TRUE(h);
    EXPECT_TRUE(v);
}

TEST_F(SpriteTest, ANewTextureRectangleStaysFlippedAndKeepsTheHotSpot) {
    ostSprite sprite(texture, 0, 0, 32, 16);
    sprite.SetHotSpot(4, 2);
    sprite.SetFlip(true, false, true);
    // New rectangle on the 64 x 32 texture: u from 32/64 = 0.5 to 48/64 = 0.75, v from 16/32 = 0.5
    // to 24/32 = 0.75, with u still mirrored.
    sprite.SetTextureRect(32, 16, 16, 8);
    EXPECT_EQ(sprite.GetWidth(), 16.0f);
    EXPECT_EQ(sprite.GetHeight(), 8.0f);
    ExpectCoords(sprite, {{0.75f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.75f}, {0.75f, 0.75f}});
    // The hot spot is neither rescaled nor mirrored again by the new rectangle.
    EXPECT_EQ(sprite.GetHotX(), 4.0f);
    EXPECT_EQ(sprite.GetHotY(), 2.0f);
}

TEST_F(SpriteTest, EachWayOfDrawingPlacesTheCorners) {
    ostSprite sprite(texture, 0, 0, 20, 10);
    sprite.SetHotSpot(4, 2);
    // The hot spot (4, 2) lands on (100, 50), so the top-left corner is (96, 48) and the 20 x 10
    // size follows from it.
    ExpectCorners(Drawn([&] { sprite.Render(100, 50); }), {{96, 48}, {116, 48}, {116, 58}, {96, 58}});
    // No rotation and unit scales: exactly Render.
    ExpectCorners(Drawn([&] { sprite.RenderEx(100, 50, 0, 1, 1); }), {{96, 48}, {116, 48}, {116, 58}, {96, 58}});
    // Scales about the hot spot; a vertical scale of 0 is used as it is.
    ExpectCorners(Drawn([&] { sprite.RenderEx(100, 50, 0, 2, 0); }), {{92, 50}, {132, 50}, {132, 50}, {92, 50}});
    // A quarter turn clockwise on screen (y grows downwards).
    ExpectCorners(Drawn([&] { sprite.RenderEx(100, 50, kQuarterTurn, 1, 1); }),
                  {{102, 46}, {102, 66}, {92, 66}, {92, 46}});
    // RenderStretch ignores the hot spot and uses the given corners directly.
    ExpectCorners(Drawn([&] { sprite.RenderStretch(10, 20, 50, 80); }), {{10, 20}, {50, 20}, {50, 80}, {10, 80}});
    // Render4V takes the four positions in vertex order, as given.
    ExpectCorners(Drawn([&] { sprite.Render4V(1, 2, 3, 4, 5, 6, 7, 8); }), {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
}

TEST_F(SpriteTest, TheQuadCarriesColourDepthBlendAndTexture) {
    ostSprite sprite(texture, 0, 0, 20, 10);
    // Without an index the colour goes to every vertex; the indexed call below then overrides
    // vertex 2 only.
    sprite.SetColor(0x80FF0000);
    sprite.SetColor(0xFF00FF00, 2);
    sprite.SetZ(0.25f);
    sprite.SetBlendMode(BLEND_COLORADD | BLEND_ALPHABLEND);
    ASSERT_TRUE(core->Gfx_BeginScene());
    // Drops the calls recorded by BeginScene, so that draws[0] is the sprite's quad.
    fakes.gfx->ForgetCalls();
    sprite.Render(0, 0);
    core->Gfx_EndScene();
    ASSERT_EQ(fakes.gfx->draws.size(), 1u);
    const auto& call = fakes.gfx->draws[0];
    // The draw binds the device texture that stands behind the sprite's texture.
    EXPECT_EQ(call.state.textures[0], core->DeviceTexture(texture));
    EXPECT_EQ(call.vertices[0].color, 0x80FF0000u);
    EXPECT_EQ(call.vertices[2].color, 0xFF00FF00u);
    // SetZ without an index reaches vertex 1 as well.
    EXPECT_EQ(call.vertices[1].z, 0.25f);
    EXPECT_EQ(call.state.Get(platform::RenderState::AlphaBlendEnable), 1u);
}

TEST_F(SpriteTest, MaskOffsetFollowsTheWayOfDrawing) {
    // The mask texture is 200 x 100, so mask coordinates are divided by those sizes.
    const ostTexture mask = core->Texture_Create(200, 100);
    ostSprite sprite(texture, 0, 0, 32, 16);
    sprite.SetMaskPosition(7, 7);
    sprite.SetMask(mask, 0, 0, 32, 16);
    float px = -1, py = -1;
    sprite.GetMaskPosition(&px, &py);
    EXPECT_EQ(px, 0.0f);  // SetMask puts the mask back under the sprite
    // Mask coordinates are normalised by the mask's own size: 32/200 and 16/100.
    EXPECT_EQ(sprite.GetQuad().v[2].tx2, 32.0f / 200.0f);
    EXPECT_EQ(sprite.GetQuad().v[2].ty2, 16.0f / 100.0f);
    sprite.SetMaskPosition(20, 10);
    // From here on the mask position is (20, 10) at mask scale (2, 1); Render's offset is then 20
    // / 2 / 200 = 0.05 across and 10 / 1 / 100 = 0.1 down.
    sprite.SetMaskScale(2, 1);

    struct Case {
        const char* what;
        std::function<void()> draw;
        float offsetX, offsetY;
    } cases[] = {
        {"Render", [&] { sprite.Render(0, 0); }, 20.0f / 2 / 200, 10.0f / 100},
        {"RenderEx unrotated", [&] { sprite.RenderEx(0, 0, 0, 3, 3); }, 20.0f / 2 / 200, 10.0f / 100},
        // (0.05, 0.1) turned a quarter: (-0.1, 0.05).
        {"RenderEx rotated", [&] { sprite.RenderEx(0, 0, kQuarterTurn, 1, 1); }, -0.1f, 0.05f},
        // 32 texels over 64 pixels across, 16 over 16 down.
        {"RenderStretch", [&] { sprite.RenderStretch(0, 0, 64, 16); }, 0.5f * 20 / 200, 1.0f * 10 / 100},
        {"Render4V", [&] { sprite.Render4V(0, 0, 1, 0, 1, 1, 0, 1); }, 20.0f / 200, 10.0f / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The draw itself writes the mask offset into the quad, so it is read back only after
        // drawing.
        Drawn(c.draw);
        EXPECT_NEAR(sprite.GetQuad().maskOffsetX, c.offsetX, 1e-6f);
        EXPECT_NEAR(sprite.GetQuad().maskOffsetY, c.offsetY, 1e-6f);
    }
}

TEST_F(SpriteTest, BoundingBoxes) {
    ostSprite sprite(nullptr, 0, 0, 20, 10);
    sprite.SetHotSpot(4, 2);
    ostRect rect(-1000, -1000, 1000, 1000);
    // The box starts as -1000..1000 but the result replaces it: scaling 2 about hot X 4 gives 100
    // - 8 = 92 to 132.
    sprite.GetBoundingBoxEx(100, 50, 0, 2, 1, &rect);
    EXPECT_FALSE(rect.clean);
    EXPECT_EQ(rect.x1, 92.0f);
    EXPECT_EQ(rect.y1, 48.0f);
    EXPECT_EQ(rect.x2, 132.0f);
    EXPECT_EQ(rect.y2, 58.0f);
    // The box of the quarter-turned corners from the drawing test: x 92..102, y 46..66.
    sprite.GetBoundingBoxEx(100, 50, kQuarterTurn, 1, 1, &rect);
    EXPECT_NEAR(rect.x1, 92.0f, 1e-4f);
    EXPECT_NEAR(rect.x2, 102.0f, 1e-4f);
    EXPECT_NEAR(rect.y1, 46.0f, 1e-4f);
    EXPECT_NEAR(rect.y2, 66.0f, 1e-4f);
}

TEST_F(SpriteTest, CopiesHoldTheirOwnCoreReference) {
    // A state that lives only as long as the core object does.
    core->System_SetStateInt(OST_FXVOLUME, 37);
    {
        auto original = std::make_unique<ostSprite>(texture, 0, 0, 20, 10);
        original->SetHotSpot(3, 4);
        ostSprite copy(*original);
        ostSprite assigned(nullptr, 0, 0, 1, 1);
        assigned = copy;
        const ostSprite& self = assigned;
        // Self-assignment must keep the sprite's core reference and its texture.
        assigned = self;
        // The original goes first, so the copies must not depend on it.
        original.reset();
        EXPECT_EQ(copy.GetHotY(), 4.0f);
        EXPECT_EQ(assigned.GetTexture(), texture);
        // The copied hot spot (3, 4) placed at (3, 4) puts the top-left corner at (0, 0).
        ExpectCorners(Drawn([&] { assigned.Render(3, 4); }), {{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    }
    // Every sprite gave its reference back, no more: the core is still the same object...
    OST* again = ostCreate();
    EXPECT_EQ(again->System_GetStateInt(OST_FXVOLUME), 37);
    again->Release();
    // ...and the fixture's reference is the last one: releasing it ends the core.
    core->Release();
    // Recreated so that `core` is valid again for the fixture's teardown.
    core = static_cast<OST_Impl*>(ostCreate());
    EXPECT_NE(core->System_GetStateInt(OST_FXVOLUME), 37);
}

// --- Rectangles, vectors and colours -------------------------------------------------------

TEST(SpriteGeometryTest, RectanglesGrowToIncludePoints) {
    ostRect rect;
    // A fresh rectangle is clean; the first point sets both corners to that point.
    EXPECT_TRUE(rect.clean);
    rect.IncludePoint(5, 6);
    EXPECT_FALSE(rect.clean);
    EXPECT_EQ(rect.x1, 5.0f);
    EXPECT_EQ(rect.x2, 5.0f);
    EXPECT_EQ(rect.y1, 6.0f);
    EXPECT_EQ(rect.y2, 6.0f);
    rect.IncludePoint(-1, 10);
    rect.IncludePoint(3, 2);
    EXPECT_EQ(rect.x1, -1.0f);
    EXPECT_EQ(rect.x2, 5.0f);
    EXPECT_EQ(rect.y1, 2.0f);
    EXPECT_EQ(rect.y2, 10.0f);
}

TEST(SpriteGeometryTest, VectorArithmetic) {
    const ostVector up(0, 1), right(1, 0);
    // The signed angle from this vector to the argument: counter-clockwise from +x to +y gives
    // +π/2, and the reverse direction gives -π/2.
    EXPECT_FLOAT_EQ(ostVector(1, 0).Angle(&up), kQuarterTurn);
    EXPECT_FLOAT_EQ(ostVector(0, 1).Angle(&right), -kQuarterTurn);
    // Without an argument, the angle is taken from the x axis.
    EXPECT_FLOAT_EQ(ostVector(0, 2).Angle(), kQuarterTurn);
    EXPECT_FLOAT_EQ(ostVector(3, 4).Length(), 5.0f);

    ostVector v(1, 0);
    // Rotate works in place and returns the vector itself, so calls can be chained.
    EXPECT_EQ(v.Rotate(kQuarterTurn), &v);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);

    ostVector zero;
    // Normalising the zero vector leaves it at zero.
    zero.Normalize();
    EXPECT_EQ(zero, ostVector(0, 0));
    ostVector n(3, 4);
    n.Normalize();
    // The loose 2e-3 tolerance allows for the approximate inverse square root.
    EXPECT_NEAR(n.x, 0.6f, 2e-3f);
    EXPECT_NEAR(n.y, 0.8f, 2e-3f);
    // One Newton step with 0.4999: close to, not exactly, 1 / sqrt(x).
    EXPECT_NEAR(InvSqrt(4.0f), 0.5f, 1e-3f);
    EXPECT_NE(InvSqrt(4.0f), 0.5f);

    EXPECT_EQ(-ostVector(1, -2), ostVector(-1, 2));
    EXPECT_EQ(ostVector(1, 2) - ostVector(3, 5), ostVector(-2, -3));
    EXPECT_EQ(ostVector(1, 2) * 3, ostVector(3, 6));
    EXPECT_EQ(ostVector(3, 6) / 3, ostVector(1, 2));
}

TEST(SpriteGeometryTest, PackedColours) {
    struct Case {
        ostColorRGB color;
        uint32_t packed;
    } cases[] = {
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{0.999f, 0, 0, 1}, 0xFFFE0000u},
        {{0, 0, 0, 0}, 0u},
        {{0.5f, 0.25f, 1, 0.5f}, 0x7F7F3FFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(c.color.GetHWColor(), c.packed);
    const ostColorRGB c(0x80FF0000u);
    // 0x80 / 255 is about 0.50196.
    EXPECT_NEAR(c.a, 0.502f, 1e-3f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    const ostColorRGB sum = ostColorRGB(0.25f, 0.5f, 0, 1) * 2 + ostColorRGB(0.5f, 0, 0, 0);
    EXPECT_EQ(sum.r, 1.0f);
    EXPECT_EQ(sum.g, 1.0f);
    // Sums and scaling are not clamped: alpha 1 * 2 + 0 = 2.
    EXPECT_EQ(sum.a, 2.0f);
}

}  // namespace
}  // namespace OstrinEngine
