// Files and packs of the core: the path rule, disk before packs, password-protected packs built
// here with minizip, enumeration with wildcards, INI values and the random numbers.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CoreTestFixture.h"

namespace OstrinEngine {
namespace {

struct Entry {
    std::string name, data;
    bool deflate = true;
};

// A zip pack; every entry encrypted with the password when one is given.
void WritePack(const std::string& path, const std::vector<Entry>& entries, const char* password = nullptr) {
    // The empty file is written first so the path exists before minizip opens it;
    // APPEND_STATUS_CREATE then starts a new archive at that path rather than appending to one.
    testing::WriteFile(path, "");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT here returns from WritePack only. The calling test goes on, and fails later
    // when it attaches or reads the pack.
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        // The CRC is taken over the plain bytes and handed to minizip, which needs it to build the
        // check header of an encrypted entry; the core's reader can then see a wrong password
        // through it.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        // A method of 0 stores the entry uncompressed. -MAX_WBITS asks for raw deflate, the form
        // zip entries hold. A null password writes the entry unencrypted.
        ASSERT_EQ(zipOpenNewFileInZip3_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_BEST_COMPRESSION : 0, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // zipClose writes the central directory; until then the file is not an archive a reader can
    // open.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Each test runs against a fresh core whose application folder is the fixture's temporary folder.
class CoreResourcesTest : public testing::CoreFixture {
protected:
    // The whole file as the core reads it; "<null>" when it cannot.
    std::string Load(const char* name) {
        uint32_t size = 0;
        void* data = core->Resource_Load(name, &size);
        // A marker that no file holds here, so a failed load is told apart from an empty file,
        // which loads as "".
        if (!data) return "<null>";
        std::string text(static_cast<const char*>(data), size);
        // The text is copied out first, because the buffer belongs to the core and goes back
        // through Resource_Free.
        core->Resource_Free(data);
        return text;
    }
    std::vector<std::string> Enumerate(const char* wildcard, bool folders) {
        std::vector<std::string> names;
        // The first call with a wildcard starts a search and each later call without one continues
        // it. A null name ends it, so names come back in the core's order.
        for (const char* name = folders ? core->Resource_EnumFolders(wildcard) : core->Resource_EnumFiles(wildcard); name;
             name = folders ? core->Resource_EnumFolders() : core->Resource_EnumFiles())
            names.push_back(name);
        return names;
    }
    std::string AppFolder() const {
        // The core reports folders with backslashes and a trailing separator, so the temporary
        // path is converted to match.
        std::string folder = temp.Path() + "/";
        for (char& c : folder)
            if (c == '/') c = '\\';
        return folder;
    }
};

TEST_F(CoreResourcesTest, ThePathRule) {
    // With no name, the core answers the application folder itself.
    EXPECT_EQ(core->Resource_MakePath(), AppFolder());
    // Relative names get the application folder in front and slashes turned into backslashes. A
    // leading slash or a drive letter marks an absolute path, which is kept apart from the
    // slashes. An empty name gives the folder alone.
    const std::map<std::string, std::string> cases = {
        {"Data/Pictures/a.png", AppFolder() + "Data\\Pictures\\a.png"},
        {"Data\\Strings.txt", AppFolder() + "Data\\Strings.txt"},
        {"\\absolute\\file.txt", "\\absolute\\file.txt"},
        {"/absolute/file.txt", "\\absolute\\file.txt"},
        {"C:/Games/file.txt", "C:\\Games\\file.txt"},
        {"", AppFolder()},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(core->Resource_MakePath(name.c_str()), path) << name;
}

TEST_F(CoreResourcesTest, DiskComesFirstThenTheNewestPack) {
    testing::WriteFile(temp / "Data/Both.txt", "from disk");
    testing::WriteFile(temp / "Data/Empty.txt", "");
    // The old pack stores names in mixed case and with both kinds of slash. Its Both.txt must lose
    // to the disk copy, and its Packed.txt must lose to the newer pack.
    WritePack(temp / "old.pak", {{"DATA\\BOTH.TXT", "from a pack"}, {"data/Packed.txt", "old"}, {"Only/Old.txt", "o"}});
    // Stored rather than deflated, so an uncompressed entry is read too.
    WritePack(temp / "new.pak", {{"Data\\packed.TXT", "new", false}});
    ASSERT_TRUE(core->Resource_AttachPack("old.pak"));
    ASSERT_TRUE(core->Resource_AttachPack("new.pak"));

    EXPECT_EQ(Load("data\\BOTH.txt"), "from disk");  // any case on disk too, through the path resolution
    EXPECT_EQ(Load("Data/Empty.txt"), "");
    // Both packs hold this name; the one attached last answers.
    EXPECT_EQ(Load("Data/Packed.txt"), "new");
    EXPECT_EQ(Load("ONLY\\old.txt"), "o");  // slashes and case differ from the stored name
    // A pack is removed by its name in any case, and the older pack answers again after that.
    core->Resource_RemovePack("NEW.PAK");
    EXPECT_EQ(Load("Data\\Packed.txt"), "old");

    EXPECT_EQ(Load("Data\\Missing.txt"), "<null>");
    // A missing resource sets the error message and also writes it to the log at Info level.
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't load resource: Data\\Missing.txt");
    EXPECT_TRUE(Logged("Info: Can't load resource: Data\\Missing.txt"));
    void* withoutSize = core->Resource_Load("Data\\Packed.txt");  // the size is optional
    EXPECT_NE(withoutSize, nullptr);
    core->Resource_Free(withoutSize);
    // A null pointer is accepted and does nothing.
    core->Resource_Free(nullptr);
    core->Resource_RemoveAllPacks();
    // With every pack gone, a name that existed only in packs fails to load.
    EXPECT_EQ(Load("Data\\Packed.txt"), "<null>");
}

TEST_F(CoreResourcesTest, PasswordProtectedEntriesNeedTheirPassword) {
    // 5000 repeated characters deflate to far fewer bytes, so the deflated entry really takes the
    // decompression path and differs from the stored one.
    const std::string text(5000, 'x');
    const std::vector<Entry> entries = {{"Scripts\\Deflated.lua", text + "deflated"}, {"Scripts\\Stored.lua", "stored", false}};
    WritePack(temp / "Secret.pak", entries, "s3cret pass");
    // An identical copy of the pack, used below to shadow the first one under the same entry
    // names.
    WritePack(temp / "Copy.pak", entries, "s3cret pass");

    ASSERT_TRUE(core->Resource_AttachPack("Secret.pak", "s3cret pass"));
    // Names in another case and with forward slashes still find the encrypted entries.
    EXPECT_EQ(Load("scripts/deflated.lua"), text + "deflated");
    EXPECT_EQ(Load("scripts/stored.lua"), "stored");

    // Attached newer with a wrong password, the copy answers for these names and fails: for a
    // compressed entry and for a stored one, whose bytes only the CRC shows to be wrong.
    ASSERT_TRUE(core->Resource_AttachPack("Copy.pak", "wrong"));
    for (const char* name : {"Scripts\\Deflated.lua", "Scripts\\Stored.lua"}) {
        EXPECT_EQ(Load(name), "<null>") << name;
        EXPECT_EQ(core->System_GetErrorMessage(), std::string("Can't load resource: ") + name);
    }
    core->Resource_RemovePack("Copy.pak");
    // Attached again, now without a password, the copy still answers first, and its encrypted
    // stored entry fails to load.
    ASSERT_TRUE(core->Resource_AttachPack("Copy.pak"));  // no password at all
    EXPECT_EQ(Load("Scripts\\Stored.lua"), "<null>");
    core->Resource_RemovePack("Copy.pak");
    // Once the copy is removed, the correctly unlocked pack answers again.
    EXPECT_EQ(Load("Scripts\\Stored.lua"), "stored");
}

TEST_F(CoreResourcesTest, APackIsAttachedOnceAndOpenedUnderItsOwnName) {
    WritePack(temp / "Packs/Game.pak", {{"a.txt", "mixed case"}});
    // A second file whose name differs only in case. It can exist next to the first on a
    // case-sensitive file system.
    WritePack(temp / "Packs/GAME.PAK", {{"a.txt", "upper case"}});
    ASSERT_TRUE(core->Resource_AttachPack("Packs/Game.pak"));
    EXPECT_EQ(Load("a.txt"), "mixed case");
    // The same pack is refused in any spelling of case or slash, because the first one is still
    // attached.
    for (const char* same : {"Packs/Game.pak", "PACKS\\game.PAK", "packs/GAME.PAK"})
        EXPECT_FALSE(core->Resource_AttachPack(same)) << same;
    // A pack that does not exist on disk is refused.
    EXPECT_FALSE(core->Resource_AttachPack("Packs/None.pak"));
    core->Resource_RemovePack("packs\\game.pak");
    EXPECT_EQ(Load("a.txt"), "<null>");
    // After removal, the upper-case name opens the file spelt that way, not the one attached
    // before.
    EXPECT_TRUE(core->Resource_AttachPack("Packs/GAME.PAK"));
    EXPECT_EQ(Load("a.txt"), "upper case");
}

TEST_F(CoreResourcesTest, EnumerationMatchesWildcardsAndKeepsFilesAndFoldersApart) {
    // Two subfolders sit beside the files so that file and folder searches can be checked against
    // each other.
    for (const char* file : {"Data/b.png", "Data/A.png", "Data/c.txt", "Data/shot000.bmp", "Data/shot12.bmp",
                             "Data/Sub/inner.png", "Data/sub2/x"})
        testing::WriteFile(temp / file, "x");
    using Names = std::vector<std::string>;
    // The lists are expected in this order; the core must hand back names in the same order.
    EXPECT_EQ(Enumerate("Data\\*.png", false), (Names{"A.png", "b.png"}));
    // Both the slash and the case of the pattern are ignored.
    EXPECT_EQ(Enumerate("Data/*.PNG", false), (Names{"A.png", "b.png"}));
    // The bare star matches files only, so Sub and sub2 are left out.
    EXPECT_EQ(Enumerate("Data\\*", false), (Names{"A.png", "b.png", "c.txt", "shot000.bmp", "shot12.bmp"}));
    EXPECT_EQ(Enumerate("Data\\*.*", false).size(), 5u);
    // Each question mark matches exactly one character, so shot12.bmp, with two digits, fails the
    // three-character pattern.
    EXPECT_EQ(Enumerate("Data\\shot???.bmp", false), (Names{"shot000.bmp"}));
    EXPECT_EQ(Enumerate("Data\\?.txt", false), (Names{"c.txt"}));
    // The folder search returns only real subfolders.
    EXPECT_EQ(Enumerate("Data\\*", true), (Names{"Sub", "sub2"}));  // never "." or ".."
    EXPECT_EQ(Enumerate("data\\s*", true), (Names{"Sub", "sub2"}));
    EXPECT_TRUE(Enumerate("Data\\*.xyz", false).empty());
    // A folder that does not exist gives an empty search, not a failure.
    EXPECT_TRUE(Enumerate("Nowhere\\*", true).empty());

    // One search at a time: a new wildcard starts over; after the end, null.
    EXPECT_STREQ(core->Resource_EnumFiles("Data\\*.png"), "A.png");
    // Starting a folder search replaces the file search that was started just before it.
    EXPECT_STREQ(core->Resource_EnumFolders("Data\\*"), "Sub");
    EXPECT_STREQ(core->Resource_EnumFolders(), "sub2");
    EXPECT_EQ(core->Resource_EnumFolders(), nullptr);
    // The file search was dropped when the folder search began, so continuing it gives null.
    EXPECT_EQ(core->Resource_EnumFiles(), nullptr);
}

TEST_F(CoreResourcesTest, IniValuesAnswerTheirDefaultsWithoutAFile) {
    // No INI file is set yet, so these writes have nowhere to go and the reads below answer their
    // defaults.
    core->Ini_SetInt("Video", "Width", 800);
    core->Ini_SetString("Video", "Name", "x");
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 42), 42);
    EXPECT_FLOAT_EQ(core->Ini_GetFloat("Video", "Gamma", 1.5f), 1.5f);
    EXPECT_STREQ(core->Ini_GetString("Video", "Name", "default"), "default");
    // Writing without a file creates nothing in the application folder, not even a file named
    // after the section.
    EXPECT_FALSE(std::filesystem::exists(temp / "Video"));

    // CRLF line ends, spaces around a key and its value, a quoted value, an empty value and a
    // blank line between sections: all read by the lookups below.
    testing::WriteFile(temp / "game.ini", "[Audio]\r\n Volume = 7 \r\nTitle=\"Quoted title\"\r\nEmpty=\r\n\r\n[Video]\r\nWidth=640\r\n");
    core->System_SetStateString(OST_INIFILE, "game.ini");
    // Section and key names match in any case, and the spaces around the 7 are skipped.
    EXPECT_EQ(core->Ini_GetInt("audio", "VOLUME", 0), 7);
    EXPECT_STREQ(core->Ini_GetString("Audio", "Title", ""), "Quoted title");
    // An empty value cannot be read as a number, so the default is returned.
    EXPECT_EQ(core->Ini_GetInt("Audio", "Empty", 5), 5);
    EXPECT_EQ(core->Ini_GetInt("Audio", "Width", 5), 5);  // another section's key
    // An existing key is overwritten in place.
    core->Ini_SetInt("Video", "Width", 1024);
    // A new key goes at the end of its section, after Empty and before the blank line, as the
    // search below checks.
    core->Ini_SetFloat("Audio", "Balance", 0.25f);
    // A section that does not exist is appended with its key.
    core->Ini_SetString("Extra", "Key", "value");
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 0), 1024);
    EXPECT_FLOAT_EQ(core->Ini_GetFloat("Audio", "Balance", 0), 0.25f);
    EXPECT_STREQ(core->Ini_GetString("Extra", "Key", ""), "value");
    const std::string text = testing::ReadFile(temp / "game.ini");
    // Floats are written with six decimal places, so 0.25 becomes 0.250000.
    EXPECT_NE(text.find("Title=\"Quoted title\"\r\nEmpty=\r\nBalance=0.250000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Extra]\r\nKey=value\r\n"), std::string::npos) << text;

    core->System_SetStateString(OST_INIFILE, nullptr);
    // Clearing the file name turns INI access off again, and the value written to the file is no
    // longer read.
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 3), 3);
}

uint32_t Inverse(uint32_t a) {
    // For odd a, a*a mod 8 is 1, so x = a is already right in its low 3 bits. Each step doubles
    // that: 3, 6, 12, 24, 48 bits. Five steps are more than enough for 32 bits.
    uint32_t x = a;  // Newton's iteration for the inverse modulo 2^32 (a odd)
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}

TEST_F(CoreResourcesTest, RandomNumbersAtTheEdgesOfTheirRanges) {
    core->Random_Seed(42);
    const int first = core->Random_Int(0, 1000000);
    core->Random_Seed(42);
    // A range of one value returns that value without dividing by its empty span.
    EXPECT_EQ(core->Random_Int(5, 5), 5);
    EXPECT_NE(core->Random_Int(0, 1000000), first);  // the single-value draw still advanced
    // With the minimum above the maximum, the minimum is returned.
    EXPECT_EQ(core->Random_Int(10, 3), 10);          // an empty range never divides by zero
    // The span of the full int range does not fit in an int; this call only has to return.
    const int any = core->Random_Int(INT32_MIN, INT32_MAX);
    (void)any;

    // The float factor rounds up to exactly 1 when the new seed's top 16 bits are all set.
    const uint32_t seedBefore = (0xFFFF1234u - 2531011u) * Inverse(214013u);
    core->Random_Seed(static_cast<int>(seedBefore));
    // The factor reaches exactly 1, so the upper bound itself is returned.
    EXPECT_EQ(core->Random_Float(0.0f, 1.0f), 1.0f);
    // The same solve for 0x0000ABCD gives a next state whose top 16 bits are all zero. The factor
    // is then 0 and the result is the lower bound.
    const uint32_t lowSeed = (0x0000ABCDu - 2531011u) * Inverse(214013u);
    core->Random_Seed(static_cast<int>(lowSeed));
    EXPECT_EQ(core->Random_Float(2.0f, 3.0f), 2.0f);
}

}  // namespace
}  // namespace OstrinEngine
