#include "base/CaseFold.h"

#include <gtest/gtest.h>

#include "base/ContentPath.h"

namespace OstrinEngine {
namespace {

// Names compare without regard to ASCII case only: a byte outside ASCII (a UTF-8 name) is never
// changed, so two different non-ASCII names never fold together.
TEST(CaseFoldTest, FoldsAsciiLettersOnly) {
    EXPECT_EQ(FoldCase(std::string("Data\\Fonts\\ARIAL_12.FNT")), "data\\fonts\\arial_12.fnt");
    EXPECT_EQ(UpperCase(std::string("data/Init@[`{z")), "DATA/INIT@[`{Z");
    const std::string utf8 = "\xC3\x84pfel";  // "Äpfel"
    EXPECT_EQ(FoldCase(utf8), "\xC3\x84pfel");
    EXPECT_EQ(UpperCase(utf8), "\xC3\x84PFEL");
}

TEST(CaseFoldTest, ComparesIgnoringCase) {
    struct Case {
        const char *a, *b;
        bool equal, less;
    } cases[] = {
        {"Control Panel", "control panel", true, false},
        {"abc", "ABD", false, true},
        {"ABD", "abc", false, false},
        {"ab", "ABC", false, true},  // a prefix sorts first
        {"", "", true, false},
        {"\xC3\xA4", "\xC3\x84", false, false},  // not ASCII: no folding, byte order
        {"Z", "\xC3\x84", false, true},          // bytes compare unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(LessIgnoringCase(c.a, c.b), c.less) << c.a << " / " << c.b;
    }
}

TEST(CaseFoldTest, ContentPathKeys) {
    EXPECT_EQ(ToLowerPath("Data/Scripts\\InitGame.LUA"), "data\\scripts\\initgame.lua");
    EXPECT_EQ(PackEntryName("Data/Scripts\\InitGame.asc"), "DATA\\SCRIPTS\\INITGAME.ASC");
    // Both spellings of one entry meet on one key.
    EXPECT_EQ(PackEntryName("data\\scripts/initgame.asc"), PackEntryName("DATA/Scripts/InitGame.ASC"));
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_FALSE(IsPathSeparator(':'));
}

}  // namespace
}  // namespace OstrinEngine
