// Two games, one after the other, in one process (as the tests run): the second starts clean.
// The first caches a texture and a font; once its application is gone, nothing of it is cached
// and no core is left with the first game's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "TestFontFiles.h"
#include "core/OST.h"
#include "core/res/CResourceManager.h"

namespace OstrinEngine {
namespace {

class GameAfterGameTest : public testing::GameAppFixture {};

// The core's folder as it shows it (backslashes).
std::string CoreFolder(std::string folder) {
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
}

TEST_F(GameAfterGameTest, TheNextGameFindsNoCacheAndNoCoreOfTheLastOne) {
    testing::WriteTestFont(temp / "Data/Fonts");
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/Pictures/Red.png", 4, 4, 0xFFFF0000));
    WritePack({{"Data\\Scripts\\InitGame.asc",
                "function StartApplication() "
                "  PreCacheTexture('Data\\\\Pictures\\\\Red.png') PreCacheFont('Data\\\\Fonts\\\\test.fnt') "
                "end"}});
    {
        testing::CountingApp app(temp.Path() + "/");
        ASSERT_TRUE(app.Init()) << Log();
        EXPECT_GE(CResourceManager::Instance().GetTextureCount(), 1u) << Log();
        EXPECT_GE(CResourceManager::Instance().GetFontCount(), 1u) << Log();
        app.onUpdate = [&](int) { app.PerformExit(); };
        app.Run();
    }
    EXPECT_EQ(CResourceManager::Instance().GetTextureCount(), 0u);
    EXPECT_EQ(CResourceManager::Instance().GetFontCount(), 0u);

    testing::TempFolder next;
    fakes.os->moduleFileName = next / "ostrin";
    OST* core = ostCreate();
    EXPECT_EQ(std::string(core->Resource_MakePath(nullptr)), CoreFolder(next.Path() + "/"))
        << "a core of the last game lived on";
    core->Release();
}

}  // namespace
}  // namespace OstrinEngine
