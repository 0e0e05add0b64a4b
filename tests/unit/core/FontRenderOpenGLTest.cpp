// A font loaded from files the test writes (a bitmap-font description and a PNG page) and drawn
// for real (OpenGL offscreen): alignment and an inline colour tag land on the expected pixels.
#include <gtest/gtest.h>

#include "GlTestFixture.h"
#include "TestFontFiles.h"
#include "core/gfx/Font.h"

namespace OstrinEngine {
namespace {

class FontRenderOpenGLTest : public testing::GlFixture {};

TEST_F(FontRenderOpenGLTest, ALineWithAlignmentAndAColourTag) {
    // Three 8 x 8 glyphs (and "%" and a space): A's left half, all of B and C's top half are opaque
    // white; the rest of the page is transparent.
    ostFont font(testing::WriteTestFont(temp / "Data/Fonts"), false);
    ASSERT_EQ(font.GetGlyphCount(), 5u);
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
