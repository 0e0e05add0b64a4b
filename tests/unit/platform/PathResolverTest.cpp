#include "platform/PathResolver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "UtilTestSupport.h"

using OstrinEngine::platform::ResolveCaseInsensitivePath;
using OstrinEngine::testing::ScopedCurrentFolder;
using OstrinEngine::testing::TempFolder;
using OstrinEngine::testing::WriteFile;

namespace {

class PathResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(root / "Data/Scripts/InitGame.lua", "--");
        WriteFile(root / "Data/Strings.txt", "x");
        // Two spellings of one name side by side.
        WriteFile(root / "Music/a.ogg", "");
        WriteFile(root / "music/b.ogg", "");
    }
    TempFolder root;
};

TEST_F(PathResolverTest, ResolvesContentPathsAgainstTheRealFolders) {
    const std::string base = root.Path();
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        // Backslashes, exact case.
        {base + "\\Data\\Scripts\\InitGame.lua", base + "/Data/Scripts/InitGame.lua"},
        // Every component in another case.
        {base + "\\DATA\\scripts\\initgame.LUA", base + "/Data/Scripts/InitGame.lua"},
        // Mixed separators and repeated ones.
        {base + "/data\\\\Scripts//InitGame.lua", base + "/Data/Scripts/InitGame.lua"},
        // A missing file keeps its own spelling below the resolved folders.
        {base + "\\data\\Saves\\Players.xml", base + "/Data/Saves/Players.xml"},
        {base + "\\data\\scripts\\New.lua", base + "/Data/Scripts/New.lua"},
        // A trailing separator stays.
        {base + "\\data\\scripts\\", base + "/Data/Scripts/"},
        // "." and ".." stay as written; the lookup goes on through them.
        {base + "\\data\\scripts\\..\\STRINGS.TXT", base + "/Data/Scripts/../Strings.txt"},
        {base + "\\.\\data\\strings.txt", base + "/./Data/Strings.txt"},
        // The exact name wins over other spellings; otherwise byte order decides.
        {base + "\\music\\b.ogg", base + "/music/b.ogg"},
        {base + "\\Music\\a.ogg", base + "/Music/a.ogg"},
        {base + "\\MUSIC\\a.ogg", base + "/Music/a.ogg"},
        // Below a file nothing can be looked up: the rest is kept.
        {base + "\\data\\strings.txt\\x", base + "/Data/Strings.txt/x"},
        {"", ""},
        {"\\", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveCaseInsensitivePath(c.input), c.expected) << c.input;
}

TEST_F(PathResolverTest, ResolvesRelativePathsFromTheCurrentFolder) {
    ScopedCurrentFolder current(root.Path());
    EXPECT_EQ(ResolveCaseInsensitivePath("data\\strings.txt"), "Data/Strings.txt");
    EXPECT_EQ(ResolveCaseInsensitivePath(".\\DATA\\Scripts\\initgame.lua"), "./Data/Scripts/InitGame.lua");
    EXPECT_EQ(ResolveCaseInsensitivePath("Log.txt"), "Log.txt");
    EXPECT_EQ(ResolveCaseInsensitivePath(".\\"), "./");
    EXPECT_TRUE(std::filesystem::exists(ResolveCaseInsensitivePath("DATA\\SCRIPTS\\INITGAME.LUA")));
}

}  // namespace
