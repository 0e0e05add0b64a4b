// The system cursor through the core and the real window: a shape that names no cursor hides
// it, a stock shape shows it, and a driver without cursors of its own makes no picture cursors.
#include <gtest/gtest.h>

#include <SDL.h>

#include "GlTestFixture.h"

namespace OstrinEngine {
namespace {

using namespace platform;

class SdlCursorTest : public testing::GlFixture {
protected:
    bool Shown() const { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }
};

TEST_F(SdlCursorTest, TheCursorShowsOnlyWhenItsShapeNamesACursor) {
    core->System_SetStateBool(OST_HIDEMOUSE, false);
    struct Case {
        CursorHandle cursor;
        bool shown;
    };
    const Case cases[] = {
        {kArrowCursor, true}, {kNoCursor, false}, {kHandCursor, true}, {999, false}, {kArrowCursor, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        core->SetSystemCursor(c.cursor);
        EXPECT_EQ(core->GetSystemCursor(), c.cursor);
        EXPECT_EQ(Shown(), c.shown);
    }
    // An unknown shape stays hidden whatever shows the cursor again.
    core->SetSystemCursor(999);
    core->System_SetStateBool(OST_HIDEMOUSE, true);
    core->System_SetStateBool(OST_HIDEMOUSE, false);
    EXPECT_FALSE(Shown());
}

TEST_F(SdlCursorTest, APictureCursorNeedsAPictureAndADriverWithCursors) {
    ostTexture texture = core->Texture_Create(16, 16);
    ASSERT_TRUE(texture);
    EXPECT_EQ(core->CreateSystemCursor(nullptr, 0, 0, 16, 16, 0, 0), kNoCursor);
    EXPECT_EQ(core->CreateSystemCursor(texture, 16, 0, 8, 8, 0, 0), kNoCursor) << "beyond the picture";
    EXPECT_EQ(core->CreateSystemCursor(texture, 0, 0, 0, 16, 0, 0), kNoCursor);
    // Offscreen SDL has no cursors: the picture is refused, and the arrow stays.
    EXPECT_EQ(core->CreateSystemCursor(texture, 8, 8, 16, 16, 4, 4), kNoCursor);
    EXPECT_EQ(core->GetSystemCursor(), kArrowCursor);
    core->Texture_Free(texture);
}

}  // namespace
}  // namespace OstrinEngine
