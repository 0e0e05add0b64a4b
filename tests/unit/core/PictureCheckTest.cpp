// The checks pictures pass before the image library reads them: files the library writes itself,
// and those files damaged one rule at a time; and the conversion of samples that are not colours.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/PictureCheck.h"

namespace OstrinEngine {
namespace {

using Bytes = std::vector<uint8_t>;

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
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, bpp);
    if (RGBQUAD* palette = FreeImage_GetPalette(bitmap))
        for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i)
            palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, y);
        for (unsigned x = 0; x < FreeImage_GetLine(bitmap); ++x) line[x] = static_cast<BYTE>(x / 8 + y);
    }
    return bitmap;
}

void Put16(Bytes& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
void Put32(Bytes& bytes, size_t at, uint32_t value) {
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// A DDS file of width x height with `data` bytes of pixels: DXT blocks for a four-letter code,
// else 32-bit colour.
Bytes Dds(uint32_t width, uint32_t height, const char* code, size_t data) {
    Bytes bytes(128 + data, 0x55);
    std::memcpy(bytes.data(), "DDS ", 4);
    Put32(bytes, 4, 124);
    Put32(bytes, 8, 0x1007);
    Put32(bytes, 12, height);
    Put32(bytes, 16, width);
    for (size_t at = 20; at < 76; ++at) bytes[at] = 0;
    Put32(bytes, 76, 32);
    if (code) {
        Put32(bytes, 80, 0x4);
        std::memcpy(&bytes[84], code, 4);
        for (size_t at = 88; at < 108; ++at) bytes[at] = 0;
    } else {
        Put32(bytes, 80, 0x41);
        Put32(bytes, 84, 0);
        Put32(bytes, 88, 32);
        Put32(bytes, 92, 0xFF0000), Put32(bytes, 96, 0xFF00), Put32(bytes, 100, 0xFF), Put32(bytes, 104, 0xFF000000);
    }
    Put32(bytes, 108, 0x1000);
    for (size_t at = 112; at < 128; ++at) bytes[at] = 0;
    return bytes;
}

// The JPEG with a segment inserted after its start marker.
Bytes WithSegment(const Bytes& jpeg, uint8_t marker, const std::string& body) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const size_t length = body.size() + 2;
    out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The offset of the first FF xx marker of a JPEG at or after `from`.
size_t MarkerAt(const Bytes& jpeg, uint8_t marker) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
    return 0;
}

Bytes Changed(Bytes bytes, const std::function<void(Bytes&)>& change) {
    change(bytes);
    return bytes;
}

Bytes Cut(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(c.format, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check.fault, "");
        EXPECT_EQ(check.width, c.width);
        EXPECT_EQ(check.height, c.height);
        EXPECT_TRUE(check.metadata.empty());
    }
}

TEST(PictureCheckTest, EachBrokenRuleIsAFaultNamedBeforeAnyDecoderRuns) {
    const Bytes bmp = SaveToMemory(Pattern(13, 5, 24), FIF_BMP);
    const Bytes bmp8 = SaveToMemory(Pattern(13, 5, 8), FIF_BMP);
    const Bytes rle = SaveToMemory(Pattern(37, 9, 8), FIF_BMP, BMP_SAVE_RLE);
    const size_t rleData = rle[10] | rle[11] << 8 | rle[12] << 16;  // where its pixels start
    const Bytes tga = SaveToMemory(Pattern(13, 5, 24), FIF_TARGA);
    const Bytes tgaRuns = SaveToMemory(Pattern(300, 7, 32), FIF_TARGA, TARGA_SAVE_RLE);
    const Bytes png = SaveToMemory(Pattern(13, 5, 32), FIF_PNG);
    const Bytes jpeg = SaveToMemory(Pattern(13, 5, 24), FIF_JPEG);
    const size_t frame = MarkerAt(jpeg, 0xC0);
    ASSERT_NE(frame, 0u);
    const Bytes nothing;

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(c.format, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(check.fault.compare(0, std::strlen(c.fault), c.fault), 0) << check.fault;
        EXPECT_EQ(check.width > 0 && check.height > 0, c.sized) << check.width << " x " << check.height;
    }
}

// The image library parses JPEG metadata with code of its own; the check finds those segments
// so the decoder is handed the picture without them, and the picture itself is untouched.
TEST(PictureCheckTest, JpegMetadataIsSetAsideAndThePictureStillDecodes) {
    const Bytes plain = SaveToMemory(Pattern(16, 8, 24), FIF_JPEG);
    const std::string exif = std::string("Exif\0\0MM\0\x2a\xff\xff\xff\xff", 14) + std::string(40, '\xee');
    const Bytes withMetadata = WithSegment(WithSegment(plain, 0xFE, "a comment"), 0xE1, exif);
    const PictureCheck check = CheckPicture(PictureFormat::Jpeg, withMetadata.data(), withMetadata.size());
    ASSERT_EQ(check.fault, "");
    ASSERT_EQ(check.metadata.size(), 2u);
    EXPECT_EQ(check.metadata[0], std::make_pair(size_t{2}, size_t{2 + 4 + exif.size()}));
    EXPECT_EQ(check.metadata[1].first, check.metadata[0].second);
    EXPECT_EQ(check.metadata[1].second - check.metadata[1].first, 4 + std::strlen("a comment"));
    EXPECT_EQ(WithoutMetadata(check, withMetadata.data(), withMetadata.size()), plain);
    // JFIF's own segment stays: the decoder reads it, not the library's metadata code.
    const PictureCheck jfif = CheckPicture(PictureFormat::Jpeg, plain.data(), plain.size());
    EXPECT_TRUE(jfif.metadata.empty());
    EXPECT_EQ(MarkerAt(plain, 0xE0), 2u);
}

// Samples that are not 8-bit colours become colours, never raw bits: 16-bit ones by their range,
// floats (linear light, possibly past 1) tone mapped to the display's range and gamma, other
// numbers as greys over their own range.
TEST(PictureCheckTest, SamplesThatAreNotColoursAreConvertedToColours) {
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
    levels[0] = 0, levels[1] = 0x4000, levels[2] = 0x8000, levels[3] = 0xFFFF;
    FIBITMAP* converted = ConvertToColour(words);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(texels(converted), (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}));
    FreeImage_Unload(converted);
    FreeImage_Unload(words);

    FIBITMAP* floats = FreeImage_AllocateT(FIT_FLOAT, 4, 1);
    auto* grey = reinterpret_cast<float*>(FreeImage_GetScanLine(floats, 0));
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
