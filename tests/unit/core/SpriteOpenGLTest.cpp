// Sprites drawn for real (OpenGL offscreen): hot spot, flip, colour, blend mode and mask land
// on the expected pixels.
#include <gtest/gtest.h>

#include "GlTestFixture.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {
namespace {

class SpriteOpenGLTest : public testing::GlFixture {};

TEST_F(SpriteOpenGLTest, HotSpotFlipAndColourPlaceTheTexels) {
    // Columns red, green, blue, white; two rows.
    const ostTexture texture = MakeTexture(4, 2, {kRed, kGreen, kBlue, kWhite, kRed, kGreen, kBlue, kWhite});
    ostSprite plain(texture, 0, 0, 4, 2);
    plain.SetHotSpot(1, 1);
    ostSprite flipped(plain);
    flipped.SetFlip(true, false);
    flipped.SetColor(0xFFFFFF00);  // multiplied: white becomes yellow, blue black
    ostSprite part(texture, 1, 0, 2, 1);  // green and blue of the top row, stretched
    BeginCleared();
    plain.Render(50, 50);
    flipped.Render(50, 60);
    part.RenderStretch(100, 100, 108, 102);
    EndAndReadBack();

    const uint32_t plainRow[] = {kRed, kGreen, kBlue, kWhite};
    const uint32_t flippedRow[] = {0xFFFFFF00, kBlack, kGreen, kRed};
    for (int i = 0; i < 4; ++i) {
        // The hot spot (1, 1) is at the given point: the sprite starts one pixel up and left.
        EXPECT_EQ(Pixel(49 + i, 49), plainRow[i]) << i;
        EXPECT_EQ(Pixel(49 + i, 50), plainRow[i]) << i;
        EXPECT_EQ(Pixel(49 + i, 59), flippedRow[i]) << i;
    }
    EXPECT_EQ(Pixel(48, 49), kBlack);
    EXPECT_EQ(Pixel(53, 49), kBlack);
    EXPECT_EQ(Pixel(49, 51), kBlack);
    EXPECT_EQ(Pixel(49, 48), kBlack);
    for (int x = 100; x < 104; ++x) EXPECT_EQ(Pixel(x, 101), kGreen) << x;
    for (int x = 104; x < 108; ++x) EXPECT_EQ(Pixel(x, 100), kBlue) << x;
    EXPECT_EQ(Pixel(108, 100), kBlack);
    EXPECT_EQ(Pixel(100, 102), kBlack);
}

TEST_F(SpriteOpenGLTest, BlendModesAndRotation) {
    const ostTexture red = MakeTexture(2, 2, std::vector<uint32_t>(4, kRed));
    ostSprite added(red, 0, 0, 2, 2);
    added.SetBlendMode(BLEND_COLORADD | BLEND_ALPHABLEND);
    added.SetColor(0xFF00FF00);  // red + green
    ostSprite half(nullptr, 0, 0, 8, 8);
    half.SetColor(0x800000FF);  // half-transparent blue over white
    ostSprite turned(red, 0, 0, 2, 2);  // 2 x 2 scaled to 8 x 4, a quarter turn about its corner
    BeginCleared(kWhite);
    added.RenderEx(10, 10, 0, 4, 4);
    half.Render(30, 10);
    turned.RenderEx(60, 10, 1.5707963f, 4, 2);
    EndAndReadBack();

    EXPECT_EQ(Pixel(10, 10), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(17, 17), 0xFFFFFF00u);
    EXPECT_EQ(Pixel(18, 17), kWhite);
    const uint32_t mixed = Pixel(34, 14);
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 2);
    EXPECT_EQ(mixed & 0xFF, 0xFFu);
    // 8 wide becomes 8 down, 4 high becomes 4 to the left of x = 60.
    EXPECT_EQ(Pixel(57, 11), kRed);
    EXPECT_EQ(Pixel(56, 17), kRed);
    EXPECT_EQ(Pixel(55, 12), kWhite);
    EXPECT_EQ(Pixel(60, 12), kWhite);
    EXPECT_EQ(Pixel(58, 18), kWhite);
}

// A white 8 x 4 sprite drawn blue over red through an 8 x 4 mask whose left half is
// transparent.
class MaskedSpriteFixture : public testing::GlFixture {
protected:
    void SetUp() override {
        testing::GlFixture::SetUp();
        if (HasFatalFailure()) return;
        white = MakeTexture(8, 4, std::vector<uint32_t>(32, kWhite));
        std::vector<uint32_t> maskTexels(32, 0xFFFFFFFF);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) maskTexels[static_cast<size_t>(y * 8 + x)] = 0x00FFFFFF;
        mask = MakeTexture(8, 4, maskTexels);
    }
    // The sprite drawn at (20, 20) with its mask moved `maskX` pixels to the right: the mask is
    // clamped at its edges, so the first 4 + maskX columns stay hidden.
    void ExpectMaskedAt(float maskX) {
        const int hidden = 4 + static_cast<int>(maskX);
        for (int y = 20; y < 24; ++y) {
            for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(20 + x, y), x < hidden ? kRed : kBlue) << x << "," << y;
            EXPECT_EQ(Pixel(28, y), kRed);
        }
    }

    ostTexture white = nullptr, mask = nullptr;
};

class SpriteMaskOpenGLTest : public MaskedSpriteFixture, public ::testing::WithParamInterface<float> {};

TEST_P(SpriteMaskOpenGLTest, AMaskHidesWhereItIsTransparentAndMovesUnderTheSprite) {
    ostSprite sprite(white, 0, 0, 8, 4);
    sprite.SetColor(kBlue);
    sprite.SetMask(mask, 0, 0, 8, 4);
    sprite.SetMaskPosition(GetParam(), 0);
    BeginCleared(kRed);
    sprite.Render(20, 20);
    EndAndReadBack();
    ExpectMaskedAt(GetParam());
}

INSTANTIATE_TEST_SUITE_P(MaskPositions, SpriteMaskOpenGLTest, ::testing::Values(0.0f, 2.0f));

class SpriteMaskScenesOpenGLTest : public MaskedSpriteFixture {};

TEST_F(SpriteMaskScenesOpenGLTest, AMaskMovedBetweenScenesOfOneDeviceShowsWhereItWasMoved) {
    // Every scene is read back after it was presented: each must show its own placement, never
    // the scene before (a fault that showed in about every other scene, hence the rounds).
    ostSprite sprite(white, 0, 0, 8, 4);
    sprite.SetColor(kBlue);
    sprite.SetMask(mask, 0, 0, 8, 4);
    const float placements[] = {0.0f, 2.0f, -2.0f, 3.0f};
    for (int round = 0; round < 5; ++round) {
        for (const float maskX : placements) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", mask at " << maskX);
            sprite.SetMaskPosition(maskX, 0);
            BeginCleared(kRed);
            sprite.Render(20, 20);
            EndAndReadBack();
            ExpectMaskedAt(maskX);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace OstrinEngine
