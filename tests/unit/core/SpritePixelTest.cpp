// The per-pixel hit test of sprites against their texture's alpha.
#include <gtest/gtest.h>

#include "CoreTestFixture.h"
#include "core/gfx/Sprite.h"
#include "core/gfx/PixelTest.h"

namespace OstrinEngine {
namespace {

class SpritePixelTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // 8 x 4 texels; the alpha of texel (x, y) is given below, the colour is always white
        // or black so only the alpha can decide.
        texture = core->Texture_Create(8, 4);
        ASSERT_NE(texture, nullptr);
        const uint32_t alphas[4][8] = {
            {255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 0, 1, 128, 0, 255, 255},
            {255, 255, 255, 0, 0, 254, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255},
        };
        uint32_t* texels = core->Texture_Lock(texture, false);
        ASSERT_NE(texels, nullptr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                texels[y * 8 + x] = (alphas[y][x] << 24) | ((x + y) % 2 ? 0xFFFFFF : 0x000000);
        core->Texture_Unlock(texture);
    }
    ostTexture texture = nullptr;
};

TEST_F(SpritePixelTest, OnlyTexelsWithSomeAlphaInsideTheSpriteAreHits) {
    // The sprite shows texels (2..5, 1..2); its hot spot is its texel (1, 1), i.e. (3, 2).
    ostSprite sprite(texture, 2, 1, 4, 2);
    sprite.SetHotSpot(1, 1);
    struct Case {
        float x, y;
        bool hit;
        const char* what;
    } cases[] = {
        {-1, -1, false, "texel (2, 1): alpha 0"},
        {0, -1, true, "texel (3, 1): alpha 1"},
        {1, -1, true, "texel (4, 1): alpha 128"},
        {2, -1, false, "texel (5, 1): alpha 0"},
        {-1, 0, true, "texel (2, 2): alpha 255"},
        {0, 0, false, "the hot spot, texel (3, 2): alpha 0"},
        {2, 0, true, "texel (5, 2): alpha 254"},
        {0.9f, -0.1f, true, "fractions truncate to texel (4, 1)"},
        {-1.01f, 0, false, "left of the sprite's origin, though the texture is opaque there"},
        {0, -1.01f, false, "above the sprite's origin, though the texture is opaque there"},
        {3, 0, false, "right of the sprite"},
        {0, 1, false, "below the sprite"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSpritePixelOpaque(sprite, c.x, c.y), c.hit) << c.what;
}

TEST_F(SpritePixelTest, NoTextureOrALockedTextureIsNoHit) {
    ostSprite blank(nullptr, 0, 0, 8, 4);
    EXPECT_FALSE(IsSpritePixelOpaque(blank, 0, 0));

    ostSprite sprite(texture, 0, 0, 8, 4);
    ASSERT_TRUE(IsSpritePixelOpaque(sprite, 0, 0));
    ASSERT_NE(core->Texture_Lock(texture, false), nullptr);
    EXPECT_FALSE(IsSpritePixelOpaque(sprite, 0, 0));
    core->Texture_Unlock(texture);
    // The test unlocks what it locked: the texture can be tested (and locked) again.
    EXPECT_TRUE(IsSpritePixelOpaque(sprite, 0, 0));
    EXPECT_TRUE(IsSpritePixelOpaque(sprite, 0, 0));

    // A rectangle reaching past the texture: the texels beyond it are no hit.
    ostSprite beyond(texture, 6, 0, 4, 4);
    EXPECT_TRUE(IsSpritePixelOpaque(beyond, 1, 0));
    EXPECT_FALSE(IsSpritePixelOpaque(beyond, 2, 0));
}

}  // namespace
}  // namespace OstrinEngine
