#include "util/SaveFolder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "UtilTestSupport.h"
#include "platform/Platform.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeOsServices.h"
#include "util/Log.h"

namespace {

// When set, an open of an unnamed file fails with this, as on a file system that has none.
int g_unnamedOpenError = 0;

}  // namespace

// The engine's own opens resolve to this in this program; it hands on to the C library's.
extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (g_unnamedOpenError && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = g_unnamedOpenError;
        return -1;
    }
    using Real = int (*)(const char*, int, ...);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

namespace OstrinEngine {
namespace {

using platform::SpecialFolder;
using testing::ReadFile;
using testing::ScopedCurrentFolder;
using testing::TempFolder;
using testing::WriteFile;

namespace fs = std::filesystem;

const std::string kSubPath = "Harwick\\Duskvane_Thornquell\\";
const std::string kWarning = "Warning: Unable to find suitable folder to save data.";

class SaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto services = std::make_unique<platform::Services>();
        services->clock = std::make_unique<platform::FakeClock>();
        services->os = std::make_unique<platform::FakeOsServices>(root.Path());
        os = static_cast<platform::FakeOsServices*>(services->os.get());
        services->display = std::make_unique<platform::FakeDisplay>();
        display = static_cast<platform::FakeDisplay*>(services->display.get());
        platform::Install(std::move(services));
        // The warning goes to the log; keep it out of the folders under test.
        CLog::Instance().SetPath(logFolder / "Log.txt");
        CLog::Instance().WriteHeader();
    }
    void TearDown() override {
        CLog::Instance().SetPath("");
        platform::Reset();
    }

    // A regular file where a folder would go: no folder can be made there, whoever runs this.
    void Block(const std::string& relative) { WriteFile(root / relative, "not a folder"); }
    std::string Log() const { return ReadFile(logFolder / "Log.txt"); }

    TempFolder root, logFolder;
    platform::FakeOsServices* os = nullptr;
    platform::FakeDisplay* display = nullptr;
};

TEST_F(SaveFolderTest, RoamingFolderComesFirst) {
    const std::string folder = FindSaveFolder(kSubPath, ".");
    EXPECT_EQ(folder, root.Path() + "/RoamingAppData\\Harwick\\Duskvane_Thornquell\\");
    EXPECT_TRUE(fs::is_directory(root / "RoamingAppData/Harwick/Duskvane_Thornquell"));
    EXPECT_FALSE(fs::exists(root / "RoamingAppData/Harwick/Duskvane_Thornquell/writetest.dat"));
    EXPECT_EQ(Log().find("Unable to find"), std::string::npos);
}

TEST_F(SaveFolderTest, BlockedCandidatesFallThroughInOrder) {
    Block("RoamingAppData/Harwick");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FindSaveFolder(kSubPath, "."), root.Path() + "/CommonAppData\\" + kSubPath);
    // The players saved in the first folder are not where this run looks: the player is told.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot save data in " + root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/ (Not a directory); "
              "this run keeps its log and players in " + root.Path() + "/CommonAppData/Harwick/Duskvane_Thornquell/, "
              "so the players saved in " + root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/ are not there.\n");
    // And where a player sees it: a box at start names the folder whose players are not shown.
    ASSERT_EQ(os->messageBoxes.size(), 1u);
    EXPECT_EQ(os->messageBoxes[0].kind, platform::MessageBoxKind::Warning);
    EXPECT_EQ(os->messageBoxes[0].text,
              "Cannot save data in " + root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/ (Not a directory); "
              "this run keeps its log and players in " + root.Path() + "/CommonAppData/Harwick/Duskvane_Thornquell/, "
              "so the players saved in " + root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/ are not there. "
              "They are shown again once that folder can be written.");
    EXPECT_TRUE(fs::is_directory(root / "CommonAppData/Harwick/Duskvane_Thornquell"));
    EXPECT_FALSE(fs::exists(root / "CommonAppData/Harwick/Duskvane_Thornquell/writetest.dat"));

    // Standard error and the box tell it; the log says what the game's rules say, nothing here.
    const std::string roaming = root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/";
    EXPECT_EQ(Log().find("Cannot save data"), std::string::npos) << Log();

    // A common folder that cannot be had at all, the local one is next.
    os->SetSpecialFolder(SpecialFolder::CommonAppData, "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FindSaveFolder(kSubPath, "."), root.Path() + "/LocalAppData\\" + kSubPath);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "; this run keeps its log and players in " + root.Path() +
                  "/LocalAppData/Harwick/Duskvane_Thornquell/, so the players saved in " + roaming + " are not there.\n"),
              std::string::npos);
    EXPECT_EQ(Log().find("Cannot save data"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Unable to find"), std::string::npos);
}

TEST_F(SaveFolderTest, TheFirstCandidateWritableLogsNoFallback) {
    ::testing::internal::CaptureStderr();
    FindSaveFolder(kSubPath, ".");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(os->messageBoxes.empty());
    EXPECT_EQ(Log().find("Cannot save data"), std::string::npos);
}

TEST_F(SaveFolderTest, NoWritableFolderWarnsAndFallsBackToTheCurrentFolder) {
    Block("RoamingAppData/Harwick/Duskvane_Thornquell");
    Block("CommonAppData");
    os->SetSpecialFolder(SpecialFolder::LocalAppData, "");

    TempFolder current;
    ScopedCurrentFolder inside(current.Path());
    ::testing::internal::CaptureStderr();
    const std::string folder = FindSaveFolder(kSubPath, ".");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot save data in " + root.Path() +
                  "/RoamingAppData/Harwick/Duskvane_Thornquell/ (Not a directory), the common application-data folder "
                  "(no such folder), the local application-data folder (no such folder); this run keeps its log and "
                  "players in ./, so the players saved in " +
                  root.Path() + "/RoamingAppData/Harwick/Duskvane_Thornquell/ are not there.\n")
        << "the log is somewhere else now too";
    EXPECT_EQ(folder, ".\\");
    const std::string log = Log();
    EXPECT_EQ(log.find("Cannot save data"), std::string::npos) << log;
    EXPECT_NE(log.find("\t" + kWarning), std::string::npos);
    EXPECT_EQ(log.size() - log.rfind(kWarning), kWarning.size()) << "the warning is the last entry";
    EXPECT_FALSE(fs::exists(current / "writetest.dat"));

    // What is written below the fallback lands in the current folder.
    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_EQ(os->ResolvePath(folder + "Saves\\Players.xml"), "./Saves/Players.xml");
}

TEST_F(SaveFolderTest, NoFolderWritableAtAllPutsTheReasonOnStandardError) {
    Block("RoamingAppData/Harwick");
    Block("CommonAppData");
    os->SetSpecialFolder(SpecialFolder::LocalAppData, "");
    Block("game");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FindSaveFolder(kSubPath, root / "game"), root / "game" + "\\");
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "No folder is writable for the log and saved data: " + root.Path() +
                         "/RoamingAppData/Harwick/Duskvane_Thornquell/ (Not a directory), the common application-data "
                         "folder (no such folder), the local application-data folder (no such folder), " +
                         root.Path() + "/game/ (Not a directory).\n");
    ASSERT_EQ(os->messageBoxes.size(), 1u) << "nothing can be saved: the player is told at start";
    EXPECT_EQ(os->messageBoxes[0].text, error.substr(0, error.size() - 1) + " Nothing of this run can be saved.");
}

TEST_F(SaveFolderTest, SubPathLevelsAreCreatedAndCompletedWithABackslash) {
    EXPECT_EQ(CreateSpecialSubFolder(SpecialFolder::Documents, "Harwick\\Extras"),
              root.Path() + "/Documents\\Harwick\\Extras\\");
    EXPECT_TRUE(fs::is_directory(root / "Documents/Harwick/Extras"));

    // The desktop functions ask for the folder itself this way.
    const std::string pictures = CreateSpecialSubFolder(SpecialFolder::Pictures, "\\");
    EXPECT_EQ(pictures, root.Path() + "/Pictures\\\\");
    EXPECT_TRUE(IsFolderWritable(pictures));

    os->SetSpecialFolder(SpecialFolder::Music, "");
    EXPECT_EQ(CreateSpecialSubFolder(SpecialFolder::Music, kSubPath), "");
}

TEST_F(SaveFolderTest, WriteTestLeavesNoFileBehindAndClashesWithNothing) {
    fs::create_directories(root / "Data");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "Data")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Whatever lies under any name is not the test's: it stays as it is.
    WriteFile(root / "Data/writetest.dat", "someone's");
    fs::create_directories(root / "Data/writetest-folder/inside");
    const std::vector<std::string> before = entries();
    EXPECT_TRUE(IsFolderWritable(root.Path() + "/Data/"));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ReadFile(root / "Data/writetest.dat"), "someone's");
    // Slashes, backslashes and another letter case reach the same folder.
    EXPECT_TRUE(IsFolderWritable(root.Path() + "\\DATA\\"));
    EXPECT_EQ(entries(), before);

    EXPECT_FALSE(IsFolderWritable(root.Path() + "/Missing/"));
    // An unresolved special folder must not pass as the current folder.
    ScopedCurrentFolder inside(root.Path());
    EXPECT_FALSE(IsFolderWritable(""));
    EXPECT_FALSE(fs::exists(root / "writetest.dat"));
}

// Where a file system has no unnamed files, the kernel's answer to the unnamed open differs; each
// sends the test to a named file, which passes there and leaves nothing. Any other failure is the
// folder's own, and every folder fails alike here.
TEST_F(SaveFolderTest, AFolderWithoutUnnamedFilesIsTestedWithANamedOne) {
    const std::string roaming = root.Path() + "/RoamingAppData\\" + kSubPath;
    const struct {
        int error;
        std::string folder;
    } cases[] = {
        {0, roaming}, {EOPNOTSUPP, roaming}, {EISDIR, roaming}, {EINVAL, roaming}, {EACCES, ".\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        g_unnamedOpenError = c.error;
        ::testing::internal::CaptureStderr();
        const std::string folder = FindSaveFolder(kSubPath, ".");
        ::testing::internal::GetCapturedStderr();
        g_unnamedOpenError = 0;
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(os->messageBoxes.empty(), c.folder == roaming) << "a box tells of a folder refused";
        os->messageBoxes.clear();
        EXPECT_TRUE(fs::is_empty(root / "RoamingAppData/Harwick/Duskvane_Thornquell")) << "the test leaves nothing";
    }
}

TEST(CountLinesTest, LineBreaksPlusOne) {
    const std::pair<std::string, int> cases[] = {
        {"", 1}, {"one", 1}, {"one\ntwo", 2}, {"one\ntwo\nthree", 3}, {"one\ntwo\n", 3}, {"\n\n", 3}, {"a\r\nb", 2},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(CountLines(text), lines) << text;
        EXPECT_EQ(CountLines(std::u16string(text.begin(), text.end())), lines) << text;
    }
}

}  // namespace
}  // namespace OstrinEngine
