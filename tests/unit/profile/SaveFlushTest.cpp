// What one save of the players asks of the disk, watched at the system calls: every file is
// flushed whole before it replaces the old one, the renames reach the disk with a flush of the
// folder, the list is renamed only after the profiles it names have, and a save costs one flush
// a file and two for the folder.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "profile/PlayerProfilesManager.h"

namespace {

// A call the engine made while a test watched: "fsync" with the flushed file's path and size
// (-1 for a folder), or "rename" with both paths.
struct Call {
    std::string what, path, target;
    long long size = 0;
};

bool g_watching = false;
std::vector<Call> g_calls;
// The flushes that fail, as a disk's write-back error does, by path and whether it is a folder,
// and with which errno.
std::function<bool(const std::string& path, bool folder)> g_failFlush;
int g_flushError = EIO;

std::string PathOf(int fd) {
    char buffer[PATH_MAX + 1];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, PATH_MAX);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A path as /proc names it: its folder without links or dots.
std::string Canonical(const std::string& path) {
    const std::filesystem::path given(path);
    std::error_code error;
    return (std::filesystem::weakly_canonical(given.parent_path(), error) / given.filename()).string();
}

}  // namespace

// The engine's own calls resolve to these in this program; each hands on to the C library's.
extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    fstat(fd, &info);
    if (g_failFlush && g_failFlush(PathOf(fd), S_ISDIR(info.st_mode))) {
        errno = g_flushError;
        return -1;
    }
    if (g_watching)
        g_calls.push_back({"fsync", PathOf(fd), "", S_ISDIR(info.st_mode) ? -1 : static_cast<long long>(info.st_size)});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    if (g_watching && result == 0) g_calls.push_back({"rename", Canonical(from), Canonical(to), 0});
    return result;
}

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

class SaveFlushTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Host();
        StartManager();
    }
    PlayerProfilesManager& StartManager() {
        PlayerProfilesManager::Destroy();
        PlayerProfilesManager& players = PlayerProfilesManager::Instance();
        players.SetVersionText("1.0");
        players.SetPlayersFile(Folder().Path() + "/", PlayerProfilesManager::kPlayersFile);
        return players;
    }
    void TearDown() override {
        g_watching = false;
        g_failFlush = nullptr;
        ScriptTest::TearDown();
    }

    // The calls of one SavePlayers.
    std::vector<Call> WatchSave() {
        g_calls.clear();
        g_watching = true;
        EXPECT_TRUE(PlayerProfilesManager::Instance().SavePlayers());
        g_watching = false;
        return g_calls;
    }
    std::string Saves(const std::string& name = "") const { return fs::canonical(Folder() / "Saves").string() + name; }
};

TEST_F(SaveFlushTest, EachFileIsOnDiskBeforeItReplacesTheOldAndTheListComesLast) {
    PlayerProfilesManager& players = PlayerProfilesManager::Instance();
    for (const char* name : {"Anna", "Bob"}) players.AddPlayer(name);
    ASSERT_TRUE(players.SavePlayers());
    // Two players saved before, one new; each with a state of its own size.
    ASSERT_TRUE(players.AddPlayer("Cleo"));
    players.SetCurrPlayer("Bob");
    for (int i = 0; i < 3; ++i) players.GetPlayers()[i]->gameState.AddState("level", std::string(100 * (i + 1), 'x'));

    const std::vector<Call> calls = WatchSave();
    const std::vector<std::string> targets = {Saves("/Anna_profile.xml"), Saves("/Bob_profile.xml"),
                                              Saves("/Cleo_profile.xml"), Saves("/Players.xml")};
    std::vector<size_t> renames, folderFlushes;
    size_t fileFlushes = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].what == "rename") renames.push_back(i);
        if (calls[i].what == "fsync" && calls[i].size < 0) {
            EXPECT_EQ(calls[i].path, Saves()) << "only the saves folder is flushed as a folder";
            folderFlushes.push_back(i);
        }
        if (calls[i].what == "fsync" && calls[i].size >= 0) ++fileFlushes;
    }
    ASSERT_EQ(renames.size(), targets.size());
    for (size_t r = 0; r < renames.size(); ++r) {
        const Call& rename = calls[renames[r]];
        EXPECT_EQ(rename.target, targets[r]) << "the profiles in list order, then the list";
        // The temporary file was flushed, whole, before it took the old file's place.
        bool flushedWhole = false;
        for (size_t i = 0; i < renames[r]; ++i)
            if (calls[i].what == "fsync" && calls[i].path == rename.path)
                flushedWhole = calls[i].size == static_cast<long long>(fs::file_size(rename.target));
        EXPECT_TRUE(flushedWhole) << rename.path << " was renamed over " << rename.target
                                  << " without being flushed whole first";
    }
    // The profiles' renames are on disk before the list that names them is renamed, and the
    // list's before the save returns.
    ASSERT_EQ(folderFlushes.size(), 2u);
    EXPECT_GT(folderFlushes[0], renames[2]);
    EXPECT_LT(folderFlushes[0], renames[3]);
    EXPECT_GT(folderFlushes[1], renames[3]);
    EXPECT_EQ(fileFlushes, targets.size()) << "one flush a file written";
    EXPECT_EQ(calls.size(), 2 * targets.size() + 2) << "nothing else is flushed or renamed";
}

TEST_F(SaveFlushTest, AProfileThatCannotReplaceItsOldFileIsNotRenamedNorListed) {
    PlayerProfilesManager& players = PlayerProfilesManager::Instance();
    players.AddPlayer("Anna");
    players.AddPlayer("Bob");
    fs::create_directories(Folder() / "Saves/Bob_profile.xml/blocked");
    g_calls.clear();
    g_watching = true;
    EXPECT_FALSE(players.SavePlayers());
    g_watching = false;
    std::vector<std::string> renamed;
    for (const Call& call : g_calls)
        if (call.what == "rename") renamed.push_back(fs::path(call.target).filename().string());
    EXPECT_THAT(renamed, ::testing::ElementsAre("Anna_profile.xml", "Players.xml"));
    EXPECT_TRUE(fs::is_directory(Folder() / "Saves/Bob_profile.xml/blocked"));
}

// A disk that reports a write-back error for one flush: the save answers false and names the
// first file it leaves unsure and the error, whether that was the file's own flush (its old
// profile stays byte for byte) or the folder's after the renames; the other player's profile and
// the list are written all the same. A file system that flushes no folders fails nothing.
TEST_F(SaveFlushTest, AFlushThatFailsFailsTheSave) {
    const struct {
        const char* name;
        std::function<bool(const std::string&, bool)> fails;
        int error;
        bool saved, annaKeptOld;
    } cases[] = {
        {"the profile's own", [](const std::string& path, bool) { return path.find("Anna_profile.xml.tmp-") != std::string::npos; },
         EIO, false, true},
        {"the saves folder's", [](const std::string&, bool folder) { return folder; }, EIO, false, false},
        {"a folder on a file system without them", [](const std::string&, bool folder) { return folder; }, EINVAL, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder() / "Saves");
        PlayerProfilesManager& players = StartManager();
        players.AddPlayer("Anna");
        players.AddPlayer("Bob");
        ASSERT_TRUE(players.SavePlayers());
        const std::string anna = testing::ReadFile(Saves("/Anna_profile.xml"));
        for (PlayerProfile* player : players.GetPlayers()) player->gameState.AddState("level", "2");

        g_failFlush = c.fails;
        g_flushError = c.error;
        EXPECT_EQ(players.SavePlayers(), c.saved);
        g_failFlush = nullptr;
        if (!c.saved) {
            EXPECT_THAT(players.GetLastSaveError(),
                        ::testing::EndsWith("/Anna_profile.xml: " + std::string(std::strerror(c.error))));
        }
        EXPECT_EQ(testing::ReadFile(Saves("/Anna_profile.xml")) == anna, c.annaKeptOld);
        EXPECT_NE(testing::ReadFile(Saves("/Bob_profile.xml")).find("\"level\""), std::string::npos);
        EXPECT_NE(testing::ReadFile(Saves("/Players.xml")).find("Anna"), std::string::npos) << "her profile is listed";
        for (const auto& entry : fs::directory_iterator(Saves()))
            EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos);
    }
}

}  // namespace
}  // namespace OstrinEngine
