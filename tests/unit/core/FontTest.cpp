// The font's text arithmetic, measured as numbers: widths with tracking, spacing, scales and
// tags; where each glyph lands (alignment, justification, right-to-left, stroke); line breaking
// for boxes; line counts; formatting limits.
#include "core/gfx/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OstrinEngine {
namespace {

// A font of advances: A 10, B 12, C 10, i 1, space 5, ? 8, W 101; line height 10.
std::unique_ptr<ostFont> MetricsFont(bool withQuestionMark = true) {
    // Glyphs get no texture, so this font serves only for measuring and placing. Each glyph's
    // width equals its advance, and its height of 10 matches SetHeight(10), so one line step in
    // these tests is 10.
    auto font = std::make_unique<ostFont>();
    auto add = [&](char32_t code, float advance) {
        ostFont::SGlyph glyph;
        glyph.page = 0;
        glyph.width = advance;
        glyph.height = 10;
        glyph.xAdvance = advance;
        font->AddGlyph(code, glyph);
    };
    add(U'A', 10);
    add(U'B', 12);
    add(U'C', 10);
    add(U'i', 1);
    add(U' ', 5);
    add(U'W', 101);
    if (withQuestionMark) add(U'?', 8);
    // Six ideographs and CJK punctuation marks, 10 wide each, used by the wrapping test. In a box
    // of 40, the 95% threshold of 38 leaves room for at most three of them on a line.
    for (char32_t ideograph : {0x65E5, 0x672C, 0x8A9E, 0x3002, 0x300C, 0x300D}) add(ideograph, 10);
    // U+1F600 lies beyond 16 bits, so in a std::u16string it takes two units (a surrogate pair).
    // "A\U0001F600" therefore measures 10 + 20 = 30.
    add(0x1F600, 20);
    font->SetHeight(10);
    font->SetBitmapMetrics(true);
    return font;
}

// Runs Layout into a fresh vector, so each call returns only the placements of this one text.
std::vector<ostFont::SGlyphPlacement> Place(ostFont& font, float x, float y, int align, const std::u16string& text) {
    std::vector<ostFont::SGlyphPlacement> out;
    font.Layout(x, y, align, text, out);
    return out;
}

std::vector<float> Xs(const std::vector<ostFont::SGlyphPlacement>& placements) {
    std::vector<float> xs;
    for (const auto& p : placements) xs.push_back(p.x);
    return xs;
}

TEST(FontTest, WidthsAsNumbers) {
    // Worked widths: "A B" is 10 + 5 + 12 = 27. "AZ" measures the missing Z as "?", giving 10 + 8
    // = 18. "A<B" has no closing ">", so "<" also measures as "?", giving 30. Tracking 2 adds 2
    // after each of two glyphs: 22 + 4 = 26. SetGlyphSpacing(1, 7) adds 1 per glyph (24); its
    // second value does not change a width.
    struct Case {
        const char* what;
        std::u16string text;
        bool allLines;
        std::function<void(ostFont&)> settings;
        // More worked widths: scale 2 doubles 22 to 44, and proportion 0.5 halves it back to 22. A
        // negative scale X still measures 22. A justify width of 300 shows only when several lines
        // are measured or allLines is set; below the text's own width (5 against 10) it is not
        // used.
        float width;
    } cases[] = {
        {"plain", u"AB", false, nullptr, 22},
        {"blank", u"A B", false, nullptr, 27},
        {"missing glyph measures as ?", u"AZ", false, nullptr, 18},
        {"colour tags take no width", u"A<color:ff0000>B</color>", false, nullptr, 22},
        {"a < without > is a character", u"A<B", false, nullptr, 30},
        {"first line only", u"A\nBB", false, nullptr, 10},
        {"widest line", u"A\nBB", true, nullptr, 24},
        {"carriage returns between lines", u"A\n\r\nBB", true, nullptr, 24},
        {"tracking after every glyph", u"AB", false, [](ostFont& f) { f.SetTracking(2); }, 26},
        {"glyph spacing after every glyph", u"AB", false, [](ostFont& f) { f.SetGlyphSpacing(1, 7); }, 24},
        {"scale", u"AB", false, [](ostFont& f) { f.SetScale(2); }, 44},
        {"scale and proportion", u"AB", false, [](ostFont& f) { f.SetScale(2); f.SetProportion(0.5f); }, 22},
        {"scale X is not a width", u"AB", false, [](ostFont& f) { f.SetScaleX(-1); }, 22},
        {"justify width: one line", u"AB", false, [](ostFont& f) { f.SetJustifyWidth(300); }, 22},
        {"justify width: several lines", u"A\nB", false, [](ostFont& f) { f.SetJustifyWidth(300); }, 300},
        {"justify width: all lines", u"AB", true, [](ostFont& f) { f.SetJustifyWidth(300); }, 300},
        {"justify width below the text", u"A\nB", false, [](ostFont& f) { f.SetJustifyWidth(5); }, 10},
        {"a character beyond 16 bits", u"A\U0001F600", false, nullptr, 30},
    };
    // A fresh font per case, so settings from one case never leak into the next.
    for (const Case& c : cases) {
        auto font = MetricsFont();
        if (c.settings) c.settings(*font);
        EXPECT_FLOAT_EQ(font->GetStringWidth(c.text, c.allLines), c.width) << c.what;
    }
}

// A text measured as it grows, piece by piece, measures what it measures whole, wherever it is
// cut: across a tag (which a ">" closes only once it comes), a line break of line feeds and
// returns, or a "<" that nothing closes.
TEST(FontTest, ATextMeasuredPieceByPieceMeasuresAsWhole) {
    const struct Case {
        std::u16string text;
        float width;
    } cases[] = {
        {u"A<color:ff0000>B</color>", 22},
        {u"A<B", 30},                 // "<" measures as "?"
        {u"A<B\nAAA>BB", 34},         // the tag spans the line feed
        {u"AA<<B>>A", 38},            // the first ">" closes it; the second is a character
        {u"<A\nB", 18},
        {u"A\n\r\nBB", 24},
        {u"A\r\nB", 18},              // a return before a line feed is a character
        {u"BB\n\nA<x\n>", 24},
        {u"A\U0001F600B", 42},
        {u"", 0},
    };
    for (const Case& c : cases) {
        auto font = MetricsFont();
        font->SetScale(1.5f);
        // Every expected width is given at scale 1. With SetScale(1.5) the whole text measures 1.5
        // times that, e.g. 1.5 * 22 = 33 for the first case.
        const float whole = 1.5f * c.width;
        EXPECT_FLOAT_EQ(font->GetLineWidth(c.text, true), whole);
        // Every pair of cut points, both ends included, splits the text into three pieces, some
        // possibly empty. Their running sum must equal the whole width exactly, not just nearly.
        for (size_t first = 0; first <= c.text.size(); ++first) {
            for (size_t second = first; second <= c.text.size(); ++second) {
                // Never inside a character.
                const auto inside = [&](size_t at) {
                    // A unit in 0xDC00..0xDFFF is the second half of a surrogate pair. Cutting in
                    // front of it would split U+1F600, so those cut points are skipped.
                    return at > 0 && at < c.text.size() && c.text[at] >= 0xDC00 && c.text[at] <= 0xDFFF;
                };
                if (inside(first) || inside(second)) continue;
                // The running width carries an open "<" or tag from one piece to the next. In
                // "AA<<B>>A", a cut after the first "<" must still let the later ">" close the
                // tag, for 10 + 10 + 8 + 10 = 38.
                ostFont::SRunningWidth running;
                font->AddToWidth(running, c.text.substr(0, first));
                font->AddToWidth(running, c.text.substr(first, second - first));
                font->AddToWidth(running, c.text.substr(second));
                EXPECT_EQ(font->WidthOf(running), whole) << first << " " << second;
            }
        }
    }
}

TEST(FontTest, MissingGlyphsWithoutQuestionMarkAreSkipped) {
    // Without a "?" glyph, Z takes no room: "AZ" is 10 wide, and B is placed right after A, at x =
    // 10.
    auto font = MetricsFont(false);
    EXPECT_EQ(font->GetStringWidth(u"AZ"), 10.0f);
    const auto placed = Place(*font, 0, 0, OSTTEXT_LEFT, u"AZB");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].code, U'B');
    EXPECT_EQ(placed[1].x, 10.0f);

    auto withQuestion = MetricsFont();
    const auto substituted = Place(*withQuestion, 0, 0, OSTTEXT_LEFT, u"Z");
    ASSERT_EQ(substituted.size(), 1u);
    // When "?" exists, the placement for Z points at the "?" glyph itself.
    EXPECT_EQ(substituted[0].glyph, withQuestion->GetGlyph(U'?'));
}

// No SetBitmapMetrics here, so each glyph measures pre + width + post = 1 + 10 + 2 = 13, and "AA"
// measures 26. Tracking 1 then adds 1 per glyph, for 28.
TEST(FontTest, CoreFormWidthsUseSpriteWidthPreAndPost) {
    ostFont font;
    ostFont::SGlyph glyph;
    glyph.width = 10;
    glyph.pre = 1;
    glyph.post = 2;
    font.AddGlyph(U'A', glyph);
    EXPECT_EQ(font.GetStringWidth(u"AA"), 26.0f);
    // Placing "AA": the pen starts at 0 and moves by pre 1, so the first glyph lands at x = 1. It
    // then moves by 10 + 2 + 1 to 14, and the next pre puts the second glyph at 15.
    font.SetTracking(1);
    EXPECT_EQ(font.GetStringWidth(u"AA"), 28.0f);
    // Drawing: the pen moves by pre before the glyph and by width + post + tracking after it.
    EXPECT_EQ(Xs(Place(font, 0, 0, OSTTEXT_LEFT, u"AA")), (std::vector<float>{1, 15}));
}

TEST(FontTest, ColourTagsKeepTheBaseAlpha) {
    auto font = MetricsFont();
    // Base alpha 0x80. The tag's ff0000 replaces only the RGB part, giving 0x80FF0000, and
    // "</color>" restores the base 0x80FFFFFF for B.
    font->SetColor(0x80FFFFFF);
    const auto placed = Place(*font, 0, 0, OSTTEXT_LEFT, u"<color:ff0000>A</color>B");
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].color, 0x80FF0000u);
    EXPECT_EQ(placed[0].x, 0.0f);
    EXPECT_EQ(placed[1].color, 0x80FFFFFFu);
    EXPECT_EQ(placed[1].x, 10.0f);
    // Unknown tags change nothing and take no room.
    EXPECT_EQ(font->ParseColorTags(u"<b>", 0, 2), 0x80FFFFFFu);
    // The unknown "<b>" is consumed as a tag, so A is still placed at x = 0.
    EXPECT_EQ(Xs(Place(*font, 0, 0, OSTTEXT_LEFT, u"<b>A")), (std::vector<float>{0}));
}

TEST(FontTest, AlignmentAndDirection) {
    auto font = MetricsFont();
    // Right alignment at 200: "AB" is 22 wide, so A starts at 178 and B at 178 + 10.
    EXPECT_EQ(Xs(Place(*font, 0, 0, OSTTEXT_CENTER, u"W")), (std::vector<float>{-50}));  // 101 / 2, truncated
    EXPECT_EQ(Xs(Place(*font, 200, 0, OSTTEXT_RIGHT, u"AB")), (std::vector<float>{178, 188}));
    // Each line is aligned on its own.
    const auto lines = Place(*font, 100, 0, OSTTEXT_RIGHT, u"A\nAB");
    // "A" alone ends at 100 and starts at 90. "AB" starts at 100 - 22 = 78, one line height (10)
    // lower.
    EXPECT_EQ(Xs(lines), (std::vector<float>{90, 78, 88}));
    EXPECT_EQ(lines[1].y, 10.0f);

    // Right to left: from the right end of the line, glyphs mirrored.
    font->SetScaleX(-1);
    const auto rtl = Place(*font, 0, 0, OSTTEXT_LEFT, u"AB");
    EXPECT_EQ(Xs(rtl), (std::vector<float>{22, 12}));
    EXPECT_EQ(rtl[0].hscale, -1.0f);
}

TEST(FontTest, LineSpacingAndGlyphOffsets) {
    auto font = MetricsFont();
    ostFont::SGlyph offset;
    offset.xAdvance = 10;
    offset.xOffset = 2;
    offset.yOffset = 3;
    font->AddGlyph(U'O', offset);
    font->SetGlyphSpacing(0, 2);
    font->SetSpacing(1.5f);
    font->SetScale(2);
    font->SetRotation(0.25f);
    // Line height = (second glyph-spacing value 2 + height 10) * spacing 1.5 * scale 2 = 36.
    EXPECT_FLOAT_EQ(font->GetLineHeight(), (2 + 10) * 1.5f * 2);
    const auto placed = Place(*font, 0, 0, OSTTEXT_LEFT, u"A\nO");
    ASSERT_EQ(placed.size(), 2u);
    // O sits on the second line at y = 36, plus its yOffset 3 times scale 2, giving 42. Its x is
    // xOffset 2 times scale 2, giving 4.
    EXPECT_FLOAT_EQ(placed[1].y, 36 + 3 * 2);  // the next line, then the glyph's own offset
    EXPECT_FLOAT_EQ(placed[1].x, 2 * 2);
    EXPECT_EQ(placed[1].hscale, 2.0f);
    EXPECT_EQ(placed[1].vscale, 2.0f);
    // Rotation is not applied to the positions here; it is passed through to each placement.
    EXPECT_EQ(placed[1].rotation, 0.25f);
}

TEST(FontTest, JustifiedLinesSpanTheJustifyWidth) {
    auto font = MetricsFont();
    font->SetJustifyWidth(300);
    // "A A A" is 3 * 10 + 2 * 5 = 40 wide. The 260 missing up to 300 go to the two blanks as 65
    // before and 65 after each. That yields A 0, blank 75, A 145, blank 220, A 290. The last line
    // "B" is not justified.
    const auto placed = Place(*font, 0, 0, OSTTEXT_LEFT, u"A A A\nB");
    // Line one is 40 wide with two blanks: 65 before and after each blank.
    EXPECT_EQ(Xs(placed), (std::vector<float>{0, 75, 145, 220, 290, 0}));
    EXPECT_EQ(placed[4].x + 10, 300.0f);
    // Centred: the justified line takes the justify width, the last line its own.
    const auto centred = Place(*font, 150, 0, OSTTEXT_CENTER, u"A A A\nB");
    EXPECT_EQ(centred.front().x, 0.0f);
    EXPECT_EQ(centred.back().x, 144.0f);
}

TEST(FontTest, StrokeDrawsAnInnerPassAfterEachGlyph) {
    auto font = MetricsFont();
    font->SetStroke(true);
    font->SetInnerScale(0.5f, 0.5f);
    font->SetInnerColor(0xFF000000);
    const auto placed = Place(*font, 0, 0, OSTTEXT_LEFT, u"AB");
    // Each glyph is followed by its inner pass, so two glyphs give four placements, with inner
    // ones at odd indices.
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_FALSE(placed[0].inner);
    EXPECT_TRUE(placed[1].inner);
    // Horizontally the inner copy is centred in A: (1 - 0.5) * 10 / 2 = 2.5. Vertically it drops
    // by 0.5 * 10 / 3.
    EXPECT_FLOAT_EQ(placed[1].x, 0.5f * 10 * 0.5f);
    EXPECT_FLOAT_EQ(placed[1].y, 0.5f * 10 / 3);
    EXPECT_EQ(placed[1].hscale, 0.5f);
    EXPECT_EQ(placed[1].vscale, 0.5f);
    EXPECT_EQ(placed[1].color, 0xFF000000u);
    EXPECT_EQ(placed[2].x, 10.0f);  // the inner pass does not move the pen
}

// Wrapping breaks once a line passes 95% of the box width. "AAAAA AAAA" is 50 + 5 + 40 = 95, so it
// fits a box of 100. Adding i makes 96, so the break goes after the blank, which stays at the end
// of the first line. At 110 the limit is 104.5, and "AAAA BBBB CCCC" would be 138.
TEST(FontTest, WrappingIntoABox) {
    struct Case {
        const char* what;
        float w;
        std::u16string text, wrapped;
        int lines;
    } cases[] = {
        {"exactly 95%", 100, u"AAAAA AAAA", u"AAAAA AAAA", 1},
        {"one past 95%", 100, u"AAAAA AAAAi", u"AAAAA \nAAAAi", 2},
        {"break after the blank", 110, u"AAAA BBBB CCCC", u"AAAA BBBB \nCCCC", 2},
        {"a word wider than the box keeps its line", 100, u"AAAAAAAAAAAA AA", u"AAAAAAAAAAAA \nAA", 2},
        {"line feeds stay and count", 100, u"A\nA", u"A\nA", 2},
        // Between ideographs, but never before U+3002 or after U+300C.
        {"ideographs", 40, u"\u65E5\u672C\u8A9E\u3002\u300C\u65E5\u672C\u300D",
         u"\u65E5\u672C\n\u8A9E\u3002\n\u300C\u65E5\n\u672C\u300D", 4},
    };
    for (const Case& c : cases) {
        auto font = MetricsFont();
        int lines = 0;
        // Every count of lines is checked along with the text, including those from line feeds
        // already in the input.
        EXPECT_EQ(font->WrapText(c.w, c.text, &lines), c.wrapped) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// Wrapping and line counts measure each line as it grows; what they decide must be what
// measuring every candidate line whole decides, tags that span words and "<" without ">"
// included.
TEST(FontTest, WrappingMeasuresLinesAsIfWhole) {
    // The definitions, measuring candidate lines whole.
    auto wrapWhole = [](ostFont& font, float w, const std::u16string& text) {
        // The reference wrapper: words include their trailing blank, and a line feed is copied and
        // starts a new line. Before each next word, the current line plus that word is measured
        // whole against 95% of w. If it is too wide, a break goes in front of the word, so a word
        // alone on its line is never split.
        std::u16string out;
        size_t lineStart = 0;
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find_first_of(u" \n", pos);
            // end is one past the blank, at the line feed, or at the end of the text.
            end = end == std::u16string::npos ? text.size() : text[end] == u' ' ? end + 1 : end;
            out.append(text, pos, end - pos);
            if (end < text.size() && text[end] == u'\n') {
                out += u'\n';
                lineStart = out.size();
                pos = end + 1;
                continue;
            }
            pos = end;
            if (pos >= text.size()) break;
            size_t next = text.find_first_of(u" \n", pos);
            next = next == std::u16string::npos ? text.size() : text[next] == u' ' ? next + 1 : next;
            if (font.GetStringWidth(out.substr(lineStart) + text.substr(pos, next - pos), true) > w * 0.95f) {
                out += u'\n';
                lineStart = out.size();
            }
        }
        return out;
    };
    // These texts have tags spanning words, "<" that nothing closes, doubled "<<" and ">>", and a
    // "<" whose ">" follows a line feed.
    const std::u16string texts[] = {
        u"<color:ff0000>AAAA</color> AAAA AAAA",
        u"A <c AAAA AAAA> AAAA AAAA AAAA",
        u"A<AAAA AAAA AAAA AAAA",
        u"AA<< AAAA>> A> AAAA <AAAA AAAA",
        u"<AAA\nAAAA> AAAA\n<AA AAAA AAAA AAAA>",
        u"AAAA AAAA AAAA AAAA AAAA AAAA AAAA",
    };
    for (const std::u16string& text : texts) {
        for (float w : {40.0f, 60.0f, 100.0f, 150.0f}) {
            // Both widths are checked with and without a justify width. The reference measures
            // with the same font, so both sides see the same setting.
            for (float justify : {0.0f, 120.0f}) {
                auto font = MetricsFont();
                font->SetJustifyWidth(justify);
                const std::u16string expected = wrapWhole(*font, w, text);
                int lines = 0;
                EXPECT_EQ(font->WrapText(w, text, &lines), expected) << w << " " << justify;
                EXPECT_EQ(lines, 1 + static_cast<int>(std::count(expected.begin(), expected.end(), u'\n')));
            }
        }
    }
    // Line counts take the same measure at w itself.
    auto countWhole = [](ostFont& font, float w, std::u16string text) {
        // The reference counter measures from the line's start to the end of the current word,
        // against w itself. If that is too wide and the word is not first on its line, the
        // character before it becomes a line feed and is counted at once. A first word followed by
        // a blank turns that blank into the line feed instead, which is counted below as a line
        // feed. The result is one more than the breaks, so empty text counts as 1.
        int count = 0;
        size_t lineStart = 0;
        for (size_t pos = 0;;) {
            size_t end = text.find_first_of(u" \n", pos);
            if (end == std::u16string::npos) end = text.size();
            if (font.GetStringWidth(text.substr(lineStart, end - lineStart), true) > w) {
                if (pos > lineStart) {
                    text[pos - 1] = u'\n';
                    lineStart = pos;
                    ++count;
                } else if (end < text.size() && text[end] == u' ') {
                    text[end] = u'\n';
                }
            }
            if (end >= text.size()) break;
            if (text[end] == u'\n') {
                ++count;
                lineStart = end + 1;
            }
            pos = end + 1;
        }
        return count + 1;
    };
    for (const std::u16string& text : texts) {
        for (float w : {40.0f, 60.0f, 100.0f, 150.0f}) {
            auto font = MetricsFont();
            EXPECT_EQ(font->GetLineCountWide(w, text), countWhole(*font, w, text)) << w;
        }
    }
}

// Every line of a text is aligned by its own width, measured from where it starts.
TEST(FontTest, EveryLineIsAlignedByItsOwnWidth) {
    // 300 lines in rotation. "A<x>B" is 22 wide, "AB" is 22, and the colour-tagged "BBA" is 34.
    // The last line "AB<" has a "<" with no ">", so it measures 10 + 12 + 8 = 30.
    auto font = MetricsFont();
    std::u16string text;
    std::vector<float> widths;
    for (int line = 0; line < 300; ++line) {
        // Tags close on their own line; the last line's "<" finds no ">" at all.
        const std::u16string body = line == 299       ? u"AB<"
                                    : line % 3 == 0 ? u"A<x>B"
                                    : line % 3 == 1 ? u"AB"
                                                    : u"<color:ff0000>BB</color>A";
        text += body + u"\n";
        widths.push_back(font->GetStringWidth(body));
    }
    const auto placed = Place(*font, 500, 0, OSTTEXT_RIGHT, text);
    size_t at = 0;
    // Each line's first placement must start at 500 minus that line's width, on row 10 * line. The
    // loop then skips that line's remaining placements. Reaching exactly placed.size() shows the
    // final line feed places nothing more.
    for (size_t line = 0; line < widths.size(); ++line) {
        ASSERT_LT(at, placed.size());
        EXPECT_EQ(placed[at].x, 500 - widths[line]) << line;
        EXPECT_EQ(placed[at].y, 10.0f * static_cast<float>(line)) << line;
        while (at < placed.size() && placed[at].y == 10.0f * static_cast<float>(line)) ++at;
    }
    EXPECT_EQ(at, placed.size());
}

// A is 10 by 10 in a 100 by 100 box. Centred, it starts at (100 - 10) / 2 = 45; at the right and
// bottom, it starts at 90.
TEST(FontTest, BoxAlignment) {
    struct Case {
        int align;
        float x, y;
    } cases[] = {
        {OSTTEXT_LEFT | OSTTEXT_TOP, 0, 0},
        {OSTTEXT_CENTER | OSTTEXT_MIDDLE, 45, 45},
        {OSTTEXT_RIGHT | OSTTEXT_BOTTOM, 90, 90},
    };
    for (const Case& c : cases) {
        auto font = MetricsFont();
        std::vector<ostFont::SGlyphPlacement> out;
        font->LayoutBox(0, 0, 100, 100, c.align, u"A", out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].x, c.x) << c.align;
        EXPECT_EQ(out[0].y, c.y) << c.align;
    }
    // Two lines in the middle of the box.
    auto font = MetricsFont();
    std::vector<ostFont::SGlyphPlacement> out;
    // "AAAAA AAAAA" is 105 wide, more than 95, so it wraps to two lines, 20 high. Middled, they
    // start at (100 - 20) / 2 = 40 and 50.
    font->LayoutBox(0, 0, 100, 100, OSTTEXT_MIDDLE, u"AAAAA AAAAA", out);
    EXPECT_EQ(out.front().y, 40.0f);
    EXPECT_EQ(out.back().y, 50.0f);
}

TEST(FontTest, LineCounts) {
    struct Case {
        const char* what;
        float w;
        const char* text;
        int lines;
    } cases[] = {
        {"fits", 100, "AAAA AAAA", 1},
        {"break before the third word", 100, "AAAA AAAA AAAA", 2},
        {"long first word breaks after itself", 100, "AAAAAAAAAAAA AA", 2},
        {"long last word", 100, "AA AAAAAAAAAAAA", 2},
        {"line feeds", 100, "A\nA\nA", 3},
        {"empty", 100, "", 1},
    };
    // Case numbers: "AAAA AAAA" is 85, which fits in 100. A third word makes 130, which does not.
    // "AA" plus a 120-wide word also passes 100, so the long word moves to a second line.
    for (const Case& c : cases) {
        auto font = MetricsFont();
        EXPECT_EQ(font->GetLineCountUtf8(c.w, c.text), c.lines) << c.what;
    }
}

TEST(FontTest, ContentTextIsNeverAFormat) {
    auto font = MetricsFont();
    // The formatting entry point formats; the plain-text one takes "%" as a character.
    EXPECT_EQ(font->GetLineCount(100, "%s %s %s", "AAAA", "AAAA", "AAAA"), 2);
    // Unformatted, "%" and "s" have no glyphs and measure as "?", so each "%s" is 16 wide. The
    // whole is 16 * 3 + 5 * 2 = 58, one line. At width 20, the blank-free text is one word, so it
    // stays one line.
    EXPECT_EQ(font->GetLineCountUtf8(100, "%s %s %s"), 1);
    EXPECT_EQ(font->GetLineCountUtf8(20, "%s%s%s%s%n%n"), 1);
    EXPECT_EQ(font->GetStringWidthUtf8("100%"), 32.0f);  // four characters measured as "?"
}

// The format attribute lets the compiler check arguments against the format string, as with
// printf.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ostFont::FormatText(format, args);
    va_end(args);
    return text;
}

std::u16string FormatBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string FormatBox(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = ostFont::FormatBoxText(format, args);
    va_end(args);
    return text;
}

TEST(FontTest, FormattedTextsAreCutAtTheLimitNeverInsideACharacter) {
    std::string accents;
    for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";  // 6000 bytes of U+00E9
    const std::string cut = Format("%s", accents.c_str());
    // Each U+00E9 is two bytes, so the cut lands on an even count, 4094, and never leaves half a
    // character.
    EXPECT_EQ(cut.size(), 4094u);
    EXPECT_EQ(Format("%d|%s", 7, "x"), "7|x");

    // The box form keeps 4095 UTF-16 units of plain "a". 4094 "a" plus a two-unit character would
    // reach 4096, so that character is dropped whole.
    EXPECT_EQ(FormatBox("%s", std::string(5000, 'a').c_str()).size(), 4095u);
    // A character of two UTF-16 units across the limit is dropped whole.
    const std::u16string wide = FormatBox("%s\xF0\x9F\x98\x80", std::string(4094, 'a').c_str());
    EXPECT_EQ(wide.size(), 4094u);
    // The box form returns UTF-16, so three UTF-8 bytes become the single unit U+65E5.
    EXPECT_EQ(FormatBox("%s", "\xE6\x97\xA5"), u"\u65E5");
}

TEST(FontTest, Utf8ConversionSurvivesBytesThatAreNotUtf8) {
    ostFont font;
    EXPECT_EQ(font.ToWide("caf\xC3\xA9"), u"caf\u00E9");
    // A byte that starts no UTF-8 sequence becomes U+FFFD, and conversion goes on with "A".
    EXPECT_EQ(font.ToWide("\xFF" "A"), u"\uFFFDA");
    EXPECT_EQ(font.ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    // The same text again, from the cache.
    EXPECT_EQ(font.ToWide("caf\xC3\xA9"), u"caf\u00E9");
    // 5000 distinct strings through the cache, and afterwards a lookup must still give the right
    // text.
    for (int i = 0; i < 5000; ++i) font.ToWide(std::to_string(i));
    EXPECT_EQ(font.ToWide("4999"), u"4999");
}

TEST(FontTest, GlyphLookupStaysRightWhileTheTableGrows) {
    ostFont font;
    // Codes near the 16-bit edge, beyond it, and the largest code point, 0x10FFFF. Each glyph's
    // xAdvance is code % 1000, so a lookup can be checked against the code it was stored under.
    const char32_t codes[] = {U'A', 0xFFFE, 0xFFFF, 0x1F600, 0x10FFFF};
    for (char32_t code : codes) {
        ostFont::SGlyph glyph;
        glyph.xAdvance = static_cast<float>(code % 1000);
        font.AddGlyph(code, glyph);
    }
    // Many more glyphs: the storage moves, lookups must not dangle.
    for (char32_t code = 0x4E00; code < 0x4E00 + 3000; ++code) font.AddGlyph(code, ostFont::SGlyph());
    for (char32_t code : codes) {
        const ostFont::SGlyph* glyph = font.GetGlyph(code);
        ASSERT_NE(glyph, nullptr) << code;
        EXPECT_EQ(glyph->xAdvance, static_cast<float>(code % 1000)) << code;
    }
    // Lookups of codes never added, both inside and outside 16 bits, return null.
    EXPECT_EQ(font.GetGlyph(U'B'), nullptr);
    EXPECT_EQ(font.GetGlyph(0x20000), nullptr);
}

TEST(FontTest, PagesOutsideTheTableAreNone) {
    ostFont font;
    font.SetTexture(2, nullptr);  // a null texture makes no page
    EXPECT_TRUE(font.GetPages().empty());
    EXPECT_FALSE(font.HasPage(2));
    // Indices below zero or far past the table give null rather than a page.
    EXPECT_EQ(font.GetTexture(-1), nullptr);
    EXPECT_EQ(font.GetTexture(1000), nullptr);
}

}  // namespace
}  // namespace OstrinEngine
