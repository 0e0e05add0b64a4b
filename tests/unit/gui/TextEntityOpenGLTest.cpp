// The text entity on the real core (OpenGL offscreen) with a font from files: colours, boxes,
// auto-scaling and pages as numbers, the shared font left as it was, a string-table text drawn
// to the expected pixels, and a missing font or string reported once without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "GlTestFixture.h"
#include "TestFontFiles.h"
#include "core/gfx/Font.h"
#include "core/res/StringManager.h"
#include "core/res/CResourceManager.h"
#include "gui/TextEntity.h"
#include "scene/EntityManager.h"
#include "util/TextSplit.h"

namespace OstrinEngine {
namespace {

// Each test gets the GL fixture's offscreen context and temp folder, plus a test font written
// under Data/Fonts. Teardown runs in a fixed order: the held text entities are deleted first, then
// the resource manager is purged and the string table cleared, and the base fixture shuts down
// last.
class TextEntityOpenGLTest : public testing::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        fontFile = testing::WriteTestFont(temp / "Data/Fonts");
    }
    void TearDown() override {
        CEntityManager::DeleteHeldEntities();
        CResourceManager::Instance().Purge();
        CStringManager::Instance().Clear();
        GlFixture::TearDown();
    }
    // Fetches the font for fontFile from the same resource manager the entities load from, so
    // tests can change it or check that the entities left its colour, scale, tracking and spacing
    // alone.
    ostFont& Font() { return *CResourceManager::Instance().GetFont(fontFile).Get(); }
    // Counts the matches of text in the log file. Each search resumes one character past the last
    // match, so overlapping matches count too: "aa" is found twice in "aaa".
    size_t LogCount(const std::string& text) const {
        const std::string log = testing::ReadFile(temp / "Log.txt");
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    std::string fontFile;
};

TEST_F(TextEntityOpenGLTest, ColoursFollowTheFontTheScriptAndTheHover) {
    Font().SetColor(0xFF112233);
    CTextEntity* text = CreateTextEntityWOLocalization(fontFile, "AB");
    EXPECT_EQ(text->GetNormalColor(), 0xFF112233u) << "a created text takes the font's colour as its normal one";
    EXPECT_EQ(text->GetCurrentColor(), 0xFFFFFFFFu) << "and draws white until a colour is set or the hover changes";
    EXPECT_EQ(text->GetHighlightColor(), 0xFFFFFFFFu);

    // Colours are hex digits with alpha first, so "80ff0000" is half-alpha red. While the pointer
    // is not over the text, setting the normal colour also sets the current one.
    text->SetColor("80ff0000");
    text->SetHighlightColor("1234FF00FF00");  // the last eight digits count
    EXPECT_EQ(text->GetNormalColor(), 0x80FF0000u);
    EXPECT_EQ(text->GetCurrentColor(), 0x80FF0000u);
    EXPECT_EQ(text->GetHighlightColor(), 0xFF00FF00u);
    text->ChangeMouseOver(true);
    EXPECT_EQ(text->GetCurrentColor(), 0xFF00FF00u);
    text->ChangeMouseOver(false);
    EXPECT_EQ(text->GetCurrentColor(), 0x80FF0000u);
    text->Stop();
    text->ChangeMouseOver(true);
    EXPECT_EQ(text->GetCurrentColor(), 0x80FF0000u) << "a paused text keeps its colour";
    text->Go();

    // A "0x" prefix is read as hexadecimal and plain digits as decimal, so "0x10" and "16" both
    // give 16.
    text->SetInternalColor("0x10");
    EXPECT_EQ(text->GetInternalColor(), 0x10u);
    text->SetInternalColor("16");
    EXPECT_EQ(text->GetInternalColor(), 16u);
    // Setting the font again makes its colour 0xFF112233 the normal, highlight and current colour
    // alike, dropping the colours set above.
    text->SetFont(fontFile);
    EXPECT_EQ(text->GetNormalColor(), 0xFF112233u);
    EXPECT_EQ(text->GetHighlightColor(), 0xFF112233u);
    EXPECT_EQ(text->GetCurrentColor(), 0xFF112233u);
}

TEST_F(TextEntityOpenGLTest, WidthsHeightsAndBoxesAsNumbers) {
    CTextEntity* text = CreateTextEntityWOLocalization(fontFile, "AB");
    ostFont& font = Font();
    // The test font's glyphs are 8 by 8, so "AB" is 16 wide and 8 high. "A%%B" is four glyphs of
    // 8, which makes 32.
    EXPECT_FLOAT_EQ(text->GetWidth(), 16.0f);
    EXPECT_FLOAT_EQ(text->GetWidth("A%%B"), 32.0f) << "the text is measured literally, not as a format";
    EXPECT_FLOAT_EQ(text->GetHeight(), 8.0f);
    text->SetScale(2.0f);
    EXPECT_FLOAT_EQ(text->GetWidth(), 32.0f);
    text->CEntity::SetScale(1.5f);  // the entity's own scale counts too, twice for a given text
    EXPECT_FLOAT_EQ(text->GetWidth(), 48.0f);
    // With text scale 2 and entity scale 1.5, the entity's own text is 16 × 2 × 1.5 = 48 wide,
    // while a text passed in is 16 × 2 × 1.5 × 1.5 = 72.
    EXPECT_FLOAT_EQ(text->GetWidth("AB"), 72.0f);
    text->CEntity::SetScale(1.0f);
    text->SetScale(1.0f);
    text->SetTracking(2.0f);
    EXPECT_FLOAT_EQ(text->GetTracking(), 2.0f);
    EXPECT_GT(text->GetWidth(), 16.0f) << "the own tracking widens the text";
    EXPECT_FLOAT_EQ(font.GetTracking(), 0.0f) << "and leaves the shared font as it was";
    EXPECT_FLOAT_EQ(text->GetSpacing(), 1.0f) << "the font's spacing until one is set";
    text->SetSpacing(1.5f);
    EXPECT_FLOAT_EQ(text->GetSpacing(), 1.5f);
    EXPECT_FLOAT_EQ(font.GetSpacing(), 1.0f);

    CTextEntity* wrapped = CreateTextEntityWOLocalization(fontFile, "AB AB AB");
    wrapped->SetBorderSize(20.0f, 40.0f);
    EXPECT_FLOAT_EQ(wrapped->GetWidth(), 20.0f) << "a text in a box is as wide as the box";
    EXPECT_FLOAT_EQ(wrapped->GetTextHeight(), 24.0f) << "three lines of 8";
    wrapped->SetSpacing(2.0f);
    EXPECT_FLOAT_EQ(wrapped->GetTextHeight(), 48.0f);
    wrapped->SetBorderSize(-1.0f, 40.0f);
    EXPECT_FLOAT_EQ(wrapped->GetWidth(), 64.0f) << "half a box is no box";
    EXPECT_FLOAT_EQ(font.GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(font.GetRotation(), 0.0f);
}

TEST_F(TextEntityOpenGLTest, AutoScaleOnlyShrinks) {
    struct Case {
        const char* what;
        float boxWidth, boxHeight;
        const char* text;
        float expected;
    };
    const Case cases[] = {
        // One line of 8 in a box 8 high: sqrt(8 / (8 × 2)).
        {"one line fitted to the height", 32.0f, 8.0f, "ABAB", std::sqrt(0.5f)},
        // Three lines: sqrt(8 / (8 × 4)).
        {"three lines", 20.0f, 8.0f, "AB AB AB", 0.5f},
        // No height: the width alone, 16 / 32.
        {"a box without height", 16.0f, 0.0f, "ABCA", 0.5f},
        {"a text that fits stays as it is", 16.0f, 100.0f, "A", 1.0f},
    };
    // Each case builds its own entity and sets the box while auto-scale is still off, then turns
    // auto-scale on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextEntity* text = CreateTextEntityWOLocalization(fontFile, c.text);
        text->SetBorderSize(c.boxWidth, c.boxHeight);
        EXPECT_FLOAT_EQ(text->GetScale(), 1.0f) << "nothing happens before auto-scale is on";
        text->SetAutoScale(true);
        EXPECT_NEAR(text->GetScale(), c.expected, 1e-5f);
        // Replacing the text with "A", which would fit at scale 1, must not grow the scale back.
        text->SetText("A");
        EXPECT_NEAR(text->GetScale(), c.expected, 1e-5f) << "a shorter text keeps the smaller scale";
    }
    EXPECT_FLOAT_EQ(Font().GetScale(), 1.0f);
}

TEST_F(TextEntityOpenGLTest, PagesCutAtSentencesAndNeverHang) {
    // One entity with empty text serves every case, because ExplodeText takes the string and the
    // page size as arguments.
    CTextEntity* text = CreateTextEntityWOLocalization(fontFile, "");
    using Pages = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* text;
        float width, height;
        Pages expected;
    };
    const Case cases[] = {
        {"three short sentences on one page", "AB. BA! CA?", 1000.0f, 100.0f, {"AB. BA! CA?"}},
        // Lines of one "AB" (" AB" is 24 wide, "AB AB" 40), one line a page.
        {"a long sentence is cut and carried on", "AB AB AB AB.", 40.0f, 8.0f, {"AB", "AB", "AB", "AB."}},
        // The rest carried on from a long sentence needs two pages itself.
        {"a carried rest keeps to the page size", "AB AB AB. C.", 40.0f, 8.0f, {"AB", "AB", "AB.", "C."}},
        {"two lines a page", "AB AB AB AB.", 40.0f, 16.0f, {"AB AB", "AB AB."}},
        {"a word wider than the page gets a line of its own", "ABCABC ABCABC", 10.0f, 8.0f, {"ABCABC", "ABCABC"}},
        {"an ellipsis ends one sentence", "AB... BA.", 1000.0f, 100.0f, {"AB... BA."}},
        // A sentence that starts inside a word lengthens it: "A AB.C" is 40 wide, a line too many.
        {"a word across sentences", "A AB.C AB.", 40.0f, 8.0f, {"A AB.", "C AB."}},
        {"a long word after a short one", "A ABABAB.AB.AB.", 30.0f, 16.0f, {"A ABABAB.AB.AB."}},
        {"blanks in a row part no words", "AB   AB.  AB.", 41.0f, 8.0f, {"AB   AB.", "AB."}},
        // Tags measure nothing, and neither do characters the font lacks ("<", "." and ">").
        {"tags measure nothing", "<AB> AB.", 30.0f, 8.0f, {"<AB> AB."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text->ExplodeText(c.text, c.width, c.height), c.expected);
    }
}

// The definition of the pages: each sentence joins the text so far while that text, laid out
// whole (lines filled word by word while the line measures less than the width, pages of lines
// while those before measure less than the height), fills one page. ExplodeText lays the text
// out as it grows, once; on texts of every kind and any settings it cuts the same pages.
TEST_F(TextEntityOpenGLTest, PagesAreThoseOfTheTextLaidOutWhole) {
    CTextEntity* text = CreateTextEntityWOLocalization(fontFile, "");
    using Pages = std::vector<std::string>;
    // Joins the parts from index first onward with single blanks. With first set to 1 it gives
    // every page after the first, which is the rest that gets carried on.
    const auto join = [](const Pages& parts, size_t first) {
        std::string joined;
        for (size_t i = first; i < parts.size(); ++i) joined += (i > first ? " " : "") + parts[i];
        return joined;
    };
    // Lays a whole text out into pages. The line height is built from the same scales the entity
    // applies, and each page is its lines joined with blanks.
    const auto layOut = [&](const std::string& whole, float width, float height) {
        const float lineHeight = text->GetScrScale() * Font().GetScale() * Font().GetHeight() * Font().GetSpacing() *
                                 text->GetScale();
        const std::vector<std::string> words = ExplodeString(" ", whole);
        Pages pages, lines;
        std::string line;
        for (size_t next = 0; next < words.size();) {
            // A word joins the line while the line plus a blank plus the word measures less than
            // the width. The blank counts even on an empty line, so at scale 1 with no tracking
            // "AB" fits a width of 30 (" AB" is 24) but not a width of 9.
            while (next < words.size() && text->GetWidth(line + " " + words[next]) < width)
                line += (line.empty() ? "" : " ") + words[next++];
            // A word too wide even on its own still takes a line of its own. Each pass therefore
            // consumes at least one word, and the loop ends.
            if (line.empty() && next < words.size()) line = words[next++];
            // A new page starts once the lines already held reach the height. At line height 8, a
            // height of 8 gives one line per page and a height of 20 gives three (3 × 8 = 24 ≥
            // 20). A height of 0 gives one line per page, because the first line always goes in.
            if (!lines.empty() && static_cast<float>(lines.size()) * lineHeight >= height) {
                pages.push_back(join(lines, 0));
                lines.clear();
            }
            lines.push_back(line);
            line.clear();
        }
        pages.push_back(join(lines, 0));
        return pages;
    };
    // Builds the expected result for ExplodeText. The text is cut into sentences, each keeping its
    // separator, and sentences gather while the gathered text still lays out as one page.
    const auto explode = [&](const std::string& whole, float width, float height) {
        Pages result;
        std::string current;
        const Pages pieces = SplitKeepingSeparators({".", "!", "?", "..."}, whole);
        for (size_t i = 0; i < pieces.size();) {
            const Pages pages = layOut(current + pieces[i], width, height);
            if (pages.size() < 2) {
                current += pieces[i++];
            } else if (!current.empty()) {
                const Pages own = layOut(current, width, height);
                if (own.size() < 2)
                    result.push_back(current);
                else
                    result.insert(result.end(), own.begin(), own.end());
                current.clear();
            } else {
                result.push_back(pages[0]);
                current = join(pages, 1);
                ++i;
            }
        }
        // Whatever is still gathered at the end is laid out and appended as one or more pages.
        if (!current.empty()) {
            const Pages pages = layOut(current, width, height);
            result.insert(result.end(), pages.begin(), pages.end());
        }
        return result;
    };

    // Blanks appear several times so that words part often. "<" and ">", which the font lacks, are
    // mixed in with the sentence ends.
    const char* const tokens[] = {"A", "B", "C", "AB", "ABCABC", " ", " ", " ", "  ", ".", "!", "?", "...", "<", ">", "\n"};
    // The fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 random(57);
    int compared = 0;
    for (int round = 0; round < 150; ++round) {
        std::string whole;
        // Lengths run from 0 to 39 tokens, so the empty text is compared too.
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) whole += tokens[random() % std::size(tokens)];
        // Tracking cycles through 0, 3 and -9, and the entity's scale is 1.5 on even rounds.
        // Widths therefore shrink and grow against the fixed page sizes.
        const float tracking = round % 3 == 0 ? 0.0f : round % 3 == 1 ? 3.0f : -9.0f;
        text->SetTracking(tracking);
        text->CEntity::SetScale(round % 2 ? 1.0f : 1.5f);
        for (float width : {9.0f, 30.0f, 56.0f, 1000.0f}) {
            for (float height : {0.0f, 8.0f, 20.0f}) {
                SCOPED_TRACE("\"" + whole + "\" " + std::to_string(width) + " x " + std::to_string(height) +
                             ", tracking " + std::to_string(tracking));
                ASSERT_EQ(text->ExplodeText(whole, width, height), explode(whole, width, height));
                ++compared;
            }
        }
    }
    // 150 rounds of 4 widths by 3 heights makes 1800 comparisons, so none were skipped.
    EXPECT_EQ(compared, 150 * 12);
    EXPECT_FLOAT_EQ(Font().GetScale(), 1.0f) << "the shared font as it was";
    EXPECT_FLOAT_EQ(Font().GetTracking(), 0.0f);
}

TEST_F(TextEntityOpenGLTest, AStringTableTextDrawsLiterallyAndLeavesTheSharedFontAsItWas) {
    testing::WriteFile(temp / "Data/Strings.txt", "GREETING = \"A%%B\"\n");
    CStringManager::Instance().Load(temp / "Data/Strings.txt");
    CTextEntity* text = CreateTextEntity(fontFile, "GREETING");
    ASSERT_EQ(text->GetText(), "A%%B");
    text->SetXY(100.0f, 50.0f);
    text->SetColor("FF00FF00");
    text->SetOpacity(0.5f);
    ostFont& font = Font();
    // The shared font is set to scale 1 and no tracking before drawing, so the checks afterwards
    // show whether drawing changed it.
    font.SetScale(1.0f);
    font.SetTracking(0.0f);

    BeginCleared();
    text->Render();
    EndAndReadBack();

    // Centred on x = 100, 32 wide; the middle of the line on y = 50: rows 46 to 53. Half
    // opacity over black halves the green.
    const uint32_t half = 0xFF007F00;
    // The window reaches two pixels beyond the expected text on every side, so stray pixels around
    // the text are caught too.
    for (int x = 82; x < 118; ++x) {
        for (int y = 44; y < 56; ++y) {
            uint32_t expected = kBlack;
            const bool inLine = y >= 46 && y < 54;
            if (inLine && x >= 84 && x < 88) expected = half;                              // A's left half
            if (y >= 46 && y < 50 && x >= 92 && x < 108) expected = half;                  // "%%", top halves
            if (inLine && x >= 108 && x < 116) expected = half;                            // B
            const uint32_t got = Pixel(x, y);
            // A pixel passes when red and blue are zero and green is within 1 of the expected
            // value. This allows half of 0xFF to round to either 0x7F or 0x80.
            const bool near = (got & 0xFF00FF) == 0 && std::abs(int((got >> 8) & 0xFF) - int((expected >> 8) & 0xFF)) <= 1;
            EXPECT_TRUE(near) << x << "," << y << " " << std::hex << got;
        }
    }
    // The entity's green colour and half opacity did not stay on the shared font after drawing.
    EXPECT_EQ(font.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(font.GetBlendMode(), 2);
    EXPECT_FLOAT_EQ(font.GetScale(), 1.0f);
}

TEST_F(TextEntityOpenGLTest, AMissingFontOrStringIsReportedOnceAndHarmless) {
    CTextEntity* noFont = CreateTextEntityWOLocalization(temp / "Data/Fonts/none.fnt", "AB");
    EXPECT_EQ(noFont->GetFont(), nullptr);
    EXPECT_EQ(LogCount("none.fnt"), 1u);
    noFont->SetBorderSize(10.0f, 10.0f);
    // Without a font, auto-scale keeps scale 1, widths and heights are 0, the text becomes a
    // single page, and drawing leaves every pixel black.
    noFont->SetAutoScale(true);
    EXPECT_FLOAT_EQ(noFont->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(noFont->GetWidth("AB"), 0.0f);
    EXPECT_FLOAT_EQ(noFont->GetTextHeight(), 0.0f);
    EXPECT_EQ(noFont->ExplodeText("AB AB. AB.", 5.0f, 5.0f).size(), 1u);
    BeginCleared();
    noFont->Render();
    EndAndReadBack();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kBlack), static_cast<long>(pixels.size()));

    CTextEntity* noString = CreateTextEntity(fontFile, "NOKEY");
    EXPECT_EQ(noString->GetText(), kNoStringPrefix + "NOKEY");
    EXPECT_EQ(LogCount("\"NOKEY\""), 1u);
    // The whole log holds "no font" only once. The box, auto-scale, measuring, paging and drawing
    // done on the fontless entity added no further report.
    EXPECT_EQ(LogCount("no font"), 1u);
}

}  // namespace
}  // namespace OstrinEngine
