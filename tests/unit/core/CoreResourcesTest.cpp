// Files and packs of the core: the path rule, disk before packs, password-protected packs built
// here with minizip, enumeration with wildcards, INI values and the random numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CoreTestFixture.h"
#include "script/ScriptPack.h"

namespace OstrinEngine {
namespace {

// One pack entry, stored instead of deflated when deflate is false.
struct Entry {
    std::string name, data;
    bool deflate = true;
};

// A zip pack; every entry encrypted with the password when one is given.
void WritePack(const std::string& path, const std::vector<Entry>& entries, const char* password = nullptr) {
    // An empty file is written at the path first, and minizip then creates the pack over it.
    testing::WriteFile(path, "");
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        // minizip takes the CRC before the data because the encryption header it writes when a
        // password is given needs it.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        // Method 0 with level 0 stores the entry. -MAX_WBITS gives the raw deflate stream a zip
        // entry holds, and the final 0 keeps the entry out of zip64.
        ASSERT_EQ(zipOpenNewFileInZip3_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_BEST_COMPRESSION : 0, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Rewrites the sizes every header of the pack declares for its entries (local and central
// headers, 32-bit fields); a size of 0 is left as written.
void ForgeDeclaredSizes(const std::string& path, uint32_t compressed, uint32_t uncompressed) {
    std::string bytes = testing::ReadFile(path);
    // Writes the value little-endian at offset at. A zero value leaves the bytes untouched, so
    // either size can be left as written.
    auto put = [&bytes](size_t at, uint32_t value) {
        if (!value) return;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // Each local header (signature PK 3 4) keeps its compressed size at +18 and its uncompressed
    // size at +22. The search resumes 4 bytes on to reach the next signature.
    for (size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4)) {
        put(at + 18, compressed);
        put(at + 22, uncompressed);
    }
    // Each central header (signature PK 1 2) keeps the same two sizes at +20 and +24.
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
        put(at + 20, compressed);
        put(at + 24, uncompressed);
    }
    testing::WriteFile(path, bytes);
}

// Changes one byte in the middle of the first entry's stored data, headers left as they were.
void DamageFirstEntry(const std::string& path) {
    std::string bytes = testing::ReadFile(path);
    // Reads a 16-bit little-endian field of the first local header, which starts at offset 0.
    auto field = [&bytes](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    // The local header's fixed part is 30 bytes, then come the name and extra field, whose lengths
    // sit at 26 and 28. A 5-byte name with no extra field puts the data at 35.
    const size_t data = 30 + field(26) + field(28);
    // The 32-bit compressed size at 18, read as two halves. For a stored 100-byte entry the
    // flipped byte is 35 + 100 / 2 = 85, inside the data, with every header intact.
    const size_t stored = field(18) | field(20) << 16;
    bytes[data + stored / 2] ^= 0x5A;
    testing::WriteFile(path, bytes);
}

class CoreResourcesTest : public testing::CoreFixture {
protected:
    // The whole file as the core reads it; "<null>" when it cannot.
    std::string Load(const char* name) {
        uint32_t size = 0;
        void* data = core->Resource_Load(name, &size);
        if (!data) return "<null>";
        std::string text(static_cast<const char*>(data), size);
        // The text is copied before the core's buffer is freed.
        core->Resource_Free(data);
        return text;
    }
    std::vector<std::string> Enumerate(const char* wildcard, bool folders) {
        std::vector<std::string> names;
        // A wildcard starts a search, each call without one returns the next name, and null ends
        // it.
        for (const char* name = folders ? core->Resource_EnumFolders(wildcard) : core->Resource_EnumFiles(wildcard); name;
             name = folders ? core->Resource_EnumFolders() : core->Resource_EnumFiles())
            names.push_back(name);
        return names;
    }
    std::string AppFolder() const {
        // The temp folder in backslashes with a trailing one, the form in which the core returns
        // paths.
        std::string folder = temp.Path() + "/";
        for (char& c : folder)
            if (c == '/') c = '\\';
        return folder;
    }
};

TEST_F(CoreResourcesTest, ThePathRule) {
    EXPECT_EQ(core->Resource_MakePath(), AppFolder());
    // Relative names go under the application folder with slashes turned to backslashes. A leading
    // slash or drive letter keeps the name apart from its slashes, and an empty name gives the
    // folder itself.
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
    // The old pack holds the disk file under other case, plus a name the new pack also holds.
    WritePack(temp / "old.pak", {{"DATA\\BOTH.TXT", "from a pack"}, {"data/Packed.txt", "old"}, {"Only/Old.txt", "o"}});
    // The new pack keeps its entry stored, not deflated.
    WritePack(temp / "new.pak", {{"Data\\packed.TXT", "new", false}});
    ASSERT_TRUE(core->Resource_AttachPack("old.pak"));
    ASSERT_TRUE(core->Resource_AttachPack("new.pak"));

    EXPECT_EQ(Load("data\\BOTH.txt"), "from disk");  // any case on disk too, through the path resolution
    EXPECT_EQ(Load("Data/Empty.txt"), "");
    // For a name both packs hold, the pack attached later answers.
    EXPECT_EQ(Load("Data/Packed.txt"), "new");
    EXPECT_EQ(Load("ONLY\\old.txt"), "o");  // slashes and case differ from the stored name
    // Removal matches the pack's name in any case, after which the older pack answers again.
    core->Resource_RemovePack("NEW.PAK");
    EXPECT_EQ(Load("Data\\Packed.txt"), "old");

    EXPECT_EQ(Load("Data\\Missing.txt"), "<null>");
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't load resource: Data\\Missing.txt");
    EXPECT_TRUE(Logged("Info: Can't load resource: Data\\Missing.txt"));
    void* withoutSize = core->Resource_Load("Data\\Packed.txt");  // the size is optional
    EXPECT_NE(withoutSize, nullptr);
    core->Resource_Free(withoutSize);
    // Freeing null is accepted.
    core->Resource_Free(nullptr);
    core->Resource_RemoveAllPacks();
    EXPECT_EQ(Load("Data\\Packed.txt"), "<null>");
}

TEST_F(CoreResourcesTest, PasswordProtectedEntriesNeedTheirPassword) {
    // A long, repetitive text makes the deflated entry one that really compresses.
    const std::string text(5000, 'x');
    const std::vector<Entry> entries = {{"Scripts\\Deflated.lua", text + "deflated"}, {"Scripts\\Stored.lua", "stored", false}};
    WritePack(temp / "Secret.pak", entries, "s3cret pass");
    // Both packs hold the same entries under the same password.
    WritePack(temp / "Copy.pak", entries, "s3cret pass");

    ASSERT_TRUE(core->Resource_AttachPack("Secret.pak", "s3cret pass"));
    EXPECT_EQ(Load("scripts/deflated.lua"), text + "deflated");
    EXPECT_EQ(Load("scripts/stored.lua"), "stored");

    // Attached newer with a wrong password, the copy answers for these names and fails: for a
    // compressed entry and for a stored one, whose bytes only the CRC shows to be wrong.
    ASSERT_TRUE(core->Resource_AttachPack("Copy.pak", "wrong"));
    for (const char* name : {"Scripts\\Deflated.lua", "Scripts\\Stored.lua"}) {
        // The copy fails, and the older pack that would read these names is not tried instead.
        EXPECT_EQ(Load(name), "<null>") << name;
        EXPECT_EQ(core->System_GetErrorMessage(), std::string("Can't load resource: ") + name);
    }
    core->Resource_RemovePack("Copy.pak");
    ASSERT_TRUE(core->Resource_AttachPack("Copy.pak"));  // no password at all
    // Without any password the encrypted copy fails too.
    EXPECT_EQ(Load("Scripts\\Stored.lua"), "<null>");
    core->Resource_RemovePack("Copy.pak");
    // Once removed, the copy no longer hides the older pack.
    EXPECT_EQ(Load("Scripts\\Stored.lua"), "stored");
}

TEST_F(CoreResourcesTest, APackIsAttachedOnceAndOpenedUnderItsOwnName) {
    WritePack(temp / "Packs/Game.pak", {{"a.txt", "mixed case"}});
    // Two files whose names differ only in case; the test relies on a case-sensitive file system
    // to hold both.
    WritePack(temp / "Packs/GAME.PAK", {{"a.txt", "upper case"}});
    ASSERT_TRUE(core->Resource_AttachPack("Packs/Game.pak"));
    EXPECT_EQ(Load("a.txt"), "mixed case");
    // Any case or slash form of an attached pack's name counts as the same pack and is refused.
    for (const char* same : {"Packs/Game.pak", "PACKS\\game.PAK", "packs/GAME.PAK"})
        EXPECT_FALSE(core->Resource_AttachPack(same)) << same;
    EXPECT_FALSE(core->Resource_AttachPack("Packs/None.pak"));
    core->Resource_RemovePack("packs\\game.pak");
    EXPECT_EQ(Load("a.txt"), "<null>");
    // After removal the other file attaches and is read under its own name, not the first one's.
    EXPECT_TRUE(core->Resource_AttachPack("Packs/GAME.PAK"));
    EXPECT_EQ(Load("a.txt"), "upper case");
}

TEST_F(CoreResourcesTest, PackEntryNamesOfAnyLengthAreReadWhole) {
    // Names that agree in their first 1024 bytes and differ after: a reader that cut them
    // would take one for the other (and read past its buffer).
    const std::string stem = "Data\\" + std::string(1100, 'n');
    const std::vector<Entry> entries = {{stem + "1.txt", "first"}, {stem + "2.txt", "second"},
                                        {std::string(1023, 'm'), "just short"}, {std::string(4000, 'k'), "long"}};
    WritePack(temp / "Long.pak", entries, "pw");
    ASSERT_TRUE(core->Resource_AttachPack("Long.pak", "pw"));
    // The script pack reads the same file on its own and must find and read every long name too.
    CScriptPack scripts(temp / "Long.pak");
    ASSERT_TRUE(scripts.IsOpen());
    std::vector<std::string> names;
    for (const Entry& e : entries) {
        names.push_back(e.name);
        EXPECT_EQ(Load(e.name.c_str()), e.data) << e.name.size();
        std::string content, error;
        ASSERT_TRUE(scripts.FindEntry(e.name)) << e.name.size();
        ASSERT_TRUE(scripts.ReadCurrentEntry("pw", &content, &error)) << error;
        EXPECT_EQ(content, e.data);
    }
    // Names come back whole and in the order they were written.
    EXPECT_EQ(scripts.GetEntryNames(), names);
}

TEST_F(CoreResourcesTest, DeclaredEntrySizesAreCheckedAgainstThePack) {
    const std::string zeros(4 << 20, '\0');  // deflates about as far as deflate goes
    struct Case {
        const char* what;
        Entry entry;
        uint32_t compressed, uncompressed;  // forged sizes, 0: as written
        const char* reason;                 // null: read
        bool damaged = false;               // a byte of the data changed
    } cases[] = {
        {"honest stored entry", {"a.bin", std::string(100, 'a'), false}, 0, 0, nullptr},
        {"honest, highly compressed entry", {"a.bin", zeros}, 0, 0, nullptr},
        {"4 GiB declared by a stored entry of 100 bytes", {"a.bin", std::string(100, 'a'), false}, 0, 0xFFFFFFF0u,
         "its size is implausible"},
        {"4 GiB declared by a deflated entry", {"a.bin", std::string(100, 'a')}, 0, 0xFFFFFFF0u,
         "its size is implausible"},
        {"more than deflate can make of the stored bytes", {"a.bin", std::string(100, 'a')}, 0, 10u << 20,
         "its size is implausible"},
        {"stored bytes beyond the end of the pack", {"a.bin", std::string(100, 'a'), false}, 1u << 30, 0,
         "its size is implausible"},
        {"a stored entry a byte longer than stored", {"a.bin", std::string(100, 'a'), false}, 0, 101,
         "its size is implausible"},
        // A plain pack has no password to blame: only the data's checks tell the damage.
        {"a damaged stored entry", {"a.bin", std::string(100, 'a'), false}, 0, 0,
         "its data does not check out (damaged, or a wrong entry password)", true},
        {"a damaged deflated entry", {"a.bin", zeros}, 0, 0,
         "its data does not check out (damaged, or a wrong entry password)", true},
    };
    // Each case writes a fresh one-entry pack, forges its sizes or damages its data, then reads it
    // both through the core and through the pack archive's own reader.
    for (const Case& c : cases) {
        core->Resource_RemoveAllPacks();
        WritePack(temp / "Sized.pak", {c.entry});
        ForgeDeclaredSizes(temp / "Sized.pak", c.compressed, c.uncompressed);
        if (c.damaged) DamageFirstEntry(temp / "Sized.pak");
        ASSERT_TRUE(core->Resource_AttachPack("Sized.pak")) << c.what;
        EXPECT_EQ(Load("a.bin"), c.reason ? "<null>" : c.entry.data) << c.what;

        CScriptPack scripts(temp / "Sized.pak");
        std::string content, error;
        ASSERT_TRUE(scripts.FindEntry("A.BIN")) << c.what;
        // The archive's reader is called with no password and no size limit, so only the checks
        // against the pack itself decide, not the script pack's lower bound.
        const bool read = scripts.CPackArchive::ReadCurrentEntry(nullptr, UINT32_MAX, &content, &error);
        EXPECT_EQ(read, c.reason == nullptr) << c.what;
        if (c.reason) {
            EXPECT_EQ(error, c.reason) << c.what;
        }
    }
    // The script pack keeps its own, lower bound.
    WritePack(temp / "Big.pak", {{"big.asc", std::string(CScriptPack::kMaxEntrySize + 1, 'b')}});
    CScriptPack scripts(temp / "Big.pak");
    std::string content, error;
    ASSERT_TRUE(scripts.FindEntry("big.asc"));
    EXPECT_FALSE(scripts.ReadCurrentEntry("", &content, &error));
    EXPECT_EQ(error, "its size is implausible");
}

TEST_F(CoreResourcesTest, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    // A FIFO without a writer would block an open for reading for ever.
    std::filesystem::create_directories(temp.Path() + "/Data/Folder.txt");
    std::filesystem::create_directories(temp.Path() + "/Folder.pak");
    // Three FIFOs, none with a writer: a data file, a pack for the core and a pack for the script
    // reader.
    ASSERT_EQ(::mkfifo((temp / "Data/Pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "Pipe.pak").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "Scripts.pak").c_str(), 0600), 0);
    WritePack(temp / "Packed.pak", {{"Data\\Pipe.txt", "from the pack"}});

    EXPECT_FALSE(core->Resource_AttachPack("Pipe.pak"));
    EXPECT_FALSE(core->Resource_AttachPack("Folder.pak"));
    EXPECT_FALSE(CScriptPack(temp / "Scripts.pak").IsOpen());
    EXPECT_FALSE(CScriptPack(temp / "Folder.pak").IsOpen());
    // Neither the folder nor the FIFO on disk loads, and each Load returns instead of waiting on
    // the pipe.
    EXPECT_EQ(Load("Data\\Folder.txt"), "<null>");
    EXPECT_EQ(Load("Data\\Pipe.txt"), "<null>");
    EXPECT_TRUE(Logged("Info: Can't load resource: Data\\Pipe.txt"));
    // What is not a file on disk may still be an entry of a pack.
    ASSERT_TRUE(core->Resource_AttachPack("Packed.pak"));
    EXPECT_EQ(Load("Data/Pipe.txt"), "from the pack");
}

TEST_F(CoreResourcesTest, EnumerationMatchesWildcardsAndKeepsFilesAndFoldersApart) {
    for (const char* file : {"Data/b.png", "Data/A.png", "Data/c.txt", "Data/shot000.bmp", "Data/shot12.bmp",
                             "Data/Sub/inner.png", "Data/sub2/x"})
        testing::WriteFile(temp / file, "x");
    using Names = std::vector<std::string>;
    // Files come back without their folder, and the case of the wildcard's extension does not
    // matter.
    EXPECT_EQ(Enumerate("Data\\*.png", false), (Names{"A.png", "b.png"}));
    EXPECT_EQ(Enumerate("Data/*.PNG", false), (Names{"A.png", "b.png"}));
    // A star alone lists only files; Sub and sub2 are folders.
    EXPECT_EQ(Enumerate("Data\\*", false), (Names{"A.png", "b.png", "c.txt", "shot000.bmp", "shot12.bmp"}));
    EXPECT_EQ(Enumerate("Data\\*.*", false).size(), 5u);
    // Each question mark stands for exactly one character: shot000 matches, and shot12 is one
    // short.
    EXPECT_EQ(Enumerate("Data\\shot???.bmp", false), (Names{"shot000.bmp"}));
    EXPECT_EQ(Enumerate("Data\\?.txt", false), (Names{"c.txt"}));
    EXPECT_EQ(Enumerate("Data\\*", true), (Names{"Sub", "sub2"}));  // never "." or ".."
    // The folder part of the wildcard also matches in any case.
    EXPECT_EQ(Enumerate("data\\s*", true), (Names{"Sub", "sub2"}));
    EXPECT_TRUE(Enumerate("Data\\*.xyz", false).empty());
    EXPECT_TRUE(Enumerate("Nowhere\\*", true).empty());

    // One search at a time: a new wildcard starts over; after the end, null.
    EXPECT_STREQ(core->Resource_EnumFiles("Data\\*.png"), "A.png");
    // Starting a folder search ends the file search, so the file continuation below returns null.
    EXPECT_STREQ(core->Resource_EnumFolders("Data\\*"), "Sub");
    EXPECT_STREQ(core->Resource_EnumFolders(), "sub2");
    EXPECT_EQ(core->Resource_EnumFolders(), nullptr);
    EXPECT_EQ(core->Resource_EnumFiles(), nullptr);
}

TEST_F(CoreResourcesTest, IniValuesAnswerTheirDefaultsWithoutAFile) {
    // With no INI file set, writes are dropped, reads give their defaults and no file appears.
    core->Ini_SetInt("Video", "Width", 800);
    core->Ini_SetString("Video", "Name", "x");
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 42), 42);
    EXPECT_FLOAT_EQ(core->Ini_GetFloat("Video", "Gamma", 1.5f), 1.5f);
    EXPECT_STREQ(core->Ini_GetString("Video", "Name", "default"), "default");
    EXPECT_FALSE(std::filesystem::exists(temp / "Video"));

    // CRLF lines, with a key and value padded by spaces, a quoted value and an empty one.
    testing::WriteFile(temp / "game.ini", "[Audio]\r\n Volume = 7 \r\nTitle=\"Quoted title\"\r\nEmpty=\r\n\r\n[Video]\r\nWidth=640\r\n");
    core->System_SetStateString(OST_INIFILE, "game.ini");
    // Section and key match in any case, and the spaces round the value are trimmed.
    EXPECT_EQ(core->Ini_GetInt("audio", "VOLUME", 0), 7);
    // The quotes are stripped.
    EXPECT_STREQ(core->Ini_GetString("Audio", "Title", ""), "Quoted title");
    // An empty value gives the default.
    EXPECT_EQ(core->Ini_GetInt("Audio", "Empty", 5), 5);
    EXPECT_EQ(core->Ini_GetInt("Audio", "Width", 5), 5);  // another section's key
    core->Ini_SetInt("Video", "Width", 1024);
    // A new key is written at the end of its section, before the blank line, and a new section is
    // appended at the end of the file.
    core->Ini_SetFloat("Audio", "Balance", 0.25f);
    core->Ini_SetString("Extra", "Key", "value");
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 0), 1024);
    EXPECT_FLOAT_EQ(core->Ini_GetFloat("Audio", "Balance", 0), 0.25f);
    EXPECT_STREQ(core->Ini_GetString("Extra", "Key", ""), "value");
    const std::string text = testing::ReadFile(temp / "game.ini");
    // Floats are written with six decimals.
    EXPECT_NE(text.find("Title=\"Quoted title\"\r\nEmpty=\r\nBalance=0.250000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Extra]\r\nKey=value\r\n"), std::string::npos) << text;

    // Clearing the file name brings back the defaults.
    core->System_SetStateString(OST_INIFILE, nullptr);
    EXPECT_EQ(core->Ini_GetInt("Video", "Width", 3), 3);
}

uint32_t Inverse(uint32_t a) {
    // For odd a, a x a ≡ 1 mod 8, so the start is right to 3 bits. Each step doubles the correct
    // bits, 3, 6, 12, 24, 48, so 5 steps pass 32.
    uint32_t x = a;  // Newton's iteration for the inverse modulo 2^32 (a odd)
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}

TEST_F(CoreResourcesTest, RandomNumbersAtTheEdgesOfTheirRanges) {
    core->Random_Seed(42);
    // Draws made after the same seed repeat.
    const int first = core->Random_Int(0, 1000000);
    core->Random_Seed(42);
    // A range of one value returns that value.
    EXPECT_EQ(core->Random_Int(5, 5), 5);
    EXPECT_NE(core->Random_Int(0, 1000000), first);  // the single-value draw still advanced
    EXPECT_EQ(core->Random_Int(10, 3), 10);          // an empty range never divides by zero
    // The widest range, whose width does not fit in an int32.
    const int any = core->Random_Int(INT32_MIN, INT32_MAX);
    (void)any;

    // The float factor rounds up to exactly 1 when the new seed's top 16 bits are all set.
    const uint32_t seedBefore = (0xFFFF1234u - 2531011u) * Inverse(214013u);
    core->Random_Seed(static_cast<int>(seedBefore));
    EXPECT_EQ(core->Random_Float(0.0f, 1.0f), 1.0f);
    // A state whose top 16 bits are 0 gives the bottom of the range, 2.0.
    const uint32_t lowSeed = (0x0000ABCDu - 2531011u) * Inverse(214013u);
    core->Random_Seed(static_cast<int>(lowSeed));
    EXPECT_EQ(core->Random_Float(2.0f, 3.0f), 2.0f);
}

}  // namespace
}  // namespace OstrinEngine
