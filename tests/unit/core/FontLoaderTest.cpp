// The four font file forms, read from small files the tests write: what each form makes of a
// sound file, what a damaged record or file costs, and the log line it leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "UtilTestSupport.h"
#include "core/OST.h"
#include "core/gfx/Font.h"
#include "core/gfx/FontLoaderBinaryFormat.h"
#include "core/gfx/FontLoaderTextFormat.h"
#include "platform/Platform.h"
#include "platform/fake/FakeServices.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

using fontFiles::CFontLoaderBinaryFormat;
using fontFiles::CFontLoaderTextFormat;
using fontFiles::SFontDescription;
using testing::ReadFile;
using testing::ScopedCurrentFolder;
using testing::TempFolder;
using testing::WriteFile;

// Content paths name folders with backslashes; the os services resolve them.
std::string Backslashed(std::string path) {
    // Turns every forward slash into a backslash, so paths built on the temp folder with / can be
    // compared with the paths the font code stores.
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// What the text and the binary forms both declare before their glyphs, outlined packing included.
struct CommonPart {
    // In the text form these are lineHeight, base, scaleW and scaleH. The binary tests build them
    // with CommonBlock's fixed base of 12 and texture of 256 x 64.
    int lineHeight, base, textureWidth, textureHeight;
    std::vector<std::string> pages;
};

// Every caller passes a font that sets both outline and packing (text: outline=1 packed=1; binary:
// InfoBlock(2) with packed true), so packedWithOutline is expected true each time.
void ExpectCommonPart(const SFontDescription& d, const CommonPart& expected) {
    EXPECT_EQ(d.lineHeight, expected.lineHeight);
    EXPECT_EQ(d.base, expected.base);
    EXPECT_EQ(d.textureWidth, expected.textureWidth);
    EXPECT_EQ(d.textureHeight, expected.textureHeight);
    EXPECT_TRUE(d.packedWithOutline);
    EXPECT_EQ(d.pages, expected.pages);
}

class FontLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes go in first, because the log and the core below both work through the platform
        // services.
        fakes = platform::InstallFakes();
        CLog::Instance().SetPath(logFolder / "Log.txt");
        CLog::Instance().WriteHeader();  // entries go only into a log that has its header
        // Pages become textures: a started core on the recording device, in the game folder
        // that relative content names start from.
        fakes.os->moduleFileName = folder / "ostrin";
        // The screen size and windowed mode are set before System_Initiate, and the load is
        // asserted, because pages can become textures only on a started core.
        core = ostCreate();
        core->System_SetStateInt(OST_SCREENWIDTH, 1024);
        core->System_SetStateInt(OST_SCREENHEIGHT, 768);
        core->System_SetStateBool(OST_WINDOWED, true);
        ASSERT_TRUE(core->System_Initiate());
    }
    void TearDown() override {
        // Teardown runs in reverse order: the core is released before the log path is cleared and
        // the fakes are reset.
        core->Release();
        CLog::Instance().SetPath("");
        platform::Reset();
    }
    // Reads the whole log file on each call. Tests therefore either search its current text or
    // compare counts taken before and after a step.
    std::string Log() const { return ReadFile(logFolder / "Log.txt"); }
    // What a step tells the author on standard error (the log stays silent about fonts). The
    // clock moves on a second, so the next step's notes are news even when they repeat these.
    std::string Told(const std::function<void()>& step) {
        ::testing::internal::CaptureStderr();
        step();
        const std::string told = ::testing::internal::GetCapturedStderr();
        fakes.clock->Advance(CLog::kRepeatInterval);
        return told;
    }

    // Writes the font file and whatever page files it names.
    std::string WriteFont(const std::string& name, const std::string& content,
                          const std::vector<std::string>& pages = {}) {
        // Writes the pages as 4 x 4 pictures with no pixel data given, at the same folder-relative
        // names. Returns the font's full path for the constructors.
        WriteFile(folder / name, content);
        for (const std::string& page : pages) EXPECT_TRUE(testing::WritePicture(folder / page, 4, 4, {}));
        return folder / name;
    }

    // Two separate temporary folders keep the log file away from the font and page files.
    TempFolder folder, logFolder;
    platform::FakeServices fakes{};
    OST* core = nullptr;
};

// --- The bitmap-font text form -------------------------------------------------------------

const char kTextFont[] =
    "info face=\"Test\" size=32 outline=1 spacing=1,1\n"
    "common lineHeight=20 base=16 scaleW=256 scaleH=128 pages=2 packed=1\n"
    "page id=0 file=\"t_0.png\"\n"
    "page id=1 file=\"t_1.png\"\n"
    "chars count=3\n"
    "char id=65 x=1 y=2 width=10 height=12 xoffset=-1 yoffset=3 xadvance=11 page=0 chnl=15\n"
    "char id=66 x=20 y=2 width=9 height=14 xoffset=0 yoffset=2 xadvance=10 page=1 chnl=4\n"
    "char id=-1 x=40 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=8\n"
    "kerning first=65 second=66 amount=-2\n"
    "kerning first=67 second=65 amount=-1\n";

// Traces kTextFont through the loader: page names gain the font file's folder, chars 65 and 66
// keep their fields, the chnl values become masks, id -1 goes apart, and kerning attaches to its
// first char.
TEST_F(FontLoaderTest, TextFormReadsEveryRecord) {
    const std::string data = kTextFont;
    SFontDescription d;
    CFontLoaderTextFormat loader(data, d, "Data\\Fonts\\t.fnt");
    ASSERT_EQ(loader.Load(), 0);
    ExpectCommonPart(d, {20, 16, 256, 128, {"Data\\Fonts\\t_0.png", "Data\\Fonts\\t_1.png"}});
    // There are three char records but only two map entries, because id -1 never enters the map.
    ASSERT_EQ(d.chars.size(), 2u);
    const auto& a = d.chars.at(65);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.page, 0);
    EXPECT_EQ(a.channelMask, 0);  // chnl 15 is none of 1, 2, 4, 8
    // A single channel bit selects one byte lane of a 32-bit color. Chnl 4 gives 1 here and 8
    // gives 0x1000000 for the invalid char; in the binary form 2 gives 0x100 and 1 gives 0x10000.
    EXPECT_EQ(d.chars.at(66).channelMask, 1);
    EXPECT_EQ(d.chars.at(66).page, 1);
    // Id -1 is kept apart; kerning only for a first id that has a record.
    EXPECT_EQ(d.invalidChar.xAdvance, 6);
    EXPECT_EQ(d.invalidChar.channelMask, 0x1000000);
    ASSERT_EQ(a.kerning.size(), 1u);
    // The pair stored on char 65 is (second id, amount).
    EXPECT_EQ(a.kerning[0], (std::pair<int, int16_t>(66, -2)));
    EXPECT_TRUE(d.chars.at(66).kerning.empty());
}

// Page names are prefixed with the font file's folder, whether that folder is written with / or \,
// and come back with backslashes. A font name without a folder leaves the page name bare.
TEST_F(FontLoaderTest, PagePathsFollowTheFontFilesFolder) {
    struct Case {
        const char* fontFile;
        const char* pagePath;
    } cases[] = {
        {"Data\\Fonts\\a.fnt", "Data\\Fonts\\page0.png"},
        {"Fonts/a.fnt", "Fonts\\page0.png"},
        {"a.fnt", "page0.png"},
    };
    const std::string data = "common lineHeight=10 pages=1\npage id=0 file=\"page0.png\"\n";
    for (const Case& c : cases) {
        SFontDescription d;
        CFontLoaderTextFormat loader(data, d, c.fontFile);
        ASSERT_EQ(loader.Load(), 0) << c.fontFile;
        ASSERT_EQ(d.pages.size(), 1u);
        EXPECT_EQ(d.pages[0], c.pagePath) << c.fontFile;
    }
}

// A damaged record is left out with a log line; the rest of the file is kept.
TEST_F(FontLoaderTest, DamagedTextRecordsAreSkippedAndTheRestKept) {
    // Each case sets a bad record among a valid common line, the page p.png and the good char 66.
    // The load must still return 0 and keep exactly p.png and char 66.
    const std::string common = "common lineHeight=10 pages=1\npage id=0 file=\"p.png\"\n";
    const std::string good = "char id=66 width=5 height=5 xadvance=6 page=0\n";
    using Pages = std::vector<std::string>;
    // A second common line asking for 100000 pages is dropped and the first line's count of 1
    // stays. A page read before any common line meets a page count of zero, so id 0 is already
    // beyond it. Widths above 65535 and offsets below -32768 do not fit 16 bits.
    struct Case {
        const char* what;
        std::string data;
        Pages pages;
        const char* logLine;
    } cases[] = {
        {"huge page count", common + "common lineHeight=10 pages=100000\n" + good, {"p.png"},
         "common with the page count 100000; skipped."},
        {"page beyond the count", common + "page id=1 file=\"q.png\"\n" + good, {"p.png"},
         "page id 1 beyond the page count; skipped."},
        {"negative page id", common + "page id=-1 file=\"q.png\"\n" + good, {"p.png"}, "page id -1 beyond"},
        {"page without file", common + "page id=0\n" + good, {"p.png"}, "page 0 without a file name; skipped."},
        {"page before common", "page id=0 file=\"q.png\"\n" + common + good, {"p.png"}, "page id 0 beyond"},
        {"negative char id", common + "char id=-7 width=5 page=0\n" + good, {"p.png"}, "char id -7; skipped."},
        {"width beyond 16 bits", common + "char id=65 width=70000 page=0\n" + good, {"p.png"},
         "char 65 with values out of range; skipped."},
        {"offset beyond 16 bits", common + "char id=65 xoffset=-40000 page=0\n" + good, {"p.png"},
         "char 65 with values out of range"},
    };
    for (const Case& c : cases) {
        SFontDescription d;
        CFontLoaderTextFormat loader(c.data, d, "d.fnt");
        // Told catches what Load writes to standard error. The warning names the file exactly as
        // it was given to the loader.
        const std::string told = Told([&] { EXPECT_EQ(loader.Load(), 0) << c.what; });
        EXPECT_EQ(d.pages, c.pages) << c.what;
        ASSERT_EQ(d.chars.size(), 1u) << c.what;
        EXPECT_EQ(d.chars.count(66), 1u) << c.what;
        // Some cases match only a prefix of the warning, such as "page id -1 beyond", so their
        // exact tail stays free.
        EXPECT_NE(told.find(std::string("Warning: Font file 'd.fnt': ") + c.logLine), std::string::npos) << c.what;
        EXPECT_EQ(Log().find(c.logLine), std::string::npos) << c.what;
    }
}

// A file value without quotes is taken as it stands, and an unknown tag or key is passed over
// without failing the load or losing the fields around it.
TEST_F(FontLoaderTest, UnquotedPageNamesAndUnknownTagsAreTolerated) {
    const std::string data =
        "common pages=1\n"
        "page id=0 file=plain.png\n"
        "banner text=\"hello world\"\n"
        "char id=70 x=3 unknownkey=9 page=0\n";
    SFontDescription d;
    CFontLoaderTextFormat loader(data, d, "f.fnt");
    ASSERT_EQ(loader.Load(), 0);
    EXPECT_EQ(d.pages[0], "plain.png");
    EXPECT_EQ(d.chars.at(70).x, 3);
}

TEST_F(FontLoaderTest, TextFontBecomesGlyphsOnItsPages) {
    // Page pictures are written under Data/Fonts beside the font, because page names resolve
    // against the font file's own folder.
    const std::string path = WriteFont("Data/Fonts/t.fnt", kTextFont, {"Data/Fonts/t_0.png", "Data/Fonts/t_1.png"});
    // The path is opened in its backslashed form, the way content paths name folders.
    ostFont font(Backslashed(path), false);
    EXPECT_TRUE(font.HasBitmapMetrics());
    // The text form's lineHeight of 20 becomes the font height.
    EXPECT_EQ(font.GetHeight(), 20.0f);
    ASSERT_EQ(font.GetPages().size(), 2u);
    // The stored page path is the game folder, the font's folder and the page name, written with
    // backslashes.
    EXPECT_EQ(font.GetPages()[1].path, Backslashed(folder / "Data/Fonts/t_1.png"));
    EXPECT_EQ(font.GetGlyphCount(), 2u);
    const ostFont::SGlyph* b = font.GetGlyph(U'B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->page, 1);
    // Record fields become float glyph fields unchanged: char 66's x of 20 and xadvance of 10.
    EXPECT_EQ(b->x, 20.0f);
    EXPECT_EQ(b->xAdvance, 10.0f);
    EXPECT_EQ(font.GetGlyph(0xFFFFFFFFu), nullptr);  // the record of id -1 makes no glyph
}

// Only t_0.png is written, so loading page t_1.png fails. The font keeps the page it already has
// and builds no glyph at all.
TEST_F(FontLoaderTest, AMissingPagePictureStopsBeforeTheGlyphs) {
    const std::string path = WriteFont("t.fnt", kTextFont, {"t_0.png"});
    ostFont font(path, false);
    EXPECT_EQ(font.GetPages().size(), 1u);  // the page loaded before the failure stays
    EXPECT_EQ(font.GetGlyphCount(), 0u);
    EXPECT_NE(Log().find("Can't load resource: " + Backslashed(folder / "t_1.png")), std::string::npos) << Log();
}

// --- The binary form -----------------------------------------------------------------------

void PutU16(std::string& s, uint16_t v) {
    // Little-endian: the low byte first, as every multi-byte field in the binary form is laid out
    // here.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
// The same for 32 bits: four bytes, from the lowest upward.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// A block is one type byte, a 4-byte content size, then the content. The size is taken from the
// content, so tests can cut or replace bytes afterwards to damage a block.
std::string Block(uint8_t type, const std::string& content) {
    std::string s(1, static_cast<char>(type));
    PutU32(s, static_cast<uint32_t>(content.size()));
    return s + content;
}
std::string InfoBlock(uint8_t outline) {
    // Fourteen zero bytes, of which only offset 13, the outline byte, is set. The font name
    // follows.
    std::string s(14, '\0');
    s[13] = static_cast<char>(outline);
    return Block(1, s + "Name");
}
std::string CommonBlock(uint16_t lineHeight, uint16_t pages, bool packed = false) {
    // Fifteen bytes: five 16-bit values, a packed flag byte and four channel bytes. Only the line
    // height, page count and flag come from the arguments.
    std::string s;
    PutU16(s, lineHeight);
    PutU16(s, 12);   // base
    PutU16(s, 256);  // texture width
    PutU16(s, 64);   // texture height
    PutU16(s, pages);
    s += static_cast<char>(packed ? 1 : 0);
    s += std::string(4, '\0');  // channels
    return Block(2, s);
}
std::string PagesBlock(const std::vector<std::string>& names) {
    // Each name is followed by a zero byte, and the block size counts those terminators.
    std::string s;
    for (const std::string& name : names) s += name + '\0';
    return Block(3, s);
}
// One 20-byte record: a 4-byte id, seven 16-bit fields, then the page and channel bytes.
struct BinChar {
    uint32_t id;
    uint16_t x, y, w, h;
    int16_t xo, yo, xa;
    uint8_t page, chnl;
};
std::string CharsBlock(const std::vector<BinChar>& chars) {
    // Records go back to back with no count, so only the block size (20 bytes per record) tells
    // how many there are.
    std::string s;
    for (const BinChar& c : chars) {
        PutU32(s, c.id);
        PutU16(s, c.x);
        PutU16(s, c.y);
        PutU16(s, c.w);
        PutU16(s, c.h);
        // The signed fields are cast so that negative values go out in two's complement; -1, for
        // example, becomes 0xFFFF.
        PutU16(s, static_cast<uint16_t>(c.xo));
        PutU16(s, static_cast<uint16_t>(c.yo));
        PutU16(s, static_cast<uint16_t>(c.xa));
        s += static_cast<char>(c.page);
        s += static_cast<char>(c.chnl);
    }
    return Block(4, s);
}
std::string KerningBlock(uint32_t first, uint32_t second, int16_t amount) {
    // One 10-byte pair: two 4-byte ids and a signed 16-bit amount.
    std::string s;
    PutU32(s, first);
    PutU32(s, second);
    PutU16(s, static_cast<uint16_t>(amount));
    return Block(5, s);
}
// The "BMF" signature, then a version byte. The default of 3 is what the loader reads; version 4
// is turned away in BinaryFontsThroughTheFont.
std::string Binary(const std::string& blocks, uint8_t version = 3) { return std::string("BMF") + static_cast<char>(version) + blocks; }

// kCharA holds char 65 of kTextFont with channel 2. kCharB holds char 66 on page 1 with channel 1.
const BinChar kCharA{65, 1, 2, 10, 12, -1, 3, 11, 0, 2};
const BinChar kCharB{66, 20, 2, 9, 14, 0, 2, 10, 1, 1};

TEST_F(FontLoaderTest, BinaryFormReadsEveryBlock) {
    // Id 0xFFFFFFFF is the binary spelling of id -1, so it goes apart as the invalid char. The
    // pair whose first id is 300 is dropped because there is no char 300.
    const std::string data = Binary(InfoBlock(2) + CommonBlock(18, 2, true) + PagesBlock({"b_0.png", "b_1.png"}) +
                                    CharsBlock({kCharA, kCharB, {0xFFFFFFFFu, 0, 0, 4, 4, 0, 0, 5, 0, 8}}) +
                                    KerningBlock(65, 66, -3) + KerningBlock(300, 65, -1));
    SFontDescription d;
    // The font name uses forward slashes, yet the page paths come back with backslashes.
    CFontLoaderBinaryFormat loader(data, d, "Data/Fonts/b.fnt");
    ASSERT_EQ(loader.Load(), 0);
    ExpectCommonPart(d, {18, 12, 256, 64, {"Data\\Fonts\\b_0.png", "Data\\Fonts\\b_1.png"}});
    ASSERT_EQ(d.chars.size(), 2u);
    EXPECT_EQ(d.chars.at(65).xOffset, -1);
    EXPECT_EQ(d.chars.at(65).channelMask, 0x100);
    EXPECT_EQ(d.chars.at(66).page, 1);
    EXPECT_EQ(d.chars.at(66).channelMask, 0x10000);
    EXPECT_EQ(d.invalidChar.xAdvance, 5);
    ASSERT_EQ(d.chars.at(65).kerning.size(), 1u);
    EXPECT_EQ(d.chars.at(65).kerning[0].second, -3);
}

// When a block's header or declared size cannot be met by the bytes left, Load returns -1 and the
// description stays empty: no pages, no chars and line height 0, even though common and pages were
// read first.
TEST_F(FontLoaderTest, BinaryBlocksThatCannotBeReadOnRefuseTheFileWhole) {
    const std::string good = CommonBlock(18, 1) + PagesBlock({"b_0.png"});
    std::string truncated = Binary(good + CharsBlock({kCharA}));
    // Cutting 7 bytes leaves the chars block declaring 20 bytes with only 13 present.
    truncated.resize(truncated.size() - 7);
    std::string hugeBlock = Binary(good);
    // Block type 4 with a declared size far beyond anything the file holds.
    hugeBlock += '\x04';
    PutU32(hugeBlock, 0xFFFFFFF0u);
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"truncated chars block", truncated},
        {"block size beyond the file", hugeBlock},
        {"block header cut short", Binary(good) + "\x04\x10"},
    };
    // The messages of all three cases are collected, but only the first case's exact wording is
    // looked for.
    std::string told;
    for (const Case& c : cases) {
        SFontDescription d;
        CFontLoaderBinaryFormat loader(c.data, d, "b.fnt");
        told += Told([&] { EXPECT_EQ(loader.Load(), -1) << c.what; });
        EXPECT_TRUE(d.pages.empty() && d.chars.empty() && d.lineHeight == 0) << c.what;
    }
    EXPECT_NE(told.find("Font file 'b.fnt' is damaged: block 4 runs past the end of the file."), std::string::npos)
        << told;
    // A refused file is reported only on standard error, never in the log.
    EXPECT_EQ(Log().find("is damaged"), std::string::npos);
}

// Damage inside a block that can be read whole is survived: the bad part is dropped with a
// warning, and the common block, page b_0.png and char 65 remain.
TEST_F(FontLoaderTest, DamagedBinaryRecordsAreSkippedAndTheRestKept) {
    const std::string common = CommonBlock(18, 1);
    const std::string pages = PagesBlock({"b_0.png"});
    const std::string chars = CharsBlock({kCharA});
    // chars.substr(5) removes the block's type byte and size, leaving one 20-byte record, and 10
    // stray bytes are added after it. Seven bytes are fewer than one 10-byte kerning pair. A
    // second common block with 65535 pages is dropped and the first count of 1 stays.
    struct Case {
        const char* what;
        std::string data;
        // Two page names against a count of 1 drop the second name. A name lacking its zero byte
        // is dropped. Id 0x80000000 reads as signed -2147483648. Info and common blocks shorter
        // than their fields are skipped with their sizes named, 5 and 6 bytes here.
        const char* logLine;
    } cases[] = {
        {"chars block not whole records", Binary(common + pages + Block(4, chars.substr(5) + std::string(10, '\0'))),
         "the last 10 bytes of the chars block; skipped."},
        {"kerning block not whole pairs", Binary(common + pages + chars + Block(5, std::string(7, '\0'))),
         "the last 7 bytes of the kerning block"},
        {"huge page count", Binary(common + pages + CommonBlock(18, 65535) + chars),
         "common block with the page count 65535; skipped."},
        {"more page names than pages", Binary(common + PagesBlock({"b_0.png", "x.png"}) + chars),
         "page names beyond the page count; skipped."},
        {"page name without its end", Binary(common + pages + Block(3, "x.png") + chars),
         "page name without its end"},
        {"negative char id", Binary(common + pages + chars + CharsBlock({{0x80000000u, 0, 0, 1, 1, 0, 0, 1, 0, 0}})),
         "char id -2147483648; skipped."},
        {"info block too short", Binary(Block(1, std::string(5, '\0')) + common + pages + chars),
         "info block of 5 bytes; skipped."},
        {"common block too short", Binary(common + pages + Block(2, std::string(6, '\0')) + chars),
         "common block of 6 bytes"},
    };
    for (const Case& c : cases) {
        SFontDescription d;
        CFontLoaderBinaryFormat loader(c.data, d, "b.fnt");
        const std::string told = Told([&] { EXPECT_EQ(loader.Load(), 0) << c.what; });
        // Every case must leave exactly what the good blocks gave.
        ASSERT_EQ(d.pages.size(), 1u) << c.what;
        EXPECT_EQ(d.pages[0], "b_0.png") << c.what;
        EXPECT_EQ(d.lineHeight, 18) << c.what;
        ASSERT_EQ(d.chars.size(), 1u) << c.what;
        EXPECT_EQ(d.chars.begin()->first, 65) << c.what;
        EXPECT_NE(told.find(std::string("Warning: Font file 'b.fnt': ") + c.logLine), std::string::npos) << c.what;
        EXPECT_EQ(Log().find(c.logLine), std::string::npos) << c.what;
    }
}

TEST_F(FontLoaderTest, AFontKeepsTheGlyphsOnItsPagesWhateverTheForm) {
    // In each of the three forms, char 66 names page 7 in a font that has one page.
    const std::string text =
        "common lineHeight=20 pages=1\npage id=0 file=\"t_0.png\"\n"
        "char id=65 x=1 width=10 height=12 xadvance=11 page=0\n"
        "char id=66 x=20 width=9 height=14 xadvance=10 page=7\n"
        "char id=67 x=30 width=9 height=14 xadvance=10 page=0\n";
    const std::string binary =
        Binary(CommonBlock(20, 1) + PagesBlock({"t_0.png"}) +
               CharsBlock({{65, 1, 0, 10, 12, 0, 0, 11, 0, 0}, {66, 20, 0, 9, 14, 0, 0, 10, 7, 0},
                           {67, 30, 0, 9, 14, 0, 0, 10, 0, 0}}));
    // Builds an XML char element; its y is fixed at 0, its size at 9 x 14 and its xadvance at 10.
    auto xmlChar = [](int id, int x, int page) {
        return "<char id=\"" + std::to_string(id) + "\" x=\"" + std::to_string(x) +
               "\" y=\"0\" width=\"9\" height=\"14\" xoffset=\"0\" yoffset=\"0\" xadvance=\"10\" page=\"" +
               std::to_string(page) + "\"/>";
    };
    const std::string xml = "<?xml version=\"1.0\"?>\n<font><pages><page id=\"0\" file=\"t_0.png\"/></pages><chars>" +
                            xmlChar(65, 1, 0) + xmlChar(66, 20, 7) + xmlChar(67, 30, 0) + "</chars></font>\n";
    // The text and binary forms keep a glyph on a page beyond the page count, without a
    // texture: it takes its room in a line and draws nothing. The XML form makes no glyph there.
    for (const std::string& data : {text, binary, xml}) {
        // The first three bytes tell the forms apart: "com" for text, "BMF" for binary, "<?x" for
        // XML.
        const std::string form = data.substr(0, 3);
        const bool kept = form != "<?x";
        std::unique_ptr<ostFont> font;
        // Every form is written to the same t.fnt name, replacing the one before. The XML form
        // still loads as XML there, so the form is taken from the content.
        const std::string told = Told([&] { font = std::make_unique<ostFont>(WriteFont("t.fnt", data, {"t_0.png"}), false); });
        EXPECT_EQ(font->GetGlyphCount(), kept ? 3u : 2u) << form;
        ASSERT_NE(font->GetGlyph(U'A'), nullptr) << form;
        EXPECT_EQ(font->GetGlyph(U'A')->texture, font->GetTexture(0)) << form;
        ASSERT_NE(font->GetGlyph(U'C'), nullptr) << form;
        EXPECT_EQ(font->GetGlyph(U'C')->x, 30.0f) << form;
        if (kept) {
            ASSERT_NE(font->GetGlyph(U'B'), nullptr) << form;
            EXPECT_EQ(font->GetGlyph(U'B')->texture, nullptr) << form;
            EXPECT_EQ(font->GetGlyph(U'B')->xAdvance, 10.0f) << form;
        } else {
            EXPECT_EQ(font->GetGlyph(U'B'), nullptr) << form;
        }
        // All three forms name char 66 and its page on standard error, and never in the log.
        EXPECT_NE(told.find("char 66 on page 7"), std::string::npos) << form << told;
        EXPECT_EQ(Log().find("char 66"), std::string::npos) << form;
        // Drawn, "ABCB" makes the two quads of A and C, and nothing for either B.
        fakes.gfx->ForgetCalls();
        core->Gfx_BeginScene();
        font->Render(100, 100, OSTTEXT_LEFT, u"ABCB");
        core->Gfx_EndScene();
        size_t quads = 0;
        for (const auto& draw : fakes.gfx->draws) quads += draw.vertices.size() / 4;
        EXPECT_EQ(quads, 2u) << form;
        // The width of "ABC" less that of "AC" isolates B's advance: 10 when B is kept, 0 when it
        // is absent.
        EXPECT_EQ(font->GetStringWidth(u"ABC") - font->GetStringWidth(u"AC"), kept ? 10.0f : 0.0f) << form;
    }
}

// Version 3 loads fully, version 4 keeps only the bitmap metrics, an unknown block stops reading
// where it stands, and a file cut short leaves the font empty.
TEST_F(FontLoaderTest, BinaryFontsThroughTheFont) {
    const std::string blocks = CommonBlock(18, 2) + PagesBlock({"b_0.png", "b_1.png"}) + CharsBlock({kCharA, kCharB});
    {
        ostFont font(WriteFont("b.fnt", Binary(blocks), {"b_0.png", "b_1.png"}), false);
        EXPECT_EQ(font.GetGlyphCount(), 2u);
        EXPECT_EQ(font.GetHeight(), 18.0f);
        EXPECT_TRUE(font.HasBitmapMetrics());
    }
    {
        // Another version: no pages and no glyphs, but the bitmap-font metrics all the same.
        std::unique_ptr<ostFont> font;
        const std::string told = Told([&] { font = std::make_unique<ostFont>(WriteFont("v4.fnt", Binary(blocks, 4), {"b_0.png", "b_1.png"}), false); });
        EXPECT_EQ(font->GetGlyphCount(), 0u);
        EXPECT_TRUE(font->GetPages().empty());
        EXPECT_TRUE(font->HasBitmapMetrics());
        EXPECT_NE(told.find("has the unsupported binary version 4."), std::string::npos);
    }
    {
        // An unknown block ends the load; what came before it stays.
        std::unique_ptr<ostFont> font;
        const std::string told = Told([&] {
            font = std::make_unique<ostFont>(
                WriteFont("u.fnt", Binary(blocks + Block(9, "xyz") + KerningBlock(65, 66, 1)), {"b_0.png", "b_1.png"}),
                false);
        });
        EXPECT_EQ(font->GetGlyphCount(), 2u);
        EXPECT_NE(told.find("has the unknown block type 9; the rest is skipped."), std::string::npos);
        EXPECT_EQ(Log().find("unknown block type"), std::string::npos);
    }
    {
        // Dropping the final byte cuts short the last chars record, so the whole binary load is
        // refused: no pages, no glyphs and height 0.
        std::string damaged = Binary(blocks);
        damaged.resize(damaged.size() - 1);
        ostFont font(WriteFont("d.fnt", damaged, {"b_0.png", "b_1.png"}), false);
        EXPECT_EQ(font.GetGlyphCount(), 0u);
        EXPECT_TRUE(font.GetPages().empty());
        EXPECT_EQ(font.GetHeight(), 0.0f);
    }
}

// --- The XML form --------------------------------------------------------------------------

std::string XmlFont(const std::string& info, const std::string& pages, const std::string& chars,
                    const std::string& count = "2") {
    // The common line always says lineHeight 40, yet the tests expect a height of 15. The chars
    // count is inserted as given, so a test can declare a huge one.
    return "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"X\" " + info +
           "/>\n  <common lineHeight=\"40\" pages=\"1\"/>\n  <pages>" + pages + "</pages>\n  <chars count=\"" + count +
           "\">" + chars + "</chars>\n</font>\n";
}
const char kXmlPage[] = "<page id=\"0\" file=\"x_0.png\"/>";
const char kXmlChars[] =
    "<char id=\"65\" x=\"1\" y=\"2\" width=\"10\" height=\"12\" xoffset=\"0\" yoffset=\"1\" xadvance=\"11\" "
    "page=\"0\"/>"
    "<char id=\"66\" x=\"20\" y=\"2\" width=\"9\" height=\"15\" xoffset=\"1\" yoffset=\"0\" xadvance=\"10\" "
    "page=\"0\"/>";

// Spacing "1,2" gives 1 across and 2 down, a single value applies to both, and no spacing
// attribute gives 0.
TEST_F(FontLoaderTest, XmlFormReadsGlyphsAndSpacing) {
    struct Case {
        std::string info;
        float spacingX, spacingY;
    } cases[] = {
        {"spacing=\"1,2\"", 1.0f, 2.0f},
        {"spacing=\"3\"", 3.0f, 3.0f},
        {"", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ostFont font(WriteFont("Fonts/x.xml", XmlFont(c.info, kXmlPage, kXmlChars), {"Fonts/x_0.png"}), false);
        EXPECT_TRUE(font.HasBitmapMetrics()) << c.info;
        EXPECT_EQ(font.GetGlyphCount(), 2u) << c.info;
        EXPECT_EQ(font.GetHeight(), 15.0f) << c.info;  // the tallest glyph: the form has no line height
        EXPECT_EQ(font.GetGlyphSpacingX(), c.spacingX) << c.info;
        EXPECT_EQ(font.GetGlyphSpacingY(), c.spacingY) << c.info;
        EXPECT_EQ(font.GetPages()[0].path, folder / "Fonts/x_0.png");
        // Every glyph advances by the extra spacing, every line by the extra line spacing.
        EXPECT_EQ(font.GetStringWidth(u"AB"), 21.0f + 2 * c.spacingX) << c.info;
        EXPECT_EQ(font.GetLineHeight(), 15.0f + c.spacingY) << c.info;
    }
}

// The declared count of 2000000000 must give way to the two elements actually present. The id -1
// element, 90 high, must raise neither the glyph count nor the height above B's 15.
TEST_F(FontLoaderTest, XmlCountsAreNotTrustedAndInvalidCharIsSkipped) {
    const std::string chars = std::string(kXmlChars) +
                              "<char id=\"-1\" x=\"0\" y=\"0\" width=\"3\" height=\"90\" xoffset=\"0\" yoffset=\"0\" "
                              "xadvance=\"4\" page=\"0\"/>";
    ostFont font(WriteFont("x.xml", XmlFont("", kXmlPage, chars, "2000000000"), {"x_0.png"}), false);
    EXPECT_EQ(font.GetGlyphCount(), 2u);
    EXPECT_EQ(font.GetHeight(), 15.0f);
}

// A font name without a folder, opened from the working folder, yields a bare page name that is
// found beside the font.
TEST_F(FontLoaderTest, XmlFontInTheWorkingFolderFindsItsPagesBesideIt) {
    WriteFont("x.xml", XmlFont("", kXmlPage, kXmlChars), {"x_0.png"});
    ScopedCurrentFolder here(folder.Path());
    ostFont font("x.xml", false);
    ASSERT_EQ(font.GetPages().size(), 1u);
    EXPECT_EQ(font.GetPages()[0].path, "x_0.png");
    EXPECT_EQ(font.GetGlyphCount(), 2u);
}

// Each case adds one bad entry next to the good char 66. Afterwards only B exists, and the height
// is B's 15.
TEST_F(FontLoaderTest, DamagedXmlEntriesAreSkippedAndTheRestKept) {
    auto charOf = [](const std::string& attributes) { return "<char " + attributes + "/>"; };
    const std::string goodB = charOf(
        "id=\"66\" x=\"20\" y=\"2\" width=\"9\" height=\"15\" xoffset=\"1\" yoffset=\"0\" xadvance=\"10\" page=\"0\"");
    const std::string place = "x=\"1\" y=\"2\" width=\"10\" height=\"12\" xoffset=\"0\" yoffset=\"1\" ";
    // Page "4" in the second case has no picture behind it. Id 300 is out of range, and the page
    // with id 1 lacks its file.
    struct Case {
        const char* what;
        std::string pages, chars;
        const char* logLine;
    } cases[] = {
        {"char without xadvance", kXmlPage, charOf("id=\"65\" " + place + "page=\"0\"") + goodB,
         "a char without its xadvance; skipped."},
        {"char on a page without a picture", kXmlPage,
         charOf("id=\"65\" " + place + "xadvance=\"3\" page=\"4\"") + goodB,
         "char 65 on page 4, which has no picture; skipped."},
        {"negative char id", kXmlPage, charOf("id=\"-3\" " + place + "xadvance=\"3\" page=\"0\"") + goodB,
         "char id -3; skipped."},
        {"page id out of range", kXmlPage + std::string("<page id=\"300\" file=\"x_0.png\"/>"), goodB,
         "page id 300; skipped."},
        {"page without file", kXmlPage + std::string("<page id=\"1\"/>"), goodB,
         "a page without its id or file; skipped."},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ostFont> font;
        const std::string told = Told([&] {
            font = std::make_unique<ostFont>(WriteFont("x.xml", XmlFont("", c.pages, c.chars), {"x_0.png"}), false);
        });
        EXPECT_EQ(font->GetGlyphCount(), 1u) << c.what;
        EXPECT_NE(font->GetGlyph(U'B'), nullptr) << c.what;
        EXPECT_EQ(font->GetGlyph(U'A'), nullptr) << c.what;
        EXPECT_EQ(font->GetHeight(), 15.0f) << c.what;
        // Unlike the text and binary cases, these warnings name the full path the font was opened
        // with.
        EXPECT_NE(told.find("Font file '" + (folder / "x.xml") + "': " + c.logLine), std::string::npos) << c.what;
        EXPECT_EQ(Log().find(c.logLine), std::string::npos) << c.what;
    }
}

TEST_F(FontLoaderTest, XmlFontsThatCannotBeReadSafelyAreEmpty) {
    // The unbounded document opens 200000 elements and closes none. The deeper one stops at 17
    // levels counting the font element, and even that depth is refused.
    std::string unbounded = "<?xml version=\"1.0\"?><font>", deeper = unbounded;
    for (int i = 0; i < 200000; ++i) unbounded += "<a>";
    for (int i = 0; i < 16; ++i) deeper += "<a>";  // 17 with the font element
    struct Case {
        const char* what;
        std::string data;
        const char* logLine;
    } cases[] = {
        {"missing page picture", XmlFont("", "<page id=\"0\" file=\"none.png\"/>", kXmlChars), "Can't load resource: "},
        {"not XML at all", "<?xml version=\"1.0\"?><font><info", "is not a readable XML document."},
        {"nested without bound", unbounded, "nests its elements deeper than a font does."},
        {"nested deeper than a font needs", deeper, "nests its elements deeper than a font does."},
        {"nested deeper behind an unknown node and stray end tags",
         "<?xml version=\"1.0\"?></a></a></a></a><?x <b>" + deeper.substr(std::strlen("<?xml version=\"1.0\"?>")),
         "nests its elements deeper than a font does."},
    };
    // Searching again from one past each hit counts every occurrence, so a difference of 1 between
    // the counts before and after means exactly one new line.
    const auto occurrences = [](const std::string& text, const std::string& line) {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
        return count;
    };
    for (const Case& c : cases) {
        // The texture's own line is the log's; the font's notes are the author's alone.
        const bool logged = std::string(c.logLine).rfind("Can't", 0) == 0;
        const size_t before = occurrences(Log(), c.logLine);
        std::unique_ptr<ostFont> font;
        const std::string told =
            Told([&] { font = std::make_unique<ostFont>(WriteFont("x.xml", c.data, {"x_0.png"}), false); });
        EXPECT_EQ(font->GetGlyphCount(), 0u) << c.what;
        EXPECT_TRUE(font->GetPages().empty()) << c.what;
        EXPECT_EQ(font->GetHeight(), 0.0f) << c.what;
        EXPECT_EQ(occurrences(Log(), c.logLine), before + (logged ? 1 : 0)) << c.what;
        if (!logged) {
            EXPECT_EQ(occurrences(told, c.logLine), 1u) << c.what;
        }
    }
}

// In every case the document must still yield both glyphs.
TEST_F(FontLoaderTest, XmlTextIsWholeUtf8BeforeTheLibraryReadsIt) {
    // UTF-8 sequences cut short inside the text and at its end, a stray zero byte, and markup
    // characters inside comments and quoted values.
    const std::string font = XmlFont("charset=\"caf\xC3\xA9 \xE2\x82\"", kXmlPage, kXmlChars);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"sequence cut at the end", font + "\xF0\x9F\x98"},
        {"lead byte alone at the end", font + "\xE2"},
        {"zero byte after the document", font + std::string(1, '\0') + "\xF0"},
        {"markup characters where they are text",
         "<?xml version=\"1.0\"?><!-- <a><a> --><font><info face=\"<b>\"/><pages>" + std::string(kXmlPage) +
             "</pages><chars>" + kXmlChars + "</chars></font>"},
        // The nesting check reads a quoted value as the XML library does.
        {"a > inside a quoted value", XmlFont("charset=\"a>b\"", kXmlPage, kXmlChars)},
    };
    for (const auto& c : cases) {
        // The same x.xml is rewritten on each pass, so each case loads only its own document.
        ostFont loaded(WriteFont("x.xml", c.data, {"x_0.png"}), false);
        EXPECT_EQ(loaded.GetGlyphCount(), 2u) << c.what;
    }
}

// --- The core's own form -------------------------------------------------------------------

TEST_F(FontLoaderTest, CoreFormReadsBitmapAndCharLines) {
    // Char lines give a code, x, y, width, height, pre and post. A numeric code is read in hex: 41
    // is 'A' and 100 is 256, beyond 255. A quoted code is the character itself.
    const std::string data =
        "[OSTFONT]\r\n"
        "Char = 42, 0, 0, 1, 1, 0, 0\r\n"  // before any bitmap: nothing to cut it from
        "Bitmap = c.png\r\n"
        "; a comment line of no kind, followed by an overlong one\r\n" +
        std::string(600, 'x') +
        "\r\n"
        "Char = 41, 1, 2, 10, 12, 1, 2\r\n"
        "Char = \"A\", 9, 9, 9, 9, 9, 9\r\n"  // code 65 again: the first definition wins
        "Char=\"B\",20,2,8,16,0,1\n"
        "Char = 100, 0, 0, 5, 5, 0, 0\n"  // 0x100 is beyond 255
        "Char = 43, 0, 0, 5\n"            // incomplete
        "Char = zz, 0, 0, 5, 5, 0, 0\n";  // no code at all
    // Lines ending in CRLF or LF, and fields with or without blanks around = and the commas, are
    // all read.
    ostFont font(WriteFont("Data/Fonts/c.fnt", data, {"Data/Fonts/c.png"}), false);
    // Only A and B become glyphs, and this form gives no bitmap metrics. The height is the tallest
    // glyph, B at 16.
    EXPECT_FALSE(font.HasBitmapMetrics());
    ASSERT_EQ(font.GetPages().size(), 1u);
    EXPECT_EQ(font.GetPages()[0].path, folder / "Data/Fonts/c.png");
    EXPECT_EQ(font.GetGlyphCount(), 2u);
    const ostFont::SGlyph* a = font.GetGlyph(U'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 1.0f);
    EXPECT_EQ(a->width, 10.0f);
    EXPECT_EQ(a->pre, 1.0f);
    EXPECT_EQ(a->post, 2.0f);
    ASSERT_NE(font.GetGlyph(U'B'), nullptr);
    EXPECT_EQ(font.GetHeight(), 16.0f);
    // Core-form widths are sprite width + pre + post.
    EXPECT_EQ(font.GetStringWidth(u"AB"), 13.0f + 9.0f);
}

// The header must match exactly, so even a trailing blank means the file is not this form. A
// missing bitmap, or a header with nothing after it, leaves no glyph.
TEST_F(FontLoaderTest, CoreFormNeedsItsExactHeaderAndItsBitmap) {
    const std::string body = "Bitmap = c.png\nChar = 41, 1, 2, 10, 12, 1, 2\n";
    struct Case {
        const char* what;
        std::string data;
        size_t glyphs;
    } cases[] = {
        {"exact header", "[OSTFONT]\n" + body, 1},
        {"header with a trailing blank", "[OSTFONT] \n" + body, 0},
        {"other header", "[OSTFONTS]\n" + body, 0},
        {"bitmap missing", "[OSTFONT]\nBitmap = none.png\nChar = 41, 1, 2, 10, 12, 1, 2\n", 0},
        {"header alone", "[OSTFONT]", 0},
    };
    for (const Case& c : cases) {
        ostFont font(WriteFont("c.fnt", c.data, {"c.png"}), false);
        EXPECT_EQ(font.GetGlyphCount(), c.glyphs) << c.what;
    }
}

// A font file that does not exist logs the resource error with the path as given, forward slash
// included, and leaves a font that measures every string at zero.
TEST_F(FontLoaderTest, MissingFontFileGivesAnEmptyFont) {
    ostFont font(folder / "nothing.fnt", false);
    EXPECT_EQ(font.GetGlyphCount(), 0u);
    EXPECT_EQ(font.GetStringWidth(u"ABC"), 0.0f);
    EXPECT_NE(Log().find("Can't load resource: " + folder.Path() + "/nothing.fnt"), std::string::npos);
}

}  // namespace
}  // namespace OstrinEngine
