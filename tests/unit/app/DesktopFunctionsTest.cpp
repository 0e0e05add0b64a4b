// The desktop functions scripts call: copies into the user's XDG folders (real os services in a
// temporary home), refused target names, the screen saver recorded and never started, the
// wallpaper pictures and how the desktop is told about them.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "GameAppFixture.h"
#include "PictureFiles.h"
#include "UtilTestSupport.h"
#include "app/DesktopFunctions.h"
#include "app/GameApp.h"
#include "app/ScriptBindings.h"
#include "platform/BitmapFile.h"
#include "platform/posix/DesktopWallpaper.h"
#include "platform/posix/PosixOsServices.h"

namespace OstrinEngine {
namespace {

using testing::ScopedEnv;

// The real os services with the game folder a test chooses (the real one is taken once per
// process, from the folder it started in). What is opened through the shell is recorded before
// it is passed on, so a test can tell that nothing was started without waiting to see.
class GameFolderOs final : public platform::PosixOsServices {
public:
    explicit GameFolderOs(std::string folder, std::vector<std::string>* opened)
        : folder_(std::move(folder)), opened_(opened) {}
    std::string ApplicationFolder() override { return folder_; }
    bool Open(const std::string& target) override {
        opened_->push_back(target);
        return PosixOsServices::Open(target);
    }

private:
    std::string folder_;
    std::vector<std::string>* opened_;
};

class DesktopFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InstallFakes();
        platform::Get().os = std::make_unique<GameFolderOs>(game + "/", &opened);
        CLog::Instance().SetPath(temp / "Log.txt");
        CLog::Instance().WriteHeader();
        CScriptManager::SetBindings(&QueueScriptBindings);
        testing::WriteFile(config + "/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n"
                           "XDG_MUSIC_DIR=\"" + temp.Path() + "/elsewhere/Tunes\"\n");
        testing::WriteFile(game + "/Bonus/Theme.ogg", "music");
        testing::WriteFile(game + "/Bonus/Letter.txt", "letter");
        testing::WriteFile(game + "/Bonus/Art.png", "art");
    }
    void TearDown() override {
        CScriptManager::Shutdown();
        CScriptManager::SetBindings(nullptr);
        CLog::Instance().SetPath("");
        platform::Reset();
    }
    void Run(const std::string& lua) { CScriptManager::Instance().DoString(lua); }
    std::string Log() const { return testing::ReadFile(temp / "Log.txt"); }

    testing::TempFolder temp;
    std::vector<std::string> opened;  // targets opened through the shell
    const std::string home = temp / "home";
    const std::string config = temp / "config";
    const std::string game = temp / "game";
    ScopedEnv homeEnv{"HOME", home};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", config};
    ScopedEnv desktopEnv{"XDG_CURRENT_DESKTOP", std::nullopt};
};

TEST_F(DesktopFunctionsTest, CopiesLandInTheUsersFolders) {
    testing::WriteFile(home + "/My Papers/Letter.txt", "an older letter");
    Run(R"(
        SaveResourceIntoMyDocumetsFolder("Bonus\\Letter.txt", "Letter.txt")
        SaveResourceIntoMyMusicFolder("bonus/theme.OGG", "Duskvane Theme.ogg")
        SaveResourceIntoMyPicturesFolder("Bonus\\Art.png", "Art.png")
    )");
    EXPECT_EQ(testing::ReadFile(home + "/My Papers/Letter.txt"), "letter");  // overwritten
    EXPECT_EQ(testing::ReadFile(temp / "elsewhere/Tunes/Duskvane Theme.ogg"), "music");
    EXPECT_EQ(testing::ReadFile(home + "/Pictures/Art.png"), "art");  // no setting: below the home folder
}

TEST_F(DesktopFunctionsTest, TargetNamesWithSeparatorsOrDotsAreRefused) {
    for (const char* target : {"../escaped.txt", "sub/escaped.txt", "sub\\escaped.txt", "..", ".", ""}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(CopyResourceToSpecialFolder("Bonus\\Letter.txt", platform::SpecialFolder::Documents, target));
        EXPECT_NE(Log().find("Warning: Resource is not saved: \"" + std::string(target) + "\" is not a plain file name."),
                  std::string::npos)
            << Log();
    }
    Run(R"(SaveResourceIntoMyPicturesFolder("Bonus\\Art.png", "..\\..\\escaped.png"))");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();
}

TEST_F(DesktopFunctionsTest, TheScreenSaverIsRecordedAndNeverStarted) {
    // A program that would leave a mark if it ran.
    const std::string marker = temp / "saver-ran";
    for (const char* name : {"Saver.exe", "Other.SCR"}) {
        testing::WriteFile(game + "/" + name, "#!/bin/sh\ntouch '" + marker + "'\n");
        ::chmod((game + "/" + name).c_str(), 0755);
    }
    Run(R"(SetSystemScreenSaver("Saver.exe"))");
    std::string registry = testing::ReadFile(config + "/ostrin/registry.ini");
    EXPECT_NE(registry.find("SCRNSAVE.EXE"), std::string::npos) << registry;
    EXPECT_NE(registry.find(game + "/Saver.exe"), std::string::npos) << registry;

    Run(R"(SetSystemScreenSaver("Other.SCR"))");
    registry = testing::ReadFile(config + "/ostrin/registry.ini");
    EXPECT_NE(registry.find(game + "/Other.SCR"), std::string::npos) << registry;
    EXPECT_EQ(registry.find(game + "/Saver.exe"), std::string::npos) << "one screen saver at a time";

    Run(R"(SetSystemScreenSaver("Missing.scr"))");  // a file that is not there is not recorded
    EXPECT_EQ(testing::ReadFile(config + "/ostrin/registry.ini"), registry);

    EXPECT_TRUE(opened.empty()) << opened.front();
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(DesktopFunctionsTest, TheJpegWallpaperIsTheCopyActuallyWritten) {
    testing::WriteFile(game + "/Pics/Wall.jpg", "jpeg");
    Run(R"(SetSystemWallpaper("Pics\\Wall"))");
    EXPECT_EQ(testing::ReadFile(home + "/My Papers/Wall.jpg"), "jpeg");
    // No desktop that can be told here: the picture is written and the log says so.
    EXPECT_NE(Log().find("Info: The desktop wallpaper was not changed; the picture is " + home + "/My Papers/Wall.jpg"),
              std::string::npos)
        << Log();

    auto fakeOs = std::make_unique<platform::FakeOsServices>(temp / "fake");
    platform::FakeOsServices* os = fakeOs.get();
    os->moduleFileName = game + "/ostrin";
    platform::Get().os = std::move(fakeOs);
    Run(R"(SetSystemWallpaper("Pics\\Wall"))");
    EXPECT_EQ(os->wallpapers, std::vector<std::string>{temp / "fake/Documents/Wall.jpg"});
    Run(R"(SetSystemWallpaper("Pics\\Missing"))");  // nothing copied: the desktop is not pointed at it
    EXPECT_EQ(os->wallpapers.size(), 1u);
    EXPECT_NE(Log().find("Warning: The desktop wallpaper was not changed: Pics\\Missing.jpg could not be copied."),
              std::string::npos)
        << Log();
}

TEST(DesktopWallpaperCommands, KnownDesktopsGetArgumentVectors) {
    using platform::posix::WallpaperCommands;
    const std::string path = "/home/user/My Papers/Wall's.bmp";
    const std::string uri = "file:///home/user/My%20Papers/Wall%27s.bmp";
    EXPECT_EQ(platform::posix::FileUri(path), uri);
    using Commands = std::vector<std::vector<std::string>>;
    EXPECT_EQ(WallpaperCommands("ubuntu:GNOME", path),
              (Commands{{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
                        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri}}));
    EXPECT_EQ(WallpaperCommands("X-Cinnamon", path),
              (Commands{{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri}}));
    EXPECT_EQ(WallpaperCommands("MATE", path),
              (Commands{{"gsettings", "set", "org.mate.background", "picture-filename", path}}));
    EXPECT_EQ(WallpaperCommands("KDE", path), (Commands{{"plasma-apply-wallpaperimage", path}}));
    EXPECT_TRUE(WallpaperCommands("", path).empty());
    EXPECT_TRUE(WallpaperCommands("XFCE", path).empty());
}

// The bitmap form needs the core's textures: a started game on the fake platform.
class BitmapWallpaperTest : public testing::ScriptedGameTest {
protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        fakes.os->SetRoot(temp / "user");
        WriteFirstScript("");
    }
    // The colour of a bitmap file's pixel, top row first; 0 when it cannot be read.
    static uint32_t PixelOf(const std::string& path, int x, int y) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_BMP, path.c_str(), 0);
        if (!bitmap) return 0;
        RGBQUAD colour{};
        FreeImage_GetPixelColor(bitmap, x, FreeImage_GetHeight(bitmap) - 1 - y, &colour);
        FreeImage_Unload(bitmap);
        return 0xFF000000u | colour.rgbRed << 16 | colour.rgbGreen << 8 | colour.rgbBlue;
    }
};

TEST_F(BitmapWallpaperTest, TheScreensShapeChoosesThePicture) {
    ASSERT_TRUE(testing::WritePicture(temp / "Pics/Normal.png", 3, 2,
                                      {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF101010, 0xFF202020, 0xFF303030}));
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Pics/Wide.png", 4, 2, 0xFF00FF00));
    const std::string documents = temp / "user/Documents/";
    struct Case {
        int width, height;
        const char* written;
    };
    for (const Case& c : {Case{1024, 768, "Normal.bmp"}, Case{1280, 1024, "Wide.bmp"}, Case{1920, 1080, "Wide.bmp"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fakes.display->SetDesktop(c.width, c.height);
        fakes.os->wallpapers.clear();
        GameApp app;
        ASSERT_TRUE(app.Init());
        EXPECT_TRUE(SetSystemWallpaper("Pics\\Normal.png", "Pics\\Wide.png"));
        EXPECT_EQ(fakes.os->wallpapers, std::vector<std::string>{documents + c.written});
    }
    // Rows keep their order and colours.
    EXPECT_EQ(PixelOf(documents + "Normal.bmp", 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(documents + "Normal.bmp", 2, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(documents + "Normal.bmp", 1, 1), 0xFF202020u);
}

TEST_F(BitmapWallpaperTest, AMissingPictureAnswersFalse) {
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "Pics/Normal.png", 2, 2, 0xFF00FF00));
    GameApp app;  // on a 1920 x 1080 desktop: the second picture, which is missing
    ASSERT_TRUE(app.Init());
    EXPECT_FALSE(SetSystemWallpaper("Pics\\Normal.png", "Pics\\Wide.png"));
    EXPECT_FALSE(SetSystemWallpaper("Pics\\None.png", "Pics\\Wide.png"));
    EXPECT_TRUE(fakes.os->wallpapers.empty());
}

}  // namespace
}  // namespace OstrinEngine
