// The small shared utilities where a table of cases pins down arithmetic that is easy to get
// subtly wrong: hexadecimal colour texts, absolute paths, rectangle overlap, transform order,
// the frame counter, and the profiler's report through Lua.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScriptTestSupport.h"
#include "UtilTestSupport.h"
#include "core/OST.h"
#include "core/gfx/AffineMatrix2D.h"
#include "core/gfx/PointF.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Profiler.h"
#include "util/RectF.h"
#include "util/RenderContext.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// The table covers case, values past the signed range, digits beyond eight, empty text and
// characters that are not hex digits. The round trip below ties the parser to IntToHexString.
TEST(UtilitiesTest, HexStringToInt) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"FF8000", 0xFF8000},
        {"ff8000", 0xFF8000},
        {"FF00FF00", 0xFF00FF00},  // above the signed range, no overflow
        {"123456789", 0x23456789},  // only the last eight digits remain
        {"", 0},
        {"0x10", 0xF10},  // no prefix is understood: "x" reads as the largest digit
        {"G", 0xF},       // letters beyond F are capped at 15
    };
    // Each failure message prints its case's text, so the failing row is named.
    for (const Case& c : cases) EXPECT_EQ(HexStringToInt(c.text), c.value) << c.text;
    // substr(2) drops the "0x" that IntToHexString adds, since the parser reads no prefix. The
    // values cover zero, the top bit set and all bits set.
    for (uint32_t value : {0u, 255u, 0x80FF0000u, 0xFFFFFFFFu}) EXPECT_EQ(HexStringToInt(IntToHexString(value).substr(2)), value);
    // The output is always eight upper-case digits after "0x", padded with zeros.
    EXPECT_EQ(IntToHexString(255), "0x000000FF");
    EXPECT_EQ(IntToHexString(0xDEADBEEF), "0xDEADBEEF");
}

TEST(UtilitiesTest, MakeAbsolutePath) {
    platform::FakeServices fakes = platform::InstallFakes();
    // Relative paths resolve against this module's folder, with separators turned to backslashes.
    // For example, "data/x.xml" becomes "\opt\game\data\x.xml".
    fakes.os->moduleFileName = "/opt/game/ostrin";
    struct Case {
        const char* path;
        const char* absolute;
    } cases[] = {
        {"C:/a/b.txt", "C:\\a\\b.txt"},
        {"data/x.xml", "\\opt\\game\\data\\x.xml"},
        {"data\\x.xml", "\\opt\\game\\data\\x.xml"},
        // The platform's own folders are absolute already (and so is a path made absolute once).
        {"/home/player/.local/share/x.xml", "\\home\\player\\.local\\share\\x.xml"},
        {"\\opt\\game\\data\\x.xml", "\\opt\\game\\data\\x.xml"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        MakeAbsolutePath(path);
        EXPECT_EQ(path, c.absolute) << c.path;
    }
    // Restores the real services so later tests do not see the fake module path. EXPECT failures
    // do not return early, so this always runs.
    platform::Reset();
}

TEST(UtilitiesTest, WideToNarrow) {
    EXPECT_EQ(WideToNarrow(u"Game 1.0"), "Game 1.0");
    // A character outside ASCII becomes one '?', as U+65E5 shows here.
    EXPECT_EQ(WideToNarrow(u"\u65E5x"), "?x");
}

TEST(UtilitiesTest, RectangleUnionAndIntersection) {
    // A default CRectF is "none". The rows show that it constrains neither union nor intersection,
    // and that two nones do not intersect.
    const CRectF none;
    // The arguments are left, top, width, height. a spans 0..10 and b spans 5..15, so their union
    // is (0,0,15,15) and their overlap is (5,5,5,5).
    const CRectF a(0, 0, 10, 10), b(5, 5, 10, 10), touching(10, 0, 5, 5), apart(20, 20, 1, 1);
    struct Case {
        const char* what;
        CRectF x, y, unionRect, intersection;
        bool intersects;
    } cases[] = {
        {"overlap", a, b, CRectF(0, 0, 15, 15), CRectF(5, 5, 5, 5), true},
        {"touching edges", a, touching, CRectF(0, 0, 15, 10), CRectF(10, 0, 0, 5), true},
        {"apart", a, apart, CRectF(0, 0, 21, 21), none, false},
        {"none is no constraint", a, none, a, a, true},
        {"none and none", none, none, none, none, false},
    };
    for (const Case& c : cases) {
        // The union is checked both ways round, to pin down that it is symmetric.
        EXPECT_EQ(CRectF::Union(c.x, c.y), c.unionRect) << c.what;
        EXPECT_EQ(CRectF::Union(c.y, c.x), c.unionRect) << c.what;
        EXPECT_EQ(CRectF::Intersect(c.x, c.y), c.intersection) << c.what;
        // The touching case shows that a zero-width intersection, (10,0,0,5), still counts as
        // intersecting.
        EXPECT_EQ(CRectF::Intersects(c.x, c.y), c.intersects) << c.what;
    }
    // A touching overlap at the origin is the empty rectangle.
    EXPECT_TRUE(CRectF::Intersect(CRectF(-5, 0, 5, 0), CRectF(0, 0, 5, 5)).IsEmpty());
}

TEST(UtilitiesTest, TransformsApplyInTheOrderTheyAreMultiplied) {
    // acos(-1) is pi, so half is a quarter turn.
    const float half = static_cast<float>(std::acos(-1.0) / 2);
    struct Case {
        const char* what;
        CAffineMatrix2D matrix;
        float x, y;
    };
    CAffineMatrix2D scaleThenMove;
    scaleThenMove.Scale(2, 3);
    // Scale applies before Translate: (1,1) becomes (2,3), then (12,23).
    scaleThenMove.Translate(10, 20);
    CAffineMatrix2D moveThenScale;
    moveThenScale.Translate(10, 20);
    // Translate first: (11,21), then scaled to (22,63).
    moveThenScale.Scale(2, 3);
    CAffineMatrix2D turnThenMove;
    turnThenMove.Rotate(half);
    // A quarter turn takes (1,1) to (-1,1), and the move then gives (9,1).
    turnThenMove.Translate(10, 0);
    CAffineMatrix2D product(2, 0, 0, 2, 1, 1);
    // This matrix applies before the multiplied one: (1,1) scales and moves to (3,3), then the
    // second matrix gives (2,8).
    product.Multiply(CAffineMatrix2D(1, 0, 0, 1, -1, 5));
    for (const Case& c : {Case{"scale then move", scaleThenMove, 12, 23}, Case{"move then scale", moveThenScale, 22, 63},
                          Case{"turn then move", turnThenMove, 9, 1}, Case{"multiply", product, 2, 8}}) {
        float x = 1, y = 1;
        c.matrix.TransformPoint(x, y);
        EXPECT_NEAR(x, c.x, 1e-5) << c.what;
        EXPECT_NEAR(y, c.y, 1e-5) << c.what;
    }

    // Only v[2] is set. v[0] at the origin maps to x = 10 through scale then move.
    ostMaskedQuad quad;
    quad.v[2].x = 1;
    quad.v[2].y = 1;
    quad.v[2].tx = 0.25f;
    scaleThenMove.TransformQuad(quad);
    EXPECT_EQ(quad.v[0].x, 10.0f);
    EXPECT_EQ(quad.v[2].x, 12.0f);
    EXPECT_EQ(quad.v[2].y, 23.0f);
    // TransformQuad moves positions only; the texture coordinate stays 0.25.
    EXPECT_EQ(quad.v[2].tx, 0.25f);

    CPointF point{11, 0};
    // The offset (1,0) from the centre turns to (0,1), which puts the point at (10,1).
    RotatePointAround(point, CPointF{10, 0}, half);
    EXPECT_NEAR(point.x, 10, 1e-5);
    EXPECT_NEAR(point.y, 1, 1e-5);
}

TEST(UtilitiesTest, RenderContext) {
    CRenderContext context;
    // After 1000 frames the counter reads 1000, and the next NextFrame brings it back to 1.
    for (int i = 0; i < 1000; ++i) context.NextFrame();
    EXPECT_EQ(context.GetFrame(), 1000);
    context.NextFrame();
    EXPECT_EQ(context.GetFrame(), 1);

    // There is no state until the first push. Both calls below do nothing on the empty stack.
    EXPECT_EQ(context.GetState(), nullptr);
    context.SetState(1, 2, 3, 4);  // nothing to set
    context.PopState();            // nothing to pop
    context.PushState();
    // values[2] is SetState's third argument. A pushed state starts at zero rather than copying
    // the one below, as the second push shows as well.
    EXPECT_EQ(context.GetState()->values[2], 0.0f);
    context.SetState(1, 2, 3, 4);
    context.PushState();
    EXPECT_EQ(context.GetState()->values[2], 0.0f);
    context.PopState();
    // The pop brings back the state that SetState filled before the second push.
    EXPECT_EQ(context.GetState()->values[2], 3.0f);
}

class ProfilerTest : public testing::ScriptTest {};

TEST_F(ProfilerTest, ReportListsSectionsByName) {
    RegisterProfilerLua(L());
    // The cast relies on the fixture having installed the fake clock.
    auto* clock = static_cast<platform::FakeClock*>(&platform::Clock());
    clock->SetMilliseconds(1000);
    Host().SetGlobalString("REPORT", Folder() / "profile.txt");
    // All three sections begin at 1000 ms.
    Host().DoString("p = Profiler() p:ProfileBegin('update') p:ProfileBegin('draw') p:ProfileBegin('open')");
    clock->Advance(1500);
    // Ending a section that was never begun logs no error, and it reports 0 ms.
    Host().DoString("p:ProfileEnd('update') p:ProfileEnd('never begun') p:LogResults(REPORT)");
    clock->Advance(250);
    // draw ends 1500 + 250 ms after it began, so 1750 ms. The expected file holds only this second
    // report, so LogResults replaces the file rather than appending to it.
    Host().DoString("p:ProfileEnd('draw') p:LogResults(REPORT)");
    // Sections are listed in name order. A section never ended shows "section not closed" instead
    // of a time.
    EXPECT_EQ(testing::ReadFile(Folder() / "profile.txt"),
              "draw = 1750 ms\n"
              "never begun = 0 ms\n"
              "open = section not closed\n"
              "update = 1500 ms\n");
    EXPECT_TRUE(LogEntries("Error").empty());
}

}  // namespace
}  // namespace OstrinEngine
