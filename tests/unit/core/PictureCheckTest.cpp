// The checks pictures pass before the image library reads them: files the library writes itself,
// and those files damaged one rule at a time; the table of formats the engine reads; and the
// conversion of samples that are not colours.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/PictureCheck.h"

namespace OstrinEngine {
namespace {

using Bytes = std::vector<uint8_t>;

// Saves the bitmap in the format given and copies the encoded bytes out before the memory stream
// is closed, because the pointer from FreeImage_AcquireMemory belongs to the stream. It unloads
// the bitmap, so each caller passes a fresh one and never uses it again. A failed save is recorded
// by the test, and whatever the stream holds is still returned.
Bytes SaveToMemory(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0) {
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(format, bitmap, memory, flags));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    Bytes bytes(data, data + size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

// A width x height picture of `bpp` bits whose bytes vary along each row; greys for a palette.
FIBITMAP* Pattern(int width, int height, int bpp) {
    // FreeImage_GetPalette gives a palette only for depths of 8 bits or less, so only the 1-, 4-
    // and 8-bit patterns get one. Its entries run from black up: 2, 16 or 256 greys.
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, bpp);
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap))
        for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, y);
        // Fills each row's FreeImage_GetLine bytes, which are its pixel bytes without padding,
        // with x / 8 + y. Bytes therefore come in runs of eight equal values that the run-length
        // savers can pack, and each row is offset by its index. For example, row 2, byte 17 holds
        // 17 / 8 + 2 = 4.
        for (unsigned x = 0; x < FreeImage_GetLine(bitmap); ++x) line[x] = static_cast<BYTE>(x / 8 + y);
    }
    return bitmap;
}

// Writes the low 16 bits little-endian: the low byte at `at`, the high byte at at + 1.
void Put16(Bytes& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
// Writes a little-endian 32-bit value as two Put16 halves, the low half first.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// A DDS file of width x height with `data` bytes of pixels: DXT blocks for a four-letter code,
// else 32-bit colour.
Bytes Dds(uint32_t width, uint32_t height, const char* code, size_t data) {
    // The 128-byte header plus `data` bytes, all set to 0x55 at first. The header fields are
    // overwritten below, and the pixel bytes keep 0x55.
    Bytes bytes(128 + data, 0x55);
    std::memcpy(bytes.data(), "DDS ", 4);
    // Offset 4 holds the header size, 124. The broken-rule test sets it to 120 to get "its header
    // sizes are wrong".
    Put32(bytes, 4, 124);
    Put32(bytes, 8, 0x1007);
    // Height comes before width, at offsets 12 and 16.
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    // Zeroes everything from offset 20 up to the pixel format, which starts at 76.
    for (size_t at = 20; at < 76; ++at) bytes[at] = 0;
    // The pixel format's own size, 32, is the second size the check compares.
    Put32(bytes, 76, 32);
    if (code) {
        // The compressed case sets the pixel format flag to 0x4 and copies the four-letter code to
        // offset 84. The bit count and masks after it are zeroed. The check reads them only for
        // uncompressed colour.
        Put32(bytes, 80, 0x4);
        std::memcpy(&bytes[84], code, 4);
        for (size_t at = 88; at < 108; ++at) bytes[at] = 0;
    } else {
        // The uncompressed case uses flag 0x41 and 32 bits a pixel. Its masks put red, green, blue
        // and alpha in the bytes 0xFF0000, 0xFF00, 0xFF and 0xFF000000, so `data` must be width x
        // height x 4 bytes.
        Put32(bytes, 80, 0x41);
        Put32(bytes, 84, 0);
        Put32(bytes, 88, 32);
        Put32(bytes, 92, 0xFF0000), Put32(bytes, 96, 0xFF00), Put32(bytes, 100, 0xFF), Put32(bytes, 104, 0xFF000000);
    }
    // Sets the caps field at 108 and zeroes the remaining words up to byte 128, where the pixels
    // begin.
    Put32(bytes, 108, 0x1000);
    for (size_t at = 112; at < 128; ++at) bytes[at] = 0;
    return bytes;
}

// The JPEG with a segment inserted after its start marker.
Bytes WithSegment(const Bytes& jpeg, uint8_t marker, const std::string& body) {
    // Keeps the two-byte start marker, then adds FF, the marker and a big-endian length that
    // counts its own two bytes. For example, "a comment" (9 bytes) gets length 11, so the whole
    // segment is 4 + 9 = 13 bytes. The rest of the JPEG follows unchanged.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The offset of the first FF xx marker of a JPEG at or after `from`.
size_t MarkerAt(const Bytes& jpeg, uint8_t marker) {
    // Starts after the two-byte start marker, so a return of 0 can only mean "not found". Callers
    // test for 0 before they index from the result.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return 0;
}

// Takes its own copy of the bytes, so each case damages a fresh copy and the source file stays
// whole for the next case.
Bytes Changed(Bytes bytes, const std::function<void(Bytes&)>& change) {
    change(bytes);
    return bytes;
}

// Drops the last `count` bytes. `count` must not exceed the size.
Bytes Cut(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// Each case is a file the image library saved itself, or a hand-built DDS, along with the size the
// check must read back. The DDS data sizes are whole 4 x 4 blocks: DXT1 of 8 x 12 is 2 x 3 blocks
// of 8 bytes (48), and DXT5 of 6 x 5 rounds up to 2 x 2 blocks of 16 bytes (64).
TEST(PictureCheckTest, PicturesTheImageLibraryWritesPassWithTheirSize) {
    const struct {
        const char* what;
        PictureFormat format;
        Bytes bytes;
        int64_t width, height;
    } cases[] = {
        {"1-bit BMP", PictureFormat::Bmp, SaveToMemory(Pattern(13, 5, 1), FIF_BMP), 13, 5},
        {"4-bit BMP", PictureFormat::Bmp, SaveToMemory(Pattern(13, 5, 4), FIF_BMP), 13, 5},
        {"8-bit BMP", PictureFormat::Bmp, SaveToMemory(Pattern(13, 5, 8), FIF_BMP), 13, 5},
        {"run-length BMP", PictureFormat::Bmp, SaveToMemory(Pattern(37, 9, 8), FIF_BMP, BMP_SAVE_RLE), 37, 9},
        {"24-bit BMP", PictureFormat::Bmp, SaveToMemory(Pattern(13, 5, 24), FIF_BMP), 13, 5},
        {"32-bit BMP", PictureFormat::Bmp, SaveToMemory(Pattern(13, 5, 32), FIF_BMP), 13, 5},
        {"8-bit TGA", PictureFormat::Targa, SaveToMemory(Pattern(13, 5, 8), FIF_TARGA), 13, 5},
        {"24-bit TGA", PictureFormat::Targa, SaveToMemory(Pattern(13, 5, 24), FIF_TARGA), 13, 5},
        {"run-length 32-bit TGA", PictureFormat::Targa, SaveToMemory(Pattern(300, 7, 32), FIF_TARGA, TARGA_SAVE_RLE),
         300, 7},
        {"run-length 8-bit TGA", PictureFormat::Targa, SaveToMemory(Pattern(300, 7, 8), FIF_TARGA, TARGA_SAVE_RLE), 300,
         7},
        {"PNG", PictureFormat::Png, SaveToMemory(Pattern(13, 5, 32), FIF_PNG), 13, 5},
        {"palette PNG", PictureFormat::Png, SaveToMemory(Pattern(13, 5, 8), FIF_PNG), 13, 5},
        {"JPEG", PictureFormat::Jpeg, SaveToMemory(Pattern(13, 5, 24), FIF_JPEG), 13, 5},
        {"progressive JPEG", PictureFormat::Jpeg, SaveToMemory(Pattern(13, 5, 24), FIF_JPEG, JPEG_PROGRESSIVE), 13, 5},
        {"grey JPEG", PictureFormat::Jpeg, SaveToMemory(Pattern(13, 5, 8), FIF_JPEG), 13, 5},
        {"DXT1", PictureFormat::Dds, Dds(8, 12, "DXT1", 2 * 3 * 8), 8, 12},
        {"DXT5 of partial blocks", PictureFormat::Dds, Dds(6, 5, "DXT5", 2 * 2 * 16), 6, 5},
        {"32-bit DDS", PictureFormat::Dds, Dds(3, 3, nullptr, 3 * 3 * 4), 3, 3},
    };
    // Each file must pass with no fault and the exact size, and with no metadata ranges. None of
    // these files carries a segment the check sets aside.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(c.format, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check.fault, "");
        EXPECT_EQ(check.width, c.width);
        EXPECT_EQ(check.height, c.height);
        EXPECT_TRUE(check.metadata.empty());
    }
}

// Each case takes a file the library wrote and breaks one rule at a known offset. The BMP info
// header's offsets are 14 for the size, 18 for the width, 26 for the planes, 28 for the bits, 30
// for the compression and 46 for the colours used. For PNG, 16 to 19 hold the width, 24 the bit
// depth, 28 the interlace method and 37 the first letter of the chunk after IHDR. TGA uses 2 for
// the type, 12 and 14 for width and height, 16 for the depth and 17 for the descriptor.
TEST(PictureCheckTest, EachBrokenRuleIsAFaultNamedBeforeAnyDecoderRuns) {
    const Bytes bmp = SaveToMemory(Pattern(13, 5, 24), FIF_BMP);
    const Bytes bmp8 = SaveToMemory(Pattern(13, 5, 8), FIF_BMP);
    const Bytes rle = SaveToMemory(Pattern(37, 9, 8), FIF_BMP, BMP_SAVE_RLE);
    // Takes the low three bytes of the little-endian pixel offset at byte 10, which is enough for
    // a file this small. The run-length cases edit the commands that start there.
    const size_t rleData = rle[10] | rle[11] << 8 | rle[12] << 16;  // where its pixels start
    const Bytes tga = SaveToMemory(Pattern(13, 5, 24), FIF_TARGA);
    const Bytes tgaRuns = SaveToMemory(Pattern(300, 7, 32), FIF_TARGA, TARGA_SAVE_RLE);
    const Bytes png = SaveToMemory(Pattern(13, 5, 32), FIF_PNG);
    const Bytes jpeg = SaveToMemory(Pattern(13, 5, 24), FIF_JPEG);
    // Offset of the baseline frame header (FF C0). From there, +1 is the frame kind, +4 the sample
    // precision, +5 and +6 the height, +9 the component count and +11 the first component's
    // sampling byte.
    const size_t frame = MarkerAt(jpeg, 0xC0);
    // MarkerAt answers 0 when the marker is missing, and the edits at frame + n would then land on
    // the start marker instead of the frame.
    ASSERT_NE(frame, 0u);
    const Bytes nothing;

    // Some worked numbers for the cases. The cut palette keeps the 54 header bytes (14 + 40) and
    // 100 of the 8-bit file's 1024 palette bytes. The cut TGA keeps its 18-byte header and one
    // byte less than 13 x 5 x 3 pixels. "Without pixels" keeps only the 33 bytes of signature and
    // IHDR. The PNG width bytes 00 1E 84 80 read as 2000000. The run-length TGA shrunk to 1 x 1
    // still holds the runs of 300 x 7.
    const struct {
        const char* what;
        PictureFormat format;
        Bytes bytes;
        const char* fault;
        bool sized;  // the header's own fields were whole: its size is known
    } cases[] = {
        {"empty BMP", PictureFormat::Bmp, nothing, "the file is shorter than its headers", false},
        {"BMP header of 41 bytes", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put32(b, 14, 41); }),
         "its header size 41 is none of the bitmap headers", false},
        {"BMP of width 0", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put32(b, 18, 0); }), "its size 0 x 5",
         false},
        {"BMP of width -1", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put32(b, 18, 0xFFFFFFFF); }),
         "its size -1 x 5", false},
        {"BMP of 2 planes", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put16(b, 26, 2); }), "it has 2 planes",
         false},
        {"BMP of 7 bits", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put16(b, 28, 7); }),
         "its depth of 7 bits is not a bitmap's", false},
        {"BMP of run-length 24 bits", PictureFormat::Bmp, Changed(bmp, [](Bytes& b) { Put32(b, 30, 1); }),
         "compression 1 does not go with 24 bits", false},
        {"BMP of a palette beyond its depth", PictureFormat::Bmp, Changed(bmp8, [](Bytes& b) { Put32(b, 46, 257); }),
         "257 palette colours for 8 bits", false},
        {"BMP whose palette is cut", PictureFormat::Bmp, Bytes(bmp8.begin(), bmp8.begin() + 54 + 100),
         "its palette runs past the end of the file", true},
        {"BMP whose pixels are cut", PictureFormat::Bmp, Cut(bmp, 20), "its pixels run past the end of the file", true},
        {"BMP whose pixels start beyond the file", PictureFormat::Bmp,
         Changed(bmp, [](Bytes& b) { Put32(b, 10, 1u << 30); }), "its pixels run past the end of the file", true},
        {"run-length BMP whose run leaves its line", PictureFormat::Bmp,
         Changed(rle, [&](Bytes& b) { b[rleData] = 38; }), "a run leaves the picture", true},
        {"run-length BMP moved below its last line", PictureFormat::Bmp,
         Changed(rle,
                 [&](Bytes& b) {
                     // Puts a BMP run-length delta escape (0, 2) in front of the first command. It
                     // moves 0 columns and 10 rows, which takes the position past the picture's 9
                     // rows.
                     b.insert(b.begin() + long(rleData), {0, 2, 0, 10});
                 }),
         "a move leaves the picture", true},
        {"run-length BMP cut inside a command", PictureFormat::Bmp, Bytes(rle.begin(), rle.begin() + long(rleData) + 1),
         "its run-length data stops inside a command", true},
        {"TGA of image type 32", PictureFormat::Targa, Changed(tga, [](Bytes& b) { b[2] = 32; }),
         "its image type 32 is not read", false},
        {"TGA of height 0", PictureFormat::Targa, Changed(tga, [](Bytes& b) { Put16(b, 14, 0); }), "its size 13 x 0",
         false},
        {"TGA of 8-bit colour", PictureFormat::Targa, Changed(tga, [](Bytes& b) { b[16] = 8; }),
         "its depth of 8 bits is not a colour picture's", false},
        {"colour-mapped TGA without a map", PictureFormat::Targa, Changed(tga, [](Bytes& b) { b[2] = 1, b[16] = 8; }),
         "its colour map does not fit 8-bit indices", false},
        {"TGA of interleaved rows", PictureFormat::Targa, Changed(tga, [](Bytes& b) { b[17] |= 0x40; }),
         "its rows are interleaved", false},
        {"TGA whose identification runs past the end", PictureFormat::Targa,
         Changed(tga, [](Bytes& b) { b.resize(40), b[0] = 200; }),
         "its identification or colour map runs past the end of the file", true},
        {"TGA whose pixels are cut", PictureFormat::Targa, Bytes(tga.begin(), tga.begin() + 18 + 13 * 5 * 3 - 1),
         "its pixels run past the end of the file", true},
        {"run-length TGA cut", PictureFormat::Targa, Bytes(tgaRuns.begin(), tgaRuns.begin() + 300),
         "its pixels run past the end of the file", true},
        {"run-length TGA whose run passes the last pixel", PictureFormat::Targa,
         Changed(tgaRuns, [](Bytes& b) { Put16(b, 14, 1), Put16(b, 12, 1); }), "a run goes past the last pixel", true},
        {"not a PNG", PictureFormat::Png, Changed(png, [](Bytes& b) { b[1] = 'Q'; }), "it lacks the PNG signature",
         false},
        {"PNG of 2000000 columns", PictureFormat::Png,
         Changed(png, [](Bytes& b) { b[16] = 0, b[17] = 0x1E, b[18] = 0x84, b[19] = 0x80; }),
         "its size 2000000 x 5 is beyond what the decoder reads", false},
        {"PNG of colour at 4 bits", PictureFormat::Png, Changed(png, [](Bytes& b) { b[24] = 4; }),
         "colour type 6 does not go with 4 bits", false},
        {"PNG of interlace method 2", PictureFormat::Png, Changed(png, [](Bytes& b) { b[28] = 2; }),
         "its compression, filter or interlace method is unknown", false},
        {"PNG whose chunk runs past the end", PictureFormat::Png, Cut(png, 13), "a chunk runs past the end of the file",
         true},
        {"PNG of an unnamed chunk", PictureFormat::Png, Changed(png, [](Bytes& b) { b[37] = '1'; }),
         "a chunk has no name", true},
        {"PNG without pixels", PictureFormat::Png, Bytes(png.begin(), png.begin() + 33), "it has no pixels", true},
        {"not a JPEG", PictureFormat::Jpeg, Changed(jpeg, [](Bytes& b) { b[1] = 0xD9; }),
         "it lacks the JPEG start marker", false},
        {"JPEG of 12-bit samples", PictureFormat::Jpeg, Changed(jpeg, [&](Bytes& b) { b[frame + 4] = 12; }),
         "its samples have 12 bits", false},
        {"JPEG of height 0", PictureFormat::Jpeg, Changed(jpeg, [&](Bytes& b) { b[frame + 5] = b[frame + 6] = 0; }),
         "its size 13 x 0 is not given in its frame", false},
        {"JPEG of 2 components", PictureFormat::Jpeg, Changed(jpeg, [&](Bytes& b) { b[frame + 9] = 2; }),
         "its frame has 2 components", false},
        {"JPEG of sampling 5", PictureFormat::Jpeg, Changed(jpeg, [&](Bytes& b) { b[frame + 11] = 0x51; }),
         "a component's sampling or table is out of range", false},
        {"lossless JPEG", PictureFormat::Jpeg, Changed(jpeg, [&](Bytes& b) { b[frame + 1] = 0xC3; }),
         "its frame kind 195 is not read", false},
        {"JPEG whose segment runs past the end", PictureFormat::Jpeg,
         Bytes(jpeg.begin(), jpeg.begin() + long(frame) + 6), "a segment runs past the end of the file", false},
        {"JPEG that ends before its scan", PictureFormat::Jpeg,
         Changed(jpeg, [](Bytes& b) { b[MarkerAt(b, 0xDA) + 1] = 0xD9; }), "marker 217 comes before its picture data",
         true},
        {"JPEG of junk between segments", PictureFormat::Jpeg,
         Changed(jpeg, [](Bytes& b) { b.insert(b.begin() + 2, 0x00); }), "bytes between its segments are no marker",
         false},
        {"DDS of another header size", PictureFormat::Dds,
         Changed(Dds(8, 8, "DXT1", 32), [](Bytes& b) { Put32(b, 4, 120); }), "its header sizes are wrong", false},
        {"DDS of DXT2", PictureFormat::Dds, Dds(8, 8, "DXT2", 64), "its compression is none of DXT1, DXT3 and DXT5",
         false},
        {"DXT1 of less than a block", PictureFormat::Dds, Dds(3, 8, "DXT1", 16), "it is smaller than one block", false},
        {"DXT1 whose blocks are cut", PictureFormat::Dds, Dds(8, 8, "DXT1", 31),
         "its pixels run past the end of the file", true},
        {"DDS of 32-bit colour cut", PictureFormat::Dds, Dds(3, 3, nullptr, 35),
         "its pixels run past the end of the file", true},
    };
    // A case passes when the fault starts with the expected text, so a message may carry details
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(c.format, c.bytes.data(), c.bytes.size());
        // The fault is printed on failure, so a wrong message shows in full.
        EXPECT_EQ(check.fault.compare(0, std::strlen(c.fault), c.fault), 0) << check.fault;
        // The size must be reported, with both sides positive, exactly when the header's own
        // fields were whole. When a size field itself is the broken rule, no positive size may
        // come back.
        EXPECT_EQ(check.width > 0 && check.height > 0, c.sized) << check.width << " x " << check.height;
    }
}

// Appends `count` bytes of `value`, the most significant first.
void PutBe(Bytes& bytes, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An SGI header of the sizes given; plain storage unless `runs`.
Bytes SgiHeader(uint32_t width, uint32_t height, uint32_t channels, bool runs = false, uint32_t dimension = 3,
                uint8_t bytesPerSample = 1) {
    // Lays out the SGI header: the two-byte magic 474, the storage byte (1 for run-length), bytes
    // per sample, then dimension, width, height and channels as 16-bit big-endian words. The least
    // and greatest sample values follow as 0 and 255. Zeroes pad it to 512 bytes, the length the
    // "SGI header cut" case falls one short of.
    Bytes bytes;
    PutBe(bytes, 474, 2);
    bytes.push_back(runs ? 1 : 0);
    bytes.push_back(bytesPerSample);
    PutBe(bytes, dimension, 2), PutBe(bytes, width, 2), PutBe(bytes, height, 2), PutBe(bytes, channels, 2);
    PutBe(bytes, 0, 4), PutBe(bytes, 255, 4);
    bytes.resize(512, 0);
    return bytes;
}

// A plain SGI picture of grey rows, whole.
Bytes Sgi(uint32_t width, uint32_t height, uint32_t channels) {
    Bytes bytes = SgiHeader(width, height, channels);
    // size_t{width} makes the product wide before it is multiplied, so large sizes do not wrap in
    // 32 bits. The pixels are planes of 0x40 bytes straight after the header.
    bytes.resize(bytes.size() + size_t{width} * height * channels, 0x40);
    return bytes;
}

// A run-length SGI picture whose rows all share one run of `width` texels at `rowAt`.
Bytes SgiRuns(uint32_t width, uint32_t height, uint64_t rowAt, uint32_t rowLength) {
    // After the header come two tables of `height` big-endian words: every row's start, then every
    // row's length. One run follows: a count byte of `width` (it must be below 128), the value
    // 0x40, and a 0 that ends the row. With height 2, the tables fill 16 bytes, so the run sits at
    // 512 + 16. A start of 512 points into the table itself.
    Bytes bytes = SgiHeader(width, height, 1, true);
    for (uint32_t row = 0; row < height; ++row) PutBe(bytes, rowAt, 4);
    for (uint32_t row = 0; row < height; ++row) PutBe(bytes, rowLength, 4);
    bytes.insert(bytes.end(), {static_cast<uint8_t>(width), 0x40, 0});
    return bytes;
}

// Copies the characters as bytes, embedded NULs included, since the length comes from the string.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A Radiance picture whose size line is `sizeLine`, with `pixels` (4 x 8 flat ones unless given).
Bytes Hdr(const std::string& sizeLine, const std::string& pixels = std::string(128, '\x80')) {
    // The empty line ends the header, and the size line follows it. The default pixels are 4 x 8
    // flat RGBE pixels of 4 bytes each, 128 bytes in all.
    return Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + sizeLine + "\n" + pixels);
}

// A TIFF of 8 x 8 whose first directory holds the tags given (a tag, then its short value), in
// either byte order; BitsPerSample as given, for one sample.
Bytes Tiff(bool little, std::vector<std::pair<uint16_t, uint16_t>> tags) {
    // Builds the header: II or MM, the number 42, and the first directory at offset 8, which comes
    // right after the header.
    Bytes bytes;
    const auto put = [&bytes, little](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * (little ? i : count - 1 - i))));
    };
    bytes.insert(bytes.end(), {uint8_t(little ? 'I' : 'M'), uint8_t(little ? 'I' : 'M')});
    put(42, 2), put(8, 4), put(static_cast<uint32_t>(tags.size()), 2);
    // The pixels start right after the directory: 8 header bytes, the 2-byte entry count, 12 bytes
    // an entry and the 4-byte next-directory offset. Two entries give 8 + 2 + 24 + 4 = 38.
    const uint32_t pixelsAt = static_cast<uint32_t>(8 + 2 + 12 * tags.size() + 4);
    for (auto [tag, value] : tags) {
        put(tag, 2);
        // The strip offset is written as one 32-bit value pointing at the pixels. Every other tag
        // is one 16-bit value written first in its 4-byte field with two zero bytes after it,
        // which places it correctly in either byte order.
        if (tag == 273) {  // where its one strip starts
            put(4, 2), put(1, 4), put(pixelsAt, 4);
        } else {
            put(3, 2), put(1, 4), put(value, 2), put(0, 2);
        }
    }
    // A next-directory offset of 0 ends the chain after one directory. The 64 bytes of 0x55 are
    // the 8 x 8 one-byte samples the strip byte count names.
    put(0, 4);
    bytes.resize(bytes.size() + 64, 0x55);
    return bytes;
}

// A little-endian big TIFF of `size` bytes whose first directory, at `directoryAt`, counts `count`
// entries and holds the tags given (a tag, then its short value) as far as the file goes.
Bytes BigTiff(size_t size, uint64_t directoryAt, uint64_t count, std::vector<std::pair<uint16_t, uint16_t>> tags = {}) {
    // Builds the big TIFF header: II, version 43, an offset size of 8, a zero word, and the 8-byte
    // directory offset. Each entry is 20 bytes: tag, type 3, count 1 and an 8-byte value. For "one
    // entry too many", the 44 bytes (16 + 8 + 20) hold one entry while the count says 2. The 1 MiB
    // case puts the 8-byte count 12 bytes before the end, so exactly 4 bytes follow it.
    Bytes bytes = Text("II");
    const auto put = [&bytes](uint64_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(43, 2), put(8, 2), put(0, 2), put(directoryAt, 8);
    // Zero-fills from the 16-byte header up to `directoryAt`. Callers pass at least 16, so nothing
    // already written is cut.
    bytes.resize(static_cast<size_t>(directoryAt), 0);
    put(count, 8);
    for (auto [tag, value] : tags) put(tag, 2), put(3, 2), put(1, 8), put(value, 8);
    // Pads with zeros to `size` but never shortens, so a file whose entries outgrow `size` keeps
    // all of them.
    bytes.resize(std::max(bytes.size(), size), 0);
    return bytes;
}

// The tags of an 8 x 8 grey picture of `bits` bits a sample in planes of `planar` (1 together, 2
// separate).
std::vector<std::pair<uint16_t, uint16_t>> TiffTags(uint16_t bits, uint16_t planar) {
    // These are the standard TIFF tags: width and height 8, bits a sample, no compression (259 =
    // 1), photometric 1, strip offsets (rewritten by Tiff), one sample a pixel, 8 rows a strip, 64
    // strip bytes and the planar configuration.
    return {{256, 8}, {257, 8}, {258, bits}, {259, 1}, {262, 1}, {273, 0}, {277, 1}, {278, 8}, {279, 64}, {284, planar}};
}

// The code stream with a segment added to its tile part's header, the part's length grown by it.
Bytes WithTilePartSegment(Bytes j2k, const Bytes& segment) {
    // Finds the SOT marker with its length 10. The stream must contain one, because `at` is used
    // to index without a check.
    const Bytes tilePart{0xFF, 0x90, 0, 10};
    const auto part = std::search(j2k.begin(), j2k.end(), tilePart.begin(), tilePart.end());
    const size_t at = static_cast<size_t>(part - j2k.begin());
    // The tile part's big-endian length sits at at + 6 to at + 9. It grows by the inserted bytes
    // so the part still ends where its own bytes do.
    const uint32_t length = (j2k[at + 6] << 24 | j2k[at + 7] << 16 | j2k[at + 8] << 8 | j2k[at + 9]) +
                            static_cast<uint32_t>(segment.size());
    for (int i = 0; i < 4; ++i) j2k[at + 6 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
    // Inserts at at + 12, right after the 12-byte SOT segment, where the tile part's own header
    // segments go.
    j2k.insert(j2k.begin() + long(at) + 12, segment.begin(), segment.end());
    return j2k;
}

// A JPEG 2000 code stream of the size given, with `components` components, tiles of the size
// given (0: one tile), code blocks and precincts of the exponents given (precincts 0: none named;
// `halved`: the precincts of the highest level, halved at each level below as encoders write
// them) and one empty tile part.
struct J2kShape {
    // width and height have no defaults, so a brace initialiser must name both. `block` is the
    // code-block exponent (6 means 64 samples). `precinct` is the top level's exponent.
    uint32_t width, height, components = 1, tileWidth = 0, tileHeight = 0, block = 6, precinct = 0;
    bool halved = false;
};
// Writes the SOC and SIZ markers. SIZ's length is 38 plus 3 bytes a component, and the tile size
// falls back to the whole picture. Every component gets 8 unsigned bits (7) and sampling of 1 x 1.
Bytes J2k(const J2kShape& shape) {
    Bytes bytes{0xFF, 0x4F, 0xFF, 0x51};
    PutBe(bytes, 38 + 3 * shape.components, 2), PutBe(bytes, 0, 2);
    PutBe(bytes, shape.width, 4), PutBe(bytes, shape.height, 4), PutBe(bytes, 0, 4), PutBe(bytes, 0, 4);
    PutBe(bytes, shape.tileWidth ? shape.tileWidth : shape.width, 4);
    PutBe(bytes, shape.tileHeight ? shape.tileHeight : shape.height, 4), PutBe(bytes, 0, 4), PutBe(bytes, 0, 4);
    PutBe(bytes, shape.components, 2);
    for (uint32_t c = 0; c < shape.components; ++c) bytes.insert(bytes.end(), {7, 1, 1});
    const uint32_t levels = 5;
    // The COD segment grows by one precinct byte for each of the 6 resolutions when precincts are
    // named, and its first byte flags them. Then come progression 0, one layer, no colour
    // transform, 5 levels, code-block exponents stored less 2, and the reversible transform.
    PutBe(bytes, 0xFF52, 2), PutBe(bytes, 12 + (shape.precinct ? levels + 1 : 0), 2);
    bytes.insert(bytes.end(), {uint8_t(shape.precinct ? 1 : 0), 0, 0, 1, 0, levels, uint8_t(shape.block - 2),
                               uint8_t(shape.block - 2), 0, 1});
    // One byte for each resolution from 0 to 5, with the same exponent in both nibbles. When
    // `halved` is set, the exponent falls by one per level below the top and stays at least 1
    // above resolution 0. For example, precinct 5 gives 0, 1, 2, 3, 4, 5, and precinct 7 gives 2,
    // 3, 4, 5, 6, 7.
    for (uint32_t r = 0; shape.precinct && r <= levels; ++r) {
        const uint32_t below = shape.halved ? levels - r : 0;
        const uint32_t exponent = std::max(shape.precinct > below ? shape.precinct - below : 0, r > 0 ? 1u : 0u);
        bytes.push_back(static_cast<uint8_t>(exponent | exponent << 4));
    }
    // QCD has one exponent byte for each subband: three a level plus the lowest, 16 for 5 levels.
    PutBe(bytes, 0xFF5C, 2), PutBe(bytes, 3 + 3 * levels + 1, 2), bytes.push_back(0x40);
    for (uint32_t i = 0; i < 3 * levels + 1; ++i) bytes.push_back(8 << 3);
    // One tile part, index 0 of 1, whose length 14 covers its 12-byte SOT segment and the 2-byte
    // SOD. It carries no coded data, and EOC follows.
    PutBe(bytes, 0xFF90, 2), PutBe(bytes, 10, 2), PutBe(bytes, 0, 2), PutBe(bytes, 14, 4);
    bytes.insert(bytes.end(), {0, 1, 0xFF, 0x93, 0xFF, 0xD9});
    return bytes;
}

// The 4-byte big-endian box length counts the 8 bytes of length and type as well as the body.
Bytes Box(const char* type, const Bytes& body) {
    Bytes bytes;
    PutBe(bytes, body.size() + 8, 4);
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Concatenates the parts in order into one buffer.
Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A JP2 file around a code stream: its header's size and components as given, a palette of
// `paletteColumns` columns of `paletteBits` where not 0.
Bytes Jp2(const Bytes& codeStream, uint32_t width, uint32_t height, uint32_t components, uint32_t paletteColumns = 0,
          uint32_t paletteBits = 8) {
    // The ihdr body holds height before width, then the component count, 8-bit depth (7),
    // compression 7, and zeros for the colour-space flags.
    Bytes header;
    PutBe(header, height, 4), PutBe(header, width, 4), PutBe(header, components, 2);
    header.insert(header.end(), {7, 7, 0, 0});
    Bytes headerBoxes = Box("ihdr", header);
    // The pclr body holds 2 entries, the number of columns, each column's depth less 1, then 2
    // entries of whole bytes for each column. Four columns of 16 bits take 2 x 4 x 2 = 16 bytes.
    // Columns above 255 wrap in the count byte.
    if (paletteColumns) {
        Bytes palette;
        PutBe(palette, 2, 2), palette.push_back(static_cast<uint8_t>(paletteColumns));
        for (uint32_t i = 0; i < paletteColumns; ++i) palette.push_back(static_cast<uint8_t>(paletteBits - 1));
        palette.resize(palette.size() + 2 * paletteColumns * ((paletteBits + 7) / 8), 0x80);
        headerBoxes = Joined({headerBoxes, Box("pclr", palette)});
    }
    // Box order: signature, file type, the header box (ihdr, optional pclr, colr with enumerated
    // space 17), then the code stream box.
    return Joined({Box("jP  ", {'\r', '\n', 0x87, '\n'}), Box("ftyp", Text("jp2 \0\0\0\0jp2 ")),
                   Box("jp2h", Joined({headerBoxes, Box("colr", {1, 0, 0, 0, 0, 0, 17})})), Box("jp2c", codeStream)});
}

// Pictures the engine reads its own header of: those the image library writes and the
// reproducers of the faults (each a few hundred bytes that made the library stall, abort, write
// outside its bitmap or ask for gigabytes), refused before any decoder runs.
TEST(PictureCheckTest, HeadersOfSgiHdrTiffPnmAndJpeg2000AreReadBeforeTheirDecoders) {
    // Files the image library writes, which the check must pass with their real size. `tiffCut`
    // sets the little-endian entry count to 200, and 2 + 200 x 12 bytes cannot fit in the small
    // file.
    const Bytes j2k = SaveToMemory(Pattern(40, 33, 24), FIF_J2K);
    const Bytes ppm = SaveToMemory(Pattern(13, 5, 24), FIF_PPMRAW);
    const Bytes jp2 = SaveToMemory(Pattern(40, 33, 32), FIF_JP2);
    const Bytes hdr = SaveToMemory(FreeImage_AllocateT(FIT_RGBF, 9, 7), FIF_HDR);
    const Bytes tiffCut = Changed(Tiff(true, TiffTags(8, 1)), [](Bytes& b) { b[8] = 200; });
    // 0x0ccccccccccccccd entries of 20 bytes: 4 bytes, once the product wraps.
    const uint64_t wrappingCount = 0x0ccccccccccccccdull;
    // One-sample code blocks in precincts of 2 x 2, named in a tile part's header alone.
    const Bytes tinyBlocks{0xFF, 0x52, 0, 18, 1, 0, 0, 1, 0, 5, 0, 0, 0, 1, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    // A fault string of "" means the file must pass. Either way, the size must come back as given,
    // so a faulted file whose header was read still reports its size, and one refused earlier
    // reports 0 x 0.
    const struct {
        const char* what;
        PictureFormat format;
        Bytes bytes;
        int64_t width, height;
        const char* fault;  // empty: read
    } cases[] = {
        {"plain SGI", PictureFormat::Sgi, Sgi(5, 3, 4), 5, 3, ""},
        {"run-length SGI", PictureFormat::Sgi, SgiRuns(7, 2, 512 + 16, 3), 7, 2, ""},
        {"515-byte SGI of 60000 x 60000", PictureFormat::Sgi, Joined({SgiHeader(60000, 60000, 4), {1, 2, 3}}), 60000,
         60000, "its pixels run past the end of the file"},
        {"SGI cut by a byte", PictureFormat::Sgi, Cut(Sgi(5, 3, 4), 1), 5, 3, "its pixels run past the end of the file"},
        {"SGI of 5 channels", PictureFormat::Sgi, Sgi(2, 2, 5), 0, 0, "its 5 channels are not a picture's"},
        {"SGI header cut", PictureFormat::Sgi, Bytes(511, 0), 0, 0, "the file is shorter than its header"},
        {"run-length SGI whose row lies past the end", PictureFormat::Sgi, SgiRuns(7, 2, 1 << 20, 3), 7, 2,
         "its pixels run past the end of the file"},
        {"run-length SGI whose row lies over its table", PictureFormat::Sgi, SgiRuns(7, 2, 512, 3), 7, 2,
         "its pixels run past the end of the file"},
        {"run-length SGI whose row starts in the file and runs past its end", PictureFormat::Sgi,
         SgiRuns(7, 2, 512 + 16, 1 << 20), 7, 2, "its pixels run past the end of the file"},
        {"SGI of dimension 1 whose unused sizes are 0", PictureFormat::Sgi,
         Joined({SgiHeader(37, 0, 0, false, 1), Bytes(37, 0x40)}), 37, 1, ""},
        {"SGI of dimension 2 whose unused channels are 3", PictureFormat::Sgi,
         Joined({SgiHeader(37, 5, 3, false, 2), Bytes(37 * 5, 0x40)}), 37, 5, ""},
        {"SGI of dimension 3 and no channels", PictureFormat::Sgi, SgiHeader(37, 5, 0), 0, 0,
         "its 0 channels are not a picture's"},
        {"SGI of 16-bit samples, which the loader does not read", PictureFormat::Sgi,
         Joined({SgiHeader(4, 4, 3, false, 3, 2), Bytes(4 * 4 * 3 * 2, 0x40)}), 0, 0,
         "its samples of 2 bytes are not read"},
        {"HDR the library writes", PictureFormat::Hdr, hdr, 9, 7, ""},
        {"HDR of a negative height", PictureFormat::Hdr, Hdr("-Y -4 +X 8"), 0, 0,
         "its size line \"-Y -4 +X 8\" is not \"-Y height +X width\""},
        {"HDR of a signed width", PictureFormat::Hdr, Hdr("-Y 4 +X +8"), 0, 0, "its size line"},
        {"HDR of rows bottom up", PictureFormat::Hdr, Hdr("+Y 4 +X 8"), 0, 0, "its size line"},
        {"HDR of columns first", PictureFormat::Hdr, Hdr("+X 8 -Y 4"), 0, 0, "its size line"},
        {"HDR of more after its size", PictureFormat::Hdr, Hdr("-Y 4 +X 8 9"), 0, 0, "its size line"},
        {"HDR of a nine-digit height", PictureFormat::Hdr, Hdr("-Y 123456789 +X 8"), 0, 0, "its size line"},
        {"HDR of width 0", PictureFormat::Hdr, Hdr("-Y 4 +X 0"), 0, 0, "its size 0 x 4 is not a picture's"},
        {"HDR whose header never ends", PictureFormat::Hdr, Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), 0, 0,
         "its header has no end"},
        {"HDR of a size line spaced twice", PictureFormat::Hdr, Hdr("-Y  23  +X  37", std::string(37 * 23 * 4, 'A')), 37,
         23, ""},
        {"HDR of a size line ending in a blank", PictureFormat::Hdr, Hdr("-Y 23 +X 37 \r", std::string(37 * 23 * 4, 'A')),
         37, 23, ""},
        {"HDR of a size line unspaced", PictureFormat::Hdr, Hdr("-Y23+X37", std::string(37 * 23 * 4, 'A')), 37, 23, ""},
        {"HDR of a size line that starts with a blank", PictureFormat::Hdr, Hdr(" -Y 4 +X 8"), 0, 0, "its size line"},
        {"the library's HDR of run-length rows cut by a byte", PictureFormat::Hdr, Cut(hdr, 1), 9, 7,
         "its pixels run past the end of the file"},
        {"55-byte HDR of 8192 x 8192 in run-length rows", PictureFormat::Hdr,
         Hdr("-Y 8192 +X 8192", std::string("\x02\x02\x20\x00", 4)), 8192, 8192,
         "its pixels run past the end of the file"},
        {"55-byte HDR of 8192 x 8192 in flat rows", PictureFormat::Hdr, Hdr("-Y 8192 +X 8192", "\x80\x80\x80\x80"), 8192,
         8192, "its pixels run past the end of the file"},
        {"HDR of 8192 x 8192 of the fewest run-length bytes", PictureFormat::Hdr,
         Hdr("-Y 8192 +X 8192", [] {
             // Each channel in runs of 127 and a last one of 64.
             std::string row("\x02\x02\x20\x00", 4);
             // Each of the 4 channels is 64 runs of 127 (byte 0xFF, value 0x80) and one of 64
             // (0xC0): 64 x 127 + 64 = 8192 samples. The 4-byte row start declares width 0x2000,
             // which is 8192. Each row is 4 + 4 x 65 x 2 = 524 bytes.
             for (int channel = 0; channel < 4; ++channel) {
                 for (int run = 0; run < 64; ++run) row += "\xFF\x80";
                 row += "\xC0\x80";
             }
             std::string rows;
             for (int y = 0; y < 8192; ++y) rows += row;
             return rows;
         }()),
         8192, 8192, ""},
        {"little-endian TIFF", PictureFormat::Tiff, Tiff(true, TiffTags(8, 1)), 8, 8, ""},
        {"big-endian TIFF of 8-bit planes", PictureFormat::Tiff, Tiff(false, TiffTags(8, 2)), 8, 8, ""},
        {"TIFF of 1-bit planes", PictureFormat::Tiff, Tiff(true, TiffTags(1, 2)), 8, 8,
         "its samples of 1 bits lie in separate planes"},
        {"big-endian TIFF of 4-bit planes", PictureFormat::Tiff, Tiff(false, TiffTags(4, 2)), 8, 8,
         "its samples of 4 bits lie in separate planes"},
        {"TIFF of 1 bit in one plane", PictureFormat::Tiff, Tiff(true, TiffTags(1, 1)), 8, 8, ""},
        {"TIFF whose directory lies past the end", PictureFormat::Tiff, tiffCut, 0, 0,
         "its first directory runs past the end of the file"},
        {"TIFF of no width", PictureFormat::Tiff, Tiff(true, {{257, 8}}), 0, 0, "its size 0 x 8 is not a picture's"},
        {"tiled TIFF", PictureFormat::Tiff, Tiff(true, {{256, 8}, {257, 8}, {258, 8}, {322, 16}, {323, 16}}), 8, 8, ""},
        {"TIFF of separate planes in tiles, which the loader does not read", PictureFormat::Tiff,
         Tiff(false, {{256, 8}, {257, 8}, {258, 8}, {277, 3}, {284, 2}, {322, 16}, {323, 16}}), 8, 8,
         "its separate planes are tiled"},
        {"big TIFF", PictureFormat::Tiff, BigTiff(100, 16, 2, {{256, 8}, {257, 9}}), 8, 9, ""},
        {"28-byte big TIFF whose entry count wraps", PictureFormat::Tiff, BigTiff(28, 16, wrappingCount), 0, 0,
         "its first directory runs past the end of the file"},
        {"1 MiB big TIFF whose entry count wraps", PictureFormat::Tiff,
         BigTiff(1 << 20, (1 << 20) - 12, wrappingCount), 0, 0, "its first directory runs past the end of the file"},
        {"big TIFF of one entry too many", PictureFormat::Tiff, BigTiff(16 + 8 + 20, 16, 2, {{256, 8}}), 0, 0,
         "its first directory runs past the end of the file"},
        {"ASCII PBM the library writes", PictureFormat::Pnm, SaveToMemory(Pattern(13, 5, 1), FIF_PBM), 13, 5, ""},
        {"binary PBM", PictureFormat::Pnm, SaveToMemory(Pattern(13, 5, 1), FIF_PBMRAW), 13, 5, ""},
        {"ASCII PGM", PictureFormat::Pnm, SaveToMemory(Pattern(13, 5, 8), FIF_PGM), 13, 5, ""},
        {"binary PGM", PictureFormat::Pnm, SaveToMemory(Pattern(13, 5, 8), FIF_PGMRAW), 13, 5, ""},
        {"ASCII PPM", PictureFormat::Pnm, SaveToMemory(Pattern(13, 5, 24), FIF_PPM), 13, 5, ""},
        {"binary PPM", PictureFormat::Pnm, ppm, 13, 5, ""},
        {"16-bit binary PGM", PictureFormat::Pnm, SaveToMemory(FreeImage_AllocateT(FIT_UINT16, 13, 5), FIF_PGMRAW), 13,
         5, ""},
        {"16-bit ASCII PPM", PictureFormat::Pnm, SaveToMemory(FreeImage_AllocateT(FIT_RGB16, 13, 5), FIF_PPM), 13, 5,
         ""},
        {"16-bit binary PPM", PictureFormat::Pnm, SaveToMemory(FreeImage_AllocateT(FIT_RGB16, 13, 5), FIF_PPMRAW), 13,
         5, ""},
        {"PGM of comments between its numbers", PictureFormat::Pnm,
         Text("P2\n# by hand\n3 # wide\n2\n#greatest 9:\n65535\n0 1 2\n3 4 65535\n"), 3, 2, ""},
        {"binary PGM whose comment holds numbers", PictureFormat::Pnm,
         Joined({Text("P5 #1000000 x 1000000\n3\t2\r255\n"), Bytes(6, 0x40)}), 3, 2, ""},
        {"80-byte PBM of width 4294967295", PictureFormat::Pnm, Joined({Text("P4 4294967295 4\n"), Bytes(64, 0)}), 0, 0,
         "its size 4294967295 x 4 is not a picture's"},
        {"PGM of height 2000000", PictureFormat::Pnm, Joined({Text("P5 4 2000000 255\n"), Bytes(8, 0)}), 0, 0,
         "its size 4 x 2000000 is not a picture's"},
        {"PPM of a width of 30 digits", PictureFormat::Pnm, Text("P6 123456789012345678901234567890 1 255\n"), 0, 0,
         "its size 1099511627776 x 1 is not a picture's"},
        {"PPM of 65536 x 65536 16-bit samples, 2^32 of them in 64 bytes", PictureFormat::Pnm,
         Joined({Text("P6 65536 65536 65535\n"), Bytes(64, 0)}), 65536, 65536, "its pixels run past the end of the file"},
        {"PGM without its greatest value", PictureFormat::Pnm, Joined({Text("P5 4 4\n"), Bytes(16, 0)}), 0, 0,
         "its greatest sample value is missing"},
        {"PGM of greatest value 70000", PictureFormat::Pnm, Joined({Text("P5 2 2 70000\n"), Bytes(8, 0)}), 0, 0,
         "its greatest sample value 70000 is not 1 to 65535"},
        {"PGM of greatest value 0", PictureFormat::Pnm, Joined({Text("P5 2 2 0\n"), Bytes(4, 0)}), 0, 0,
         "its greatest sample value 0 is not 1 to 65535"},
        {"PBM of a negative width", PictureFormat::Pnm, Joined({Text("P4 -8 2\n"), Bytes(2, 0)}), 0, 0,
         "its width is missing"},
        {"PGM whose comment follows a number unspaced, which the loader reads as that number's end",
         PictureFormat::Pnm, Joined({Text("P5 4#1000000000\n4 255\n"), Bytes(16, 0)}), 0, 0,
         "its width is not followed by a blank"},
        {"PPM whose header is cut", PictureFormat::Pnm, Text("P6 3 2"), 0, 0, "its height is not followed by a blank"},
        {"PPM cut by a byte", PictureFormat::Pnm, Cut(ppm, 1), 13, 5, "its pixels run past the end of the file"},
        {"ASCII PGM of fewer samples than its size", PictureFormat::Pnm, Text("P2 100 100 255\n1 2 3\n"), 100, 100,
         "its pixels run past the end of the file"},
        {"portable arbitrary map", PictureFormat::Pnm, Text("P7\nWIDTH 4\n"), 0, 0, "it lacks the PNM magic number"},
        {"J2K the library writes", PictureFormat::J2k, j2k, 40, 33, ""},
        {"JP2 the library writes", PictureFormat::Jp2, jp2, 40, 33, ""},
        {"J2K of 1000 x 1000 in 16384 components", PictureFormat::J2k, J2k({1000, 1000, 16384}), 0, 0,
         "its 16384 components are not a picture's one to four"},
        {"J2K of code blocks of one sample", PictureFormat::J2k, J2k({1000, 1000, 1, 0, 0, 4, 1}), 1000, 1000,
         "decoding it would take"},
        {"J2K of 62500 tiles", PictureFormat::J2k, J2k({1000, 1000, 3, 4, 4}), 1000, 1000,
         "its 62500 tiles are more than 4096"},
        {"J2K of 20000 x 20000", PictureFormat::J2k, J2k({20000, 20000}), 20000, 20000, "decoding it would take"},
        {"J2K of 2048 x 2048 in 64 tiles", PictureFormat::J2k, J2k({2048, 2048, 3, 256, 256}), 2048, 2048, ""},
        {"J2K of 4096 x 4096 with alpha", PictureFormat::J2k, J2k({4096, 4096, 4}), 4096, 4096, ""},
        {"J2K of 4096 x 4096 with alpha in tiles of 256 and code blocks of 16", PictureFormat::J2k,
         J2k({4096, 4096, 4, 256, 256, 4}), 4096, 4096, ""},
        {"J2K of 8192 x 8192 grey", PictureFormat::J2k, J2k({8192, 8192}), 8192, 8192, ""},
        {"J2K of 256 x 256 with alpha in precincts of 32 halved at each level", PictureFormat::J2k,
         J2k({256, 256, 4, 0, 0, 6, 5, true}), 256, 256, ""},
        {"J2K of 300 x 200 with alpha in precincts of 32 halved at each level", PictureFormat::J2k,
         J2k({300, 200, 4, 0, 0, 6, 5, true}), 300, 200, ""},
        {"J2K of 1024 x 1024 with alpha in precincts of 128 halved at each level", PictureFormat::J2k,
         J2k({1024, 1024, 4, 0, 0, 6, 7, true}), 1024, 1024, ""},
        {"J2K of 2048 x 2048 with alpha in precincts of 32 halved at each level and code blocks of 16",
         PictureFormat::J2k, J2k({2048, 2048, 4, 0, 0, 4, 5, true}), 2048, 2048, ""},
        {"J2K of 8192 x 8192 grey in precincts of 32 halved at each level", PictureFormat::J2k,
         J2k({8192, 8192, 1, 0, 0, 6, 5, true}), 8192, 8192, "decoding it would take"},
        {"JP2 of 4096 x 4096 with alpha", PictureFormat::Jp2, Jp2(J2k({4096, 4096, 4}), 4096, 4096, 4), 4096, 4096,
         ""},
        {"J2K of 8192 x 4096 with alpha", PictureFormat::J2k, J2k({8192, 4096, 4}), 8192, 4096,
         "decoding it would take"},
        {"J2K whose tile part names code blocks of one sample", PictureFormat::J2k,
         WithTilePartSegment(J2k({1000, 1000}), tinyBlocks), 1000, 1000, "decoding it would take"},
        {"J2K whose tile part's segment runs past the stream", PictureFormat::J2k,
         WithTilePartSegment(J2k({1000, 1000}), Bytes(tinyBlocks.begin(), tinyBlocks.begin() + 14)), 1000, 1000,
         "a segment of its code stream runs past its end"},
        {"J2K without a coding style", PictureFormat::J2k,
         Changed(J2k({8, 8}), [](Bytes& b) { b[4 + 41 + 1] = 0x53; }), 8, 8, "its code stream has no coding style"},
        {"J2K whose size segment is cut", PictureFormat::J2k, Bytes(j2k.begin(), j2k.begin() + 30), 0, 0,
         "its size segment is cut short"},
        {"JP2 of code blocks of one sample", PictureFormat::Jp2, Jp2(J2k({1000, 1000, 3, 0, 0, 4, 1}), 1000, 1000, 3),
         1000, 1000, "decoding it would take"},
        {"JP2 whose header declares 16384 components", PictureFormat::Jp2, Jp2(J2k({64, 64}), 64, 64, 16384), 0, 0,
         "its 16384 components are not a picture's one to four"},
        {"JP2 of a palette of 200 columns", PictureFormat::Jp2, Jp2(J2k({64, 64}), 64, 64, 1, 200), 0, 0,
         "its palette's 200 columns"},
        {"JP2 of a palette of 3 columns", PictureFormat::Jp2, Jp2(J2k({64, 64}), 64, 64, 1, 3), 64, 64, ""},
        {"JP2 without a code stream", PictureFormat::Jp2,
         Changed(Jp2(J2k({64, 64}), 64, 64, 1), [](Bytes& b) {
             // Renames the jp2c box to "free", so the file keeps its length but has no box of the
             // code-stream type.
             const Bytes type = Text("jp2c");
             std::memcpy(&*std::search(b.begin(), b.end(), type.begin(), type.end()), "free", 4);
         }), 0, 0,
         "it has no code stream"},
        {"JP2 whose code stream box runs past the end", PictureFormat::Jp2, Cut(jp2, 1), 0, 0,
         "a box runs past the end of the file"},
        {"JP2 whose code stream is not one", PictureFormat::Jp2, Jp2(Text("not a code stream"), 64, 64, 1), 0, 0,
         "its code stream does not start with its size segment"},
    };
    // An empty expected fault needs an empty fault. Otherwise the fault must start with the
    // expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(c.format, c.bytes.data(), c.bytes.size());
        if (*c.fault) {
            EXPECT_EQ(check.fault.compare(0, std::strlen(c.fault), c.fault), 0) << check.fault;
        } else {
            EXPECT_EQ(check.fault, "");
        }
        // The size is compared in every case, faulted or not.
        EXPECT_EQ(check.width, c.width);
        EXPECT_EQ(check.height, c.height);
    }
}

// A JP2 palette makes a component of the picture's size for each of its columns. One 8192 x 8192
// component through four columns of 16 bits took 1.85 GB (1805 MiB) at the peak of its loading,
// measured by hand: the decoder keeps 4 bytes a sample of each column and the bitmap 2.
TEST(PictureCheckTest, AJp2PaletteIsChargedForTheComponentsItMakes) {
    // The same 8192 x 8192 grey stream passes without a palette. Only the palette's four 16-bit
    // columns push it over.
    const Bytes grey = J2k({8192, 8192}), plain = Jp2(grey, 8192, 8192, 1);
    EXPECT_EQ(CheckPicture(PictureFormat::Jp2, plain.data(), plain.size()).fault, "");
    const Bytes paletted = Jp2(grey, 8192, 8192, 1, 4, 16);
    const PictureCheck check = CheckPicture(PictureFormat::Jp2, paletted.data(), paletted.size());
    long long mebibytes = 0;
    // Reads the estimate out of the fault text. A fault of any other wording fails here and is
    // printed.
    ASSERT_EQ(std::sscanf(check.fault.c_str(), "decoding it would take %lld MiB", &mebibytes), 1) << check.fault;
    // The lower bound counts 4 bytes a sample for each of the 4 columns plus 2 for the bitmap:
    // 2^26 samples x 4 x 6 bytes is 6 x 2^28, shifted right by 20 to 1536 MiB. The next line holds
    // the estimate to at least the measured peak.
    EXPECT_GE(mebibytes, 8192ll * 8192 * 4 * (4 + 2) >> 20);
    EXPECT_GE(mebibytes, 1805);
    // A palette whose depths are cut short is no palette.
    Bytes header;
    // A 64 x 64 one-component header. Its pclr body names 2 entries and 4 columns but gives depths
    // (15, meaning 16 bits) for only two of them.
    PutBe(header, 64, 4), PutBe(header, 64, 4), PutBe(header, 1, 2), header.insert(header.end(), {7, 7, 0, 0});
    const Bytes cut = Joined({Box("jP  ", {'\r', '\n', 0x87, '\n'}), Box("ftyp", Text("jp2 \0\0\0\0jp2 ")),
                              Box("jp2h", Joined({Box("ihdr", header), Box("pclr", {0, 2, 4, 15, 15})})),
                              Box("jp2c", J2k({64, 64}))});
    EXPECT_EQ(CheckPicture(PictureFormat::Jp2, cut.data(), cut.size()).fault, "its palette is cut short");
}

// docs/CONTENT.md's table of picture formats says what the engine does with each format the image
// library reads: every such format has its row, and each row holds for every format it names.
TEST(PictureCheckTest, TheTableOfPictureFormatsSaysWhatTheEngineReads) {
    // Reads the table from the documents next to the test sources. A missing file gives an empty
    // string, and the find below then fails the test.
    const std::string text = [] {
        std::ifstream in(std::string(OSTRIN_TEST_SOURCE_DIR) + "/../docs/CONTENT.md");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // The table starts at its header line. The first getline reads that line and the second reads
    // the separator row.
    const size_t table = text.find("| Format | Read | Why |");
    ASSERT_NE(table, std::string::npos);
    std::map<int, PictureReading> rows;
    std::istringstream lines(text.substr(table));
    std::string line;
    std::getline(lines, line), std::getline(lines, line);
    // Rows continue while a line starts with "| ", so the first line of other text ends the table.
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        // `second` and `third` are the bars after the Format and Read columns. Without a third
        // bar, the line is not a row of three columns.
        const size_t second = line.find(" | ", 2), third = line.find(" | ", second + 3);
        ASSERT_NE(third, std::string::npos) << line;
        // The names end at the second bar or at " (", whichever comes first, so a note in
        // parentheses after them is dropped.
        const std::string formats = line.substr(2, std::min(second, line.find(" (")) - 2);
        const std::string reading = line.substr(second + 3, third - second - 3);
        // "checked" expects Checked and "kept" expects Cleared. Anything else, including "never
        // read", expects Refused, and the next check allows only the four known words.
        const PictureReading expected = reading == "checked" ? PictureReading::Checked
                                        : reading == "kept"  ? PictureReading::Cleared
                                                             : PictureReading::Refused;
        EXPECT_TRUE(reading == "checked" || reading == "kept" || reading == "refused" || reading == "never read")
            << line;
        std::istringstream names(formats);
        // Splits the names on commas and strips leading blanks. Each name must be one FreeImage
        // knows, and ReadingOf must agree with the row.
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            const int format = FreeImage_GetFIFFromFormat(name.c_str());
            ASSERT_NE(format, FIF_UNKNOWN) << name << " in " << line;
            rows[format] = expected;
            EXPECT_EQ(static_cast<int>(ReadingOf(format)), static_cast<int>(expected)) << name << " in " << line;
        }
    }
    // Every format the library can read must appear in some row. Formats it only writes need none.
    for (int format = 0; format < FreeImage_GetFIFCount(); ++format) {
        if (!FreeImage_FIFSupportsReading(static_cast<FREE_IMAGE_FORMAT>(format))) continue;
        EXPECT_TRUE(rows.count(format) > 0)
            << FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(format)) << " has no row";
    }
}

// The image library parses JPEG metadata with code of its own; the check finds those segments
// so the decoder is handed the picture without them, and the picture itself is untouched.
TEST(PictureCheckTest, JpegMetadataIsSetAsideAndThePictureStillDecodes) {
    // A plain JPEG and a 54-byte Exif body (14 bytes then 40 of 0xEE). The inner WithSegment puts
    // the comment after the start marker, and the outer one puts APP1 in front of it, so the order
    // is start, APP1, COM, then the original segments.
    const Bytes plain = SaveToMemory(Pattern(16, 8, 24), FIF_JPEG);
    const std::string exif = std::string("Exif\0\0MM\0\x2a\xff\xff\xff\xff", 14) + std::string(40, '\xee');
    const Bytes withMetadata = WithSegment(WithSegment(plain, 0xFE, "a comment"), 0xE1, exif);
    const PictureCheck check = CheckPicture(PictureFormat::Jpeg, withMetadata.data(), withMetadata.size());
    ASSERT_EQ(check.fault, "");
    ASSERT_EQ(check.metadata.size(), 2u);
    // The APP1 range runs from 2 to 2 + 4 + 54 = 60. The comment's range starts at 60 and is 4 + 9
    // = 13 bytes long.
    EXPECT_EQ(check.metadata[0], std::make_pair(size_t{2}, size_t{2 + 4 + exif.size()}));
    EXPECT_EQ(check.metadata[1].first, check.metadata[0].second);
    EXPECT_EQ(check.metadata[1].second - check.metadata[1].first, 4 + std::strlen("a comment"));
    // Cutting out both ranges gives back the library's file byte for byte.
    EXPECT_EQ(WithoutMetadata(check, withMetadata.data(), withMetadata.size()), plain);
    // JFIF's own segment stays: the decoder reads it, not the library's metadata code.
    const PictureCheck jfif = CheckPicture(PictureFormat::Jpeg, plain.data(), plain.size());
    // The library's plain file has APP0 at offset 2, and the check leaves it out of the metadata
    // ranges.
    EXPECT_TRUE(jfif.metadata.empty());
    EXPECT_EQ(MarkerAt(plain, 0xE0), 2u);
}

// Samples that are not 8-bit colours become colours, never raw bits: 16-bit ones by their range,
// floats (linear light, possibly past 1) tone mapped to the display's range and gamma, other
// numbers as greys over their own range.
TEST(PictureCheckTest, SamplesThatAreNotColoursAreConvertedToColours) {
    // The result must be a 32-bit standard bitmap. Its first row is read as 32-bit words, which on
    // little-endian hosts hold 0xAARRGGBB, hence the shifts below.
    const auto texels = [](FIBITMAP* converted) {
        EXPECT_EQ(FreeImage_GetImageType(converted), FIT_BITMAP);
        EXPECT_EQ(FreeImage_GetBPP(converted), 32u);
        const auto* line = reinterpret_cast<const uint32_t*>(FreeImage_GetScanLine(converted, 0));
        return std::vector<uint32_t>(line, line + 4);
    };
    // Opaque greys (the channels within a level of each other), each lighter than the one before
    // (or, `strict` false, as light).
    const auto increasingGreys = [](const std::vector<uint32_t>& argb, bool strict = true) {
        for (size_t i = 0; i < argb.size(); ++i) {
            const int r = (argb[i] >> 16) & 0xFF, g = (argb[i] >> 8) & 0xFF, b = argb[i] & 0xFF;
            EXPECT_EQ(argb[i] >> 24, 0xFFu) << i;
            EXPECT_LE(std::abs(r - g), 1) << i;
            EXPECT_LE(std::abs(g - b), 1) << i;
            const int before = i > 0 ? static_cast<int>((argb[i - 1] >> 8) & 0xFF) : -1;
            if (strict) EXPECT_GT(g, before) << i;
            else EXPECT_GE(g, before) << i;
        }
    };

    FIBITMAP* words = FreeImage_AllocateT(FIT_UINT16, 4, 1);
    auto* levels = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(words, 0));
    // The expected greys equal each level's high byte: 0x4000 becomes 0x40 and 0xFFFF becomes
    // 0xFF.
    levels[0] = 0, levels[1] = 0x4000, levels[2] = 0x8000, levels[3] = 0xFFFF;
    FIBITMAP* converted = ConvertToColour(words);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(texels(converted), (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}));
    FreeImage_Unload(converted);
    // ConvertToColour returns a new bitmap, and the source stays the caller's to unload.
    FreeImage_Unload(words);

    FIBITMAP* floats = FreeImage_AllocateT(FIT_FLOAT, 4, 1);
    auto* grey = reinterpret_cast<float*>(FreeImage_GetScanLine(floats, 0));
    // Linear values from 0 to 16 times the middle one. Only the ends are fixed (black and white),
    // and the order is checked loosely, since tone mapping may bring neighbours to one level.
    grey[0] = 0.0f, grey[1] = 1.0f, grey[2] = 4.0f, grey[3] = 16.0f;
    converted = ConvertToColour(floats);
    ASSERT_NE(converted, nullptr);
    const std::vector<uint32_t> mapped = texels(converted);
    EXPECT_EQ(mapped[0], 0xFF000000u);
    EXPECT_EQ(mapped[3], 0xFFFFFFFFu) << "the brightest is white";
    EXPECT_GT(mapped[1] & 0xFF, 0x80u) << "display gamma: linear 1 of 16 is far from dark";
    increasingGreys(mapped, false);
    FreeImage_Unload(converted);
    FreeImage_Unload(floats);

    // Float colours keep their alpha as a fraction, clamped.
    FIBITMAP* colours = FreeImage_AllocateT(FIT_RGBAF, 4, 1);
    auto* rgba = reinterpret_cast<FIRGBAF*>(FreeImage_GetScanLine(colours, 0));
    // The alphas are 1, 0.25, -1 and 2. 0.25 becomes 0x40, and values outside 0 to 1 are clamped
    // to 0 and 0xFF. The colours go as far as 7 and must keep their strongest channel after
    // mapping.
    rgba[0] = {1.0f, 0.0f, 0.0f, 1.0f}, rgba[1] = {0.0f, 7.0f, 0.0f, 0.25f};
    rgba[2] = {0.0f, 0.0f, 2.0f, -1.0f}, rgba[3] = {3.0f, 3.0f, 3.0f, 2.0f};
    converted = ConvertToColour(colours);
    ASSERT_NE(converted, nullptr);
    const std::vector<uint32_t> withAlpha = texels(converted);
    EXPECT_EQ(withAlpha[0] >> 24, 0xFFu);
    EXPECT_EQ(withAlpha[1] >> 24, 0x40u);
    EXPECT_EQ(withAlpha[2] >> 24, 0x00u);
    EXPECT_EQ(withAlpha[3] >> 24, 0xFFu);
    EXPECT_GT((withAlpha[0] >> 16) & 0xFF, withAlpha[0] & 0xFF) << "red stays red";
    EXPECT_GT((withAlpha[1] >> 8) & 0xFF, (withAlpha[1] >> 16) & 0xFF) << "green stays green";
    EXPECT_GT(withAlpha[2] & 0xFF, (withAlpha[2] >> 8) & 0xFF) << "blue stays blue";
    FreeImage_Unload(converted);
    FreeImage_Unload(colours);

    // Doubles and signed integers: greys over their own least to greatest value.
    FIBITMAP* doubles = FreeImage_AllocateT(FIT_DOUBLE, 4, 1);
    auto* values = reinterpret_cast<double*>(FreeImage_GetScanLine(doubles, 0));
    // The least value of each picture must become black and the greatest white, with the two
    // between strictly lighter in order. For the doubles, (0 + 5) / 1005 x 255 is about 1, still
    // above the black of -5.
    values[0] = -5.0, values[1] = 0.0, values[2] = 100.0, values[3] = 1000.0;
    FIBITMAP* shorts = FreeImage_AllocateT(FIT_INT16, 4, 1);
    auto* signedLevels = reinterpret_cast<int16_t*>(FreeImage_GetScanLine(shorts, 0));
    signedLevels[0] = -300, signedLevels[1] = -2, signedLevels[2] = 40, signedLevels[3] = 900;
    for (FIBITMAP* bitmap : {doubles, shorts}) {
        converted = ConvertToColour(bitmap);
        ASSERT_NE(converted, nullptr);
        const std::vector<uint32_t> spread = texels(converted);
        EXPECT_EQ(spread[0], 0xFF000000u);
        EXPECT_EQ(spread[3], 0xFFFFFFFFu);
        increasingGreys(spread);
        FreeImage_Unload(converted);
        FreeImage_Unload(bitmap);
    }
}

}  // namespace
}  // namespace OstrinEngine
