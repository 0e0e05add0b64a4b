// Fonts drawing on the recording device: one quad per glyph (two with the stroke pass), the
// text drawn as it is whatever "%" it holds, colours, alignment, depth and blend of the glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "CoreTestFixture.h"
#include "core/gfx/Font.h"

namespace OstrinEngine {
namespace {

// The glyphs of the test font, 4 x 8 texels each, side by side in this order in a 64 x 8 page.
const char kGlyphs[] = "ABC %?0157dsxZ";

class FontRenderTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        page = core->Texture_Create(64, 8);
        ASSERT_NE(page, nullptr);
    }
    // A font of every glyph of kGlyphs up to (not including) `last`.
    std::unique_ptr<ostFont> MakeFont(char last = 'Z') {
        auto font = std::make_unique<ostFont>();
        font->SetTexture(0, page);
        for (int i = 0; kGlyphs[i] && kGlyphs[i] != last; ++i) {
            ostFont::SGlyph glyph;
            glyph.page = 0;
            glyph.texture = page;
            glyph.x = 4.0f * i;
            glyph.width = 4;
            glyph.height = 8;
            font->AddGlyph(static_cast<unsigned char>(kGlyphs[i]), glyph);
        }
        font->SetHeight(8);
        return font;
    }
    // The quads that `draw` draws.
    std::vector<std::array<platform::Vertex, 4>> Quads(const std::function<void()>& draw) {
        std::vector<std::array<platform::Vertex, 4>> quads;
        for (const auto& call : RecordScene(draw)) {
            EXPECT_TRUE(call.indexed);
            for (size_t i = 0; i + 3 < call.vertices.size(); i += 4)
                quads.push_back({call.vertices[i], call.vertices[i + 1], call.vertices[i + 2], call.vertices[i + 3]});
        }
        return quads;
    }
    // The characters those quads show, read back from their texture coordinates.
    static std::string Shown(const std::vector<std::array<platform::Vertex, 4>>& quads) {
        std::string text;
        for (const auto& q : quads) text += kGlyphs[static_cast<int>(std::lround(q[0].tx * 64 / 4))];
        return text;
    }

    ostTexture page = nullptr;
};

TEST_F(FontRenderTest, ContentTextIsDrawnAsItIsAndFormatsOnlyFormat) {
    auto font = MakeFont();
    ostFont& f = *font;
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::string shown;
    } cases[] = {
        {"UTF-8 text with conversions", [&] { f.RenderUtf8(0, 0, 0, "100%d%s"); }, "100%d%s"},
        {"UTF-16 text", [&] { f.Render(0, 0, 0, u"%s%%"); }, "%s%%"},
        {"UTF-8 text in a box", [&] { f.RenderBoxUtf8(0, 0, 500, 100, 0, "5%d %x"); }, "5%d %x"},
        {"UTF-16 text in a box", [&] { f.RenderBox(0, 0, 500, 100, 0, u"%%%"); }, "%%%"},
        {"a format with a text argument", [&] { f.printf(0, 0, 0, "%s", "50%d"); }, "50%d"},
        {"a format of the engine's own", [&] { f.printf(0, 0, 0, "%d%%", 7); }, "7%"},
        {"a box format", [&] { f.printfb(0, 0, 500, 100, 0, "%s", "A%dB"); }, "A%dB"},
        {"a missing glyph is drawn as ?", [&] { f.RenderUtf8(0, 0, 0, "AZ"); }, "A?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shown(Quads(c.draw)), c.shown) << c.what;
}

TEST_F(FontRenderTest, OneQuadPerGlyphTwoWithTheStroke) {
    auto font = MakeFont();
    auto plain = MakeFont('?');  // no "?": characters without a glyph are skipped
    struct Case {
        const char* what;
        ostFont* font;
        std::u16string text;
        bool stroke;
        size_t quads;
    } cases[] = {
        {"blanks are glyphs too", font.get(), u"AB C", false, 4},
        {"stroke draws every glyph twice", font.get(), u"AB C", true, 8},
        {"tags and line feeds draw nothing", font.get(), u"A<color:ff0000>B</color>\nC", false, 3},
        {"a < without > is a character", font.get(), u"A<B", false, 3},
        {"missing glyphs as ?", font.get(), u"QQA", false, 3},
        {"missing glyphs skipped without ?", plain.get(), u"QQA", false, 1},
        {"empty", font.get(), u"", false, 0},
    };
    for (const Case& c : cases) {
        c.font->SetStroke(c.stroke);
        EXPECT_EQ(Quads([&] { c.font->Render(10, 10, 0, c.text); }).size(), c.quads) << c.what;
    }
}

TEST_F(FontRenderTest, GlyphsCarryColoursTagsAlignmentDepthAndBlend) {
    auto font = MakeFont();
    font->SetColor(0x80FFFFFF);
    font->SetZ(0.25f);
    auto quads = Quads([&] { font->Render(100, 20, OSTTEXT_CENTER, u"A<color:ff0000>B</color>C\nAB"); });
    ASSERT_EQ(quads.size(), 5u);
    const uint32_t colours[] = {0x80FFFFFF, 0x80FF0000, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF};
    // The first line (12 wide) centred at 100 starts at 94, the second (8 wide) at 96, 8 lower.
    const float xs[] = {94, 98, 102, 96, 100};
    const float ys[] = {20, 20, 20, 28, 28};
    for (size_t i = 0; i < quads.size(); ++i) {
        for (const auto& v : quads[i]) {
            EXPECT_EQ(v.color, colours[i]) << i;
            EXPECT_EQ(v.z, 0.25f) << i;
        }
        EXPECT_EQ(quads[i][0].x, xs[i]) << i;
        EXPECT_EQ(quads[i][0].y, ys[i]) << i;
        EXPECT_EQ(quads[i][2].x, xs[i] + 4) << i;
        EXPECT_EQ(quads[i][2].y, ys[i] + 8) << i;
    }

    // Right alignment ends the line at x; a box aligns within itself.
    quads = Quads([&] { font->Render(100, 0, OSTTEXT_RIGHT, u"ABC"); });
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2][1].x, 100.0f);
    quads = Quads([&] { font->RenderBox(0, 0, 100, 50, OSTTEXT_RIGHT | OSTTEXT_BOTTOM, u"AB"); });
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1][2].x, 100.0f);
    EXPECT_EQ(quads[1][2].y, 50.0f);

    // The blend mode goes to every glyph, those added later included.
    font->SetBlendMode(BLEND_COLORADD | BLEND_ALPHABLEND);
    EXPECT_EQ(font->GetGlyph(U'A')->sprite->GetBlendMode(), BLEND_COLORADD | BLEND_ALPHABLEND);
    ostFont::SGlyph late;
    late.texture = page;
    late.width = late.height = 4;
    font->AddGlyph(U'L', late);
    EXPECT_EQ(font->GetGlyph(U'L')->sprite->GetBlendMode(), BLEND_COLORADD | BLEND_ALPHABLEND);
    EXPECT_EQ(font->GetGlyph(U'L')->sprite->GetZ(), 0.25f);
}

}  // namespace
}  // namespace OstrinEngine
