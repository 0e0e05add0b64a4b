// A font loaded from files the test writes (a bitmap-font description and a PNG page) and drawn
// for real (OpenGL offscreen): alignment and an inline colour tag land on the expected pixels.
#include <gtest/gtest.h>

#include "GlTestFixture.h"
#include "core/gfx/Font.h"

namespace OstrinEngine {
namespace {

class FontRenderOpenGLTest : public testing::GlFixture {};

TEST_F(FontRenderOpenGLTest, ALineWithAlignmentAndAColourTag) {
    // Three 8 x 8 glyphs: A's left half, all of B and C's top half are opaque white; the rest
    // of the page is transparent.
    std::vector<uint32_t> texels(24 * 8, 0x00000000);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool opaque = (x < 4) || (x >= 8 && x < 16) || (x >= 16 && y < 4);
            if (opaque) texels[static_cast<size_t>(y * 24 + x)] = kWhite;
        }
    }
    ASSERT_TRUE(testing::WritePicture(temp / "Data/Fonts/page.png", 24, 8, texels));
    testing::WriteFile(temp / "Data/Fonts/test.fnt",
                       "info face=\"Test\" size=8\n"
                       "common lineHeight=8 base=7 scaleW=24 scaleH=8 pages=1 packed=0\n"
                       "page id=0 file=\"page.png\"\n"
                       "chars count=3\n"
                       "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
                       "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
                       "char id=67 x=16 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
    ostFont font(temp / "Data/Fonts/test.fnt", false);
    ASSERT_EQ(font.GetGlyphCount(), 3u);
    ASSERT_NE(font.GetTexture(0), nullptr);

    BeginCleared();
    font.RenderUtf8(100, 50, OSTTEXT_CENTER, "A<color:ff0000>B</color>C");
    font.RenderUtf8(300, 100, OSTTEXT_RIGHT, "AB");
    EndAndReadBack();

    // Centred: 24 pixels wide at x = 100 start at 88.
    for (int y = 50; y < 58; ++y) {
        for (int x = 86; x < 114; ++x) {
            uint32_t expected = kBlack;
            if (x >= 88 && x < 92) expected = kWhite;                  // A's left half
            if (x >= 96 && x < 104) expected = kRed;                   // B in the tag's colour
            if (x >= 104 && x < 112 && y < 54) expected = kWhite;      // C back in the base colour
            EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(Pixel(96, 49), kBlack);
    EXPECT_EQ(Pixel(96, 58), kBlack);
    // Right-aligned: the line ends at x = 300.
    EXPECT_EQ(Pixel(284, 100), kWhite);
    EXPECT_EQ(Pixel(288, 100), kBlack);
    EXPECT_EQ(Pixel(299, 107), kWhite);
    EXPECT_EQ(Pixel(300, 100), kBlack);
    EXPECT_EQ(Pixel(283, 100), kBlack);
}

}  // namespace
}  // namespace OstrinEngine
