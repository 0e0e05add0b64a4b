// Textures, render targets and pixel shaders of the core, on the recording device; images are
// real files decoded by FreeImage.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CoreTestFixture.h"
#include "PictureFiles.h"

namespace OstrinEngine {
namespace {

using namespace platform;
using testing::MakeQuad;

// Pixels as 0xAARRGGBB, rows from the top.
struct Image {
    int width, height;
    std::vector<uint32_t> pixels;
};

// Writes an image file with FreeImage: 24 bits unless it has alpha to keep.
void SaveImage(const std::string& path, const Image& image, FREE_IMAGE_FORMAT format, int bpp) {
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, bpp);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[y * image.width + x];
            RGBQUAD color{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16),
                          static_cast<BYTE>(p >> 24)};
            FreeImage_SetPixelColor(bitmap, x, image.height - 1 - y, &color);  // bitmaps are bottom-up
        }
    }
    testing::WriteFile(path, "");
    ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0));
    FreeImage_Unload(bitmap);
}

const Image kPicture{3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFF00}};
const Image kTranslucent{3, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0xFF000000, 0x40FFFF00}};

class CoreTexturesTest : public testing::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
    }
};

TEST_F(CoreTexturesTest, ImagesLoadUprightAndConvertToThirtyTwoBits) {
    struct Case {
        const char* file;
        FREE_IMAGE_FORMAT format;
        int bpp;
        const Image& image;
        bool convertLine;
    };
    const Case cases[] = {
        {"Data/Pictures/Plain.png", FIF_PNG, 24, kPicture, true},
        {"Data/Pictures/Alpha.png", FIF_PNG, 32, kTranslucent, false},
        {"Data/Pictures/Bitmap.bmp", FIF_BMP, 24, kPicture, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SaveImage(temp / c.file, c.image, c.format, c.bpp);
        // Content names use backslashes and any letter case.
        std::string name = c.file;
        for (char& ch : name)
            if (ch == '/') ch = '\\';
        const ostTexture texture = core->Texture_Load(name.c_str());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(core->Texture_GetWidth(texture, true), 3);
        EXPECT_EQ(core->Texture_GetHeight(texture, true), 2);
        EXPECT_EQ(Pixels(texture), c.image.pixels);
        EXPECT_EQ(Logged("Info: Non-JPEG file " + name + " is not 32 BPP. Force converting"), c.convertLine);
        core->Texture_Free(texture);
    }

    // A JPEG is converted without a word.
    const Image gray{8, 8, std::vector<uint32_t>(64, 0xFF808080)};
    SaveImage(temp / "photo.jpg", gray, FIF_JPEG, 24);
    const ostTexture photo = core->Texture_Load("photo.jpg");
    ASSERT_NE(photo, nullptr);
    EXPECT_NEAR(static_cast<int>(Pixels(photo)[27] & 0xFF), 0x80, 2);
    EXPECT_FALSE(Logged("Non-JPEG file photo.jpg"));
}

TEST_F(CoreTexturesTest, ImagesGivenInMemoryAndImagesNoDecoderReads) {
    SaveImage(temp / "in.png", kPicture, FIF_PNG, 32);
    const std::string png = testing::ReadFile(temp / "in.png");
    const ostTexture texture = core->Texture_Load(png.data(), static_cast<uint32_t>(png.size()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Pixels(texture), kPicture.pixels);

    // Nothing decodes it: both decoders are tried, and the error names the file when there is one.
    testing::WriteFile(temp / "broken.png", "no picture here");
    EXPECT_EQ(core->Texture_Load("broken.png"), nullptr);
    EXPECT_TRUE(Logged("Info: FreeImage can't create bitmap for broken.png"));
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create texture, HRESULT = -2005529767\nFileName: broken.png");
    const std::string junk = "junk junk junk";
    EXPECT_EQ(core->Texture_Load(junk.data(), static_cast<uint32_t>(junk.size())), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create texture, HRESULT = -2005529767");
    EXPECT_TRUE(Logged("Info: FreeImage can't create bitmap for <memory>"));

    EXPECT_EQ(core->Texture_Load("missing.png"), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't load resource: missing.png");
}

// Numbers as their bytes, most significant first (big-endian) or last.
std::string BigEndian(uint32_t v, int bytes = 4) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
std::string LittleEndian(uint32_t v, int bytes = 4) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A chunk of a PNG (or MNG) file: length, type, content, check sum.
std::string PngChunk(const std::string& type, const std::string& content) {
    const std::string body = type + content;
    return BigEndian(static_cast<uint32_t>(content.size())) + body +
           BigEndian(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The header of a PNG picture of any declared size, with a few bytes of pixel data that are
// far from enough.
std::string PngHeader(uint32_t width, uint32_t height) {
    const std::string ihdr = BigEndian(width) + BigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", ihdr) + PngChunk("IDAT", std::string("\x78\x9c\x63\x00", 4)) +
           PngChunk("IEND", "");
}

// A BMP header of any declared size, without its pixels.
std::string BmpHeader(int32_t width, int32_t height) {
    std::string s = "BM";
    auto put = [&s](uint32_t v, int bytes) { s += LittleEndian(v, bytes); };
    put(54 + 64, 4), put(0, 4), put(54, 4);                       // file header
    put(40, 4), put(static_cast<uint32_t>(width), 4), put(static_cast<uint32_t>(height), 4);
    put(1, 2), put(32, 2), put(0, 4), put(0, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    return s + std::string(64, '\x7f');
}

TEST_F(CoreTexturesTest, PicturesLargerThanATextureCanHoldAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::string file;
        int deviceMax;        // the fake device's largest texture side
        const char* sizeLine;  // null: refused by the decoder itself
    } cases[] = {
        {"PNG header of 100000 x 100000", PngHeader(100000, 100000), 4096,
         "Info: Picture big.pic is 100000 x 100000 texels, more than a texture can hold"},
        {"BMP header of 50000 x 50000", BmpHeader(50000, 50000), 4096, "Info: Picture big.pic is 50000 x 50000 texels"},
        {"PNG header within the sides but beyond the texels a texture may have", PngHeader(9000, 9000), 16384,
         "Info: Picture big.pic is 9000 x 9000 texels"},
        {"PNG header that the decoder refuses itself", PngHeader(0x7FFFFFFF, 1), 4096, nullptr},
        {"PNG header of a size the device holds, data far too short", PngHeader(64, 64), 4096, nullptr},
    };
    for (const Case& c : cases) {
        fakes.gfx->adapter.maxTextureWidth = fakes.gfx->adapter.maxTextureHeight = c.deviceMax;
        const int before = fakes.gfx->LiveTextures();
        testing::WriteFile(temp / "big.pic", c.file);
        testing::WriteFile(temp / "Log.txt", "");
        const ostTexture texture = core->Texture_Load("big.pic");
        EXPECT_EQ(texture, nullptr) << c.what;
        EXPECT_EQ(fakes.gfx->LiveTextures(), before) << c.what;
        EXPECT_EQ(Logged("Info: Picture big.pic is "), c.sizeLine != nullptr) << c.what << LogText();
        if (c.sizeLine) {
            EXPECT_TRUE(Logged(c.sizeLine)) << c.what << LogText();
            EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create texture") << c.what;
        }
    }

    // Whole pictures: the device's largest side is the bound.
    fakes.gfx->adapter.maxTextureWidth = fakes.gfx->adapter.maxTextureHeight = 4096;
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "wide.png", 4097, 1, 0xFF00FF00));
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "fits.png", 4096, 2, 0xFF00FF00));
    EXPECT_EQ(core->Texture_Load("wide.png"), nullptr);
    const ostTexture fits = core->Texture_Load("fits.png");
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(core->Texture_GetWidth(fits), 4096);
    core->Texture_Free(fits);
}

// Bytes the image library writes for a bitmap it is given (and then frees).
std::string SavedBytes(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0) {
    FIMEMORY* memory = FreeImage_OpenMemory();
    EXPECT_TRUE(FreeImage_SaveToMemory(format, bitmap, memory, flags)) << format;
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(bitmap);
    return bytes;
}

// A bitmap of the 0xAARRGGBB texels, rows from the top; 8 bits hold greys (the blue byte).
FIBITMAP* Bitmap(const Image& image, int bpp) {
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, bpp);
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                BYTE grey = static_cast<BYTE>(image.pixels[y * image.width + x]);
                FreeImage_SetPixelIndex(bitmap, x, image.height - 1 - y, &grey);
            }
        return bitmap;
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixels[y * image.width + x];
            RGBQUAD color{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16),
                          static_cast<BYTE>(p >> 24)};
            FreeImage_SetPixelColor(bitmap, x, image.height - 1 - y, &color);
        }
    }
    return bitmap;
}

// A 2 x 2 bitmap of samples of type T, rows from the top.
template <typename T>
FIBITMAP* Samples(FREE_IMAGE_TYPE type, std::initializer_list<T> values) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, 2, 2);
    auto value = values.begin();
    for (int y = 1; y >= 0; --y) {
        T* line = reinterpret_cast<T*>(FreeImage_GetScanLine(bitmap, y));
        line[0] = *value++;
        line[1] = *value++;
    }
    return bitmap;
}

std::string CorpusPicture(const std::string& name) {
    return testing::ReadFile(std::string(OSTRIN_TEST_SOURCE_DIR) + "/fuzz/corpus/fuzz_picture/" + name);
}

// A 2 x 2 colour SGI of 16-bit samples, which the image library makes no bitmap of.
std::string Sgi16() {
    return BigEndian(474, 2) + std::string{0, 2} + BigEndian(3, 2) + BigEndian(2, 2) + BigEndian(2, 2) +
           BigEndian(3, 2) + BigEndian(0) + BigEndian(65535) + std::string(492, '\0') + std::string(2 * 2 * 3 * 2, '\x40');
}

// The first directory of a 16 x 16 colour TIFF whose three planes lie apart, in tiles of 16 x 16
// (its pixels left out): the image library reads no such picture.
std::string PlanesInTiles() {
    const auto little = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
        return out;
    };
    const std::pair<uint16_t, uint16_t> tags[] = {{256, 16}, {257, 16}, {258, 8}, {259, 1}, {262, 2},
                                                  {277, 3},  {284, 2},  {322, 16}, {323, 16}};
    std::string bytes = "II" + little(42, 2) + little(8, 4) + little(std::size(tags), 2);
    for (const auto& [tag, value] : tags) bytes += little(tag, 2) + little(3, 2) + little(1, 4) + little(value, 4);
    return bytes + little(0, 4) + std::string(64, '\x55');
}

// Small files the image library misreads (a 45-byte icon whose bitmap header lies over its
// directory made it write past a row; an 18-byte targa without its colour map made it ask for
// -3 bytes; SGI, HDR, TIFF and JPEG 2000 files that made it stall, write outside its bitmap, stop
// the process or ask for gigabytes), the formats whose loaders a fuzz run found unsafe (each row a
// file that made its loader copy a negative length, allocate gigabytes or stall, or a valid file
// of a loader never cleared), and any picture whose header
// breaks its format's rules: each is refused before the library reads it, with a log line and
// no texture.
TEST_F(CoreTexturesTest, PicturesTheImageLibraryWouldMisreadAreRefusedWithALogLine) {
    // A device of the usual largest texture: the 8192-texel pictures below reach their own check.
    fakes.gfx->adapter.maxTextureWidth = fakes.gfx->adapter.maxTextureHeight = 16384;
    std::string cutBitmap = SavedBytes(Bitmap(kPicture, 24), FIF_BMP);
    cutBitmap.resize(cutBitmap.size() - 8);
    const struct {
        const char* what;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"icon whose bitmap header lies over its directory", CorpusPicture("icon-header-over-directory.ico"),
         "refused: the engine reads no ICO pictures"},
        {"targa without its colour map", CorpusPicture("targa-colour-map-missing.tga"),
         "refused: its identification or colour map runs past the end of the file"},
        {"Photoshop picture whose channel copy is negative", CorpusPicture("psd-channel-copy-negative.psd"),
         "refused: the engine reads no PSD pictures"},
        {"GIF of a 1.3 GB frame", CorpusPicture("gif-frame-of-gigabytes.gif"),
         "refused: the engine reads no GIF pictures"},
        {"OpenEXR of a 1.8 GB attribute", CorpusPicture("exr-attribute-of-gigabytes.exr"),
         "refused: the engine reads no EXR pictures"},
        {"IFF whose decoding stalls", CorpusPicture("iff-stall.iff"), "refused: the engine reads no IFF pictures"},
        {"Sun raster of 11 GB", CorpusPicture("ras-header-of-gigabytes.ras"),
         "refused: the engine reads no RAS pictures"},
        {"XPM whose decoding writes past a row", CorpusPicture("xpm-row-past-its-buffer.xpm"),
         "refused: the engine reads no XPM pictures"},
        {"X bitmap whose decoding stalls", CorpusPicture("xbm-stall.xbm"), "refused: the engine reads no XBM pictures"},
        {"10-byte MNG asking for 2.3 GB", CorpusPicture("mng-chunk-of-gigabytes.mng"),
         "refused: the engine reads no MNG pictures"},
        {"12-byte JNG asking for 2.9 GB", CorpusPicture("jng-chunk-of-gigabytes.jng"),
         "refused: the engine reads no JNG pictures"},
        {"PCX whose decoding reads past its buffer", CorpusPicture("pcx-read-past-a-row.pcx"),
         "refused: the engine reads no PCX pictures"},
        {"2-byte Koala picture, decoded from memory it never read", CorpusPicture("koala-truncated.koa"),
         "refused: the engine reads no KOALA pictures"},
        {"a valid GIF", SavedBytes(Bitmap(kPicture, 8), FIF_GIF), "refused: the engine reads no GIF pictures"},
        {"bitmap cut short", cutBitmap, "refused: its pixels run past the end of the file"},
        {"515-byte SGI of 60000 x 60000 that stalled the loader", CorpusPicture("sgi-size-of-gigabytes.sgi"),
         "is 60000 x 60000 texels, more than a texture can hold"},
        {"HDR whose negative size line made the loader write outside its bitmap",
         CorpusPicture("hdr-size-line-negative.hdr"),
         "refused: its size line \"-Y -4 +X 8\" is not \"-Y height +X width\""},
        {"TIFF of 1-bit samples in separate planes, which stopped the process", CorpusPicture("tiff-planes-of-1-bit.tif"),
         "refused: its samples of 1 bits lie in separate planes"},
        {"TIFF of 4-bit samples in separate planes", CorpusPicture("tiff-planes-of-4-bits.tif"),
         "refused: its samples of 4 bits lie in separate planes"},
        {"28-byte big TIFF whose entry count wraps, which read past its buffer",
         CorpusPicture("bigtiff-count-wraps.tif"), "refused: its first directory runs past the end of the file"},
        {"1 MiB big TIFF whose entry count wraps, which crashed the engine",
         CorpusPicture("bigtiff-count-wraps-1mib.tif"), "refused: its first directory runs past the end of the file"},
        {"55-byte HDR of 8192 x 8192 run-length rows that took 800 MB",
         CorpusPicture("hdr-rows-past-the-file.hdr"), "refused: its pixels run past the end of the file"},
        {"55-byte HDR of 8192 x 8192 flat rows", CorpusPicture("hdr-flat-rows-past-the-file.hdr"),
         "refused: its pixels run past the end of the file"},
        {"SGI whose run-length row runs past the end of the file", CorpusPicture("sgi-run-past-the-file.sgi"),
         "refused: its pixels run past the end of the file"},
        {"J2K whose tile part names one-sample code blocks", CorpusPicture("j2k-tile-part-blocks-of-one-sample.j2k"),
         "refused: decoding it would take"},
        {"16-bit SGI, which the loader does not read", Sgi16(), "refused: its samples of 2 bytes are not read"},
        {"TIFF of separate planes in tiles, which the loader does not read", PlanesInTiles(),
         "refused: its separate planes are tiled, which the loader does not read"},
        {"102-byte J2K of one-sample code blocks asking for 0.6 GB", CorpusPicture("j2k-precincts-of-gigabytes.j2k"),
         "refused: decoding it would take"},
        {"96-byte J2K of 20000 x 20000", CorpusPicture("j2k-size-of-gigabytes.j2k"), "is 20000 x 20000 texels"},
        {"J2K of 1000 x 1000 in 16384 components asking for 2 GB", CorpusPicture("j2k-16384-components.j2k"),
         "refused: its 16384 components are not a picture's one to four"},
        {"102-byte J2K of 62500 tiles asking for 0.8 GB", CorpusPicture("j2k-tiles-of-gigabytes.j2k"),
         "refused: its 62500 tiles are more than 4096"},
        {"193-byte JP2 of one-sample code blocks asking for 1.7 GB", CorpusPicture("jp2-precincts-of-gigabytes.jp2"),
         "refused: decoding it would take"},
        {"80-byte PBM of width 4294967295 that made the loader write past its bitmap",
         CorpusPicture("pbm-width-of-4294967295.pbm"), "refused: its size 4294967295 x 4 is not a picture's"},
        {"PFM of width 4294967295, whose size the image library cannot read",
         CorpusPicture("pfm-width-of-4294967295.pfm"), "refused: its size cannot be read from its header"},
        {"242-byte JP2 of 8192 x 8192 through a palette of four 16-bit columns that took 1.8 GB",
         CorpusPicture("jp2-palette-of-gigabytes.jp2"), "refused: decoding it would take"},
        // Told from their first bytes; a loader that read them would fail them without the line.
        {"camera RAW", std::string("\0MRM", 4) + std::string(124, '\0'), "refused: the engine reads no RAW pictures"},
        {"JPEG-XR", std::string("II\xBC\x01\x08\0\0\0", 8) + std::string(64, '\0'),
         "refused: the engine reads no JPEG-XR pictures"},
    };
    ASSERT_EQ(cases[0].bytes.size(), 45u);
    ASSERT_EQ(cases[1].bytes.size(), 18u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = fakes.gfx->LiveTextures();
        testing::WriteFile(temp / "damaged.pic", c.bytes);
        testing::WriteFile(temp / "Log.txt", "");
        EXPECT_EQ(core->Texture_Load("damaged.pic"), nullptr);
        EXPECT_TRUE(Logged(std::string("Info: Picture damaged.pic ") + c.line)) << LogText();
        EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create texture");
        // Given in memory too; no fallback decoder is tried.
        EXPECT_EQ(core->Texture_Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), nullptr);
        EXPECT_TRUE(Logged(std::string("Info: Picture <memory> ") + c.line)) << LogText();
        EXPECT_FALSE(Logged("FreeImage can't create bitmap"));
        EXPECT_EQ(fakes.gfx->LiveTextures(), before);
    }
    // The game goes on: the next picture loads.
    const std::string png = SavedBytes(Bitmap(kPicture, 32), FIF_PNG);
    const ostTexture texture = core->Texture_Load(png.data(), static_cast<uint32_t>(png.size()));
    ASSERT_NE(texture, nullptr) << LogText();
    EXPECT_EQ(Pixels(texture), kPicture.pixels);
    core->Texture_Free(texture);
}

// A bitmap of kPicture's texels, each written by `put` (line, column, 0xAARRGGBB); rows from the
// top.
template <typename Put>
FIBITMAP* PictureOf(FREE_IMAGE_TYPE type, int bpp, Put put) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, 3, 2, bpp);
    for (int y = 0; y < 2; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, 1 - y);
        for (int x = 0; x < 3; ++x) put(line, x, kPicture.pixels[y * 3 + x]);
    }
    return bitmap;
}

// kPicture as 16-bit samples, with an alpha of its own or without.
FIBITMAP* WordPicture(FREE_IMAGE_TYPE type) {
    return PictureOf(type, type == FIT_RGB16 ? 48 : 64, [type](BYTE* line, int x, uint32_t p) {
        const WORD r = (p >> 16 & 0xFF) * 257, g = (p >> 8 & 0xFF) * 257, b = (p & 0xFF) * 257;
        if (type == FIT_RGB16) reinterpret_cast<FIRGB16*>(line)[x] = FIRGB16{r, g, b};
        else reinterpret_cast<FIRGBA16*>(line)[x] = FIRGBA16{r, g, b, 0xFFFF};
    });
}

// The formats a game's pictures come in load upright in their colours through the checks, in each
// kind the image library writes and by hand; 16-bit samples become 8-bit colours, and JPEG
// metadata is left out of what the library reads.
TEST_F(CoreTexturesTest, EveryFormatOfTheGamesPicturesLoadsThroughTheChecks) {
    const Image wordsImage{2, 2, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}};
    const Image rgba16Image{2, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}};
    // A DDS of 32-bit colour, rows from the top.
    std::string dds = "DDS ";
    const auto put = [&dds](uint32_t v) {
        for (int i = 0; i < 4; ++i) dds += static_cast<char>(v >> (8 * i));
    };
    put(124), put(0x100F), put(2), put(3), put(12), put(0), put(1);
    for (int i = 0; i < 11; ++i) put(0);
    put(32), put(0x41), put(0), put(32), put(0xFF0000), put(0xFF00), put(0xFF), put(0xFF000000);
    put(0x1000), put(0), put(0), put(0), put(0);
    for (uint32_t texel : kTranslucent.pixels) put(texel);
    const std::string jpeg = SavedBytes(Bitmap(Image{8, 8, std::vector<uint32_t>(64, 0xFF808080)}, 24), FIF_JPEG,
                                        JPEG_QUALITYSUPERB);
    const std::string exif = std::string("\xFF\xE1\x00\x10" "Exif\0\0MM\0\x2a\xff\xff\xff\xff", 18) +
                             std::string("\xFF\xFE\x00\x04hi", 6);
    // Black and white, a bit a texel, by hand: the image library writes its own bitmaps' indices
    // as they are, which its reader takes as ink.
    const Image bits{3, 2, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}};
    const struct {
        const char* what;
        std::string bytes;
        const Image* expected;  // null: all 0xFF808080 within 2 levels
    } cases[] = {
        {"targa", SavedBytes(Bitmap(kTranslucent, 32), FIF_TARGA), &kTranslucent},
        {"run-length targa", SavedBytes(Bitmap(kTranslucent, 32), FIF_TARGA, TARGA_SAVE_RLE), &kTranslucent},
        {"8-bit bitmap", SavedBytes(Bitmap(wordsImage, 8), FIF_BMP), &wordsImage},
        {"DDS", dds, &kTranslucent},
        {"16-bit grey PNG", SavedBytes(Samples<uint16_t>(FIT_UINT16, {0, 0x4000, 0x8000, 0xFFFF}), FIF_PNG),
         &wordsImage},
        {"16-bit colour PNG",
         SavedBytes(Samples<FIRGBA16>(FIT_RGBA16, {{0xFFFF, 0, 0, 0xFFFF}, {0, 0xFFFF, 0, 0x8000}, {0, 0, 0xFFFF, 0},
                                                   {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}),
                    FIF_PNG),
         &rgba16Image},
        {"JPEG with Exif and a comment", jpeg.substr(0, 2) + exif + jpeg.substr(2), nullptr},
        {"ASCII PBM", "P1\n# ink is 1\n3 2\n1 0 1\n0 1 0\n", &bits},
        {"binary PBM", std::string("P4 3 2\n\xA0\x40", 9), &bits},
        {"ASCII PGM", SavedBytes(Bitmap(wordsImage, 8), FIF_PGM), &wordsImage},
        {"binary PGM", SavedBytes(Bitmap(wordsImage, 8), FIF_PGMRAW), &wordsImage},
        {"ASCII PPM", SavedBytes(Bitmap(kPicture, 24), FIF_PPM), &kPicture},
        {"binary PPM", SavedBytes(Bitmap(kPicture, 24), FIF_PPMRAW), &kPicture},
        {"16-bit ASCII PGM", SavedBytes(Samples<uint16_t>(FIT_UINT16, {0, 0x4000, 0x8000, 0xFFFF}), FIF_PGM),
         &wordsImage},
        {"16-bit binary PGM", SavedBytes(Samples<uint16_t>(FIT_UINT16, {0, 0x4000, 0x8000, 0xFFFF}), FIF_PGMRAW),
         &wordsImage},
        {"16-bit binary PPM", SavedBytes(WordPicture(FIT_RGB16), FIF_PPMRAW), &kPicture},
        {"PGM of comments, written by hand", "P2\n# by hand\n2 # wide\n2\n# greatest:\n255\n0 64\n128 255\n",
         &wordsImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ostTexture texture = core->Texture_Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        ASSERT_NE(texture, nullptr) << LogText();
        if (c.expected) {
            EXPECT_EQ(core->Texture_GetWidth(texture, true), c.expected->width);
            EXPECT_EQ(core->Texture_GetHeight(texture, true), c.expected->height);
            EXPECT_EQ(Pixels(texture), c.expected->pixels);
        } else {
            for (uint32_t texel : Pixels(texture)) EXPECT_NEAR(static_cast<int>(texel & 0xFF), 0x80, 2);
        }
        core->Texture_Free(texture);
    }
    EXPECT_FALSE(Logged("refused"));
}

// kPicture's first row in greys of its own, as an SGI line (dimension 1) whose unused sizes are 0,
// which the image library reads.
const Image kLine{3, 1, {0xFF000000, 0xFF808080, 0xFFFFFFFF}};
std::string SgiLine() {
    return BigEndian(474, 2) + std::string{0, 1} + BigEndian(1, 2) + BigEndian(3, 2) + BigEndian(0, 2) +
           BigEndian(0, 2) + BigEndian(0) + BigEndian(255) + std::string(492, '\0') + std::string("\x00\x80\xFF", 3);
}

// kPicture as a Radiance picture whose size line has the blanks the image library allows: two
// between its parts and one after.
std::string SpacedHdr(std::string bytes) {
    const std::string line = "\n-Y 2 +X 3\n";
    const size_t at = bytes.find(line);
    EXPECT_NE(at, std::string::npos);
    return bytes.replace(at, line.size(), "\n-Y  2  +X  3 \n");
}

// kPicture (red, green, blue over white, black, yellow) as an SGI image, a format the image
// library cannot write, made byte by byte from its definition.
std::string SgiPicture() {
    std::string s = BigEndian(474, 2) + std::string{0, 1} + BigEndian(3, 2) + BigEndian(3, 2) + BigEndian(2, 2) +
                    BigEndian(3, 2) + BigEndian(0) + BigEndian(255) + std::string(84, '\0') + BigEndian(0) +
                    std::string(404, '\0');
    for (int channel = 2; channel >= 0; --channel)  // red, green, blue planes; rows from the bottom
        for (int y = 1; y >= 0; --y)
            for (int x = 0; x < 3; ++x) s += static_cast<char>(kPicture.pixels[y * 3 + x] >> (8 * channel));
    return s;
}

// Each texel of an image as a square block of texels.
Image Blocks(const Image& image, int side) {
    Image blocks{image.width * side, image.height * side, {}};
    for (int y = 0; y < blocks.height; ++y)
        for (int x = 0; x < blocks.width; ++x) blocks.pixels.push_back(image.pixels[y / side * image.width + x / side]);
    return blocks;
}

// kPicture as floats: linear light that tone mapping brings to the display.
FIBITMAP* FloatPicture() {
    return PictureOf(FIT_RGBF, 96, [](BYTE* line, int x, uint32_t p) {
        reinterpret_cast<FIRGBF*>(line)[x] = FIRGBF{(p >> 16 & 0xFF) / 255.0f, (p >> 8 & 0xFF) / 255.0f, (p & 0xFF) / 255.0f};
    });
}

// kPicture in CMYK inks: the image library gives such a TIFF back as red, green and blue.
FIBITMAP* CmykPicture() {
    FIBITMAP* bitmap = PictureOf(FIT_BITMAP, 32, [](BYTE* line, int x, uint32_t p) {
        const BYTE inks[] = {static_cast<BYTE>(255 - (p >> 16 & 0xFF)), static_cast<BYTE>(255 - (p >> 8 & 0xFF)),
                             static_cast<BYTE>(255 - (p & 0xFF)), 0};
        std::copy(inks, inks + 4, line + 4 * x);
    });
    FreeImage_GetICCProfile(bitmap)->flags |= FIICC_COLOR_IS_CMYK;
    return bitmap;
}

// Every format beyond the checked ones that the image library reads and whose loader has been
// cleared: a small real file of each decodes to its size and colours, whatever its samples are
// (paletted, grey, 16-bit, floats of high dynamic range, CMYK inks). Lossy coding and tone
// mapping are allowed their distance from the exact colour.
TEST_F(CoreTexturesTest, EveryFormatWhoseLoaderIsClearedLoadsInItsColours) {
    const Image greys{2, 2, {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF}};
    // The WebP coder drops the colour of wholly transparent texels: these are all partly seen.
    const Image seeThrough{3, 2, {0xFFFF0000, 0x8000FF00, 0x400000FF, 0xFFFFFFFF, 0xFF000000, 0x40FFFF00}};
    // The JPEG 2000 coder needs 32 texels a side: kPicture's colours in blocks of 16.
    const Image blocks = Blocks(kPicture, 16), greyBlocks = Blocks(greys, 16);
    const struct {
        const char* what;
        std::string bytes;
        const Image& expected;
        int tolerance;  // of each channel
    } cases[] = {
        {"TIFF", SavedBytes(Bitmap(kPicture, 24), FIF_TIFF), kPicture, 0},
        {"paletted TIFF", SavedBytes(Bitmap(greys, 8), FIF_TIFF), greys, 0},
        {"16-bit TIFF with alpha", SavedBytes(WordPicture(FIT_RGBA16), FIF_TIFF), kPicture, 0},
        {"float TIFF", SavedBytes(FloatPicture(), FIF_TIFF), kPicture, 0x7F},
        {"CMYK TIFF", SavedBytes(CmykPicture(), FIF_TIFF), kPicture, 0},
        {"HDR", SavedBytes(FloatPicture(), FIF_HDR), kPicture, 0x7F},
        {"PFM", SavedBytes(FloatPicture(), FIF_PFM), kPicture, 0x7F},
        {"grey PFM", SavedBytes(Samples<float>(FIT_FLOAT, {0.0f, 0.0f, 1.0f, 1.0f}), FIF_PFM),
         Image{2, 2, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}}, 0},
        {"lossless WebP", SavedBytes(Bitmap(seeThrough, 32), FIF_WEBP, WEBP_LOSSLESS), seeThrough, 0},
        {"JPEG 2000 code stream", SavedBytes(Bitmap(blocks, 24), FIF_J2K, 1), blocks, 0},
        {"JPEG 2000", SavedBytes(Bitmap(blocks, 24), FIF_JP2, 1), blocks, 0},
        {"grey JPEG 2000", SavedBytes(Bitmap(greyBlocks, 8), FIF_JP2, 1), greyBlocks, 0},
        {"SGI", SgiPicture(), kPicture, 0},
        {"SGI line whose unused sizes are 0", SgiLine(), kLine, 0},
        {"HDR of a size line spaced twice", SpacedHdr(SavedBytes(FloatPicture(), FIF_HDR)), kPicture, 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::WriteFile(temp / "Log.txt", "");
        const ostTexture texture = core->Texture_Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        ASSERT_NE(texture, nullptr) << LogText();
        ASSERT_EQ(core->Texture_GetWidth(texture, true), c.expected.width);
        ASSERT_EQ(core->Texture_GetHeight(texture, true), c.expected.height);
        const std::vector<uint32_t> pixels = Pixels(texture);
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int shift : {0, 8, 16, 24}) {
                const int got = pixels[i] >> shift & 0xFF, expected = c.expected.pixels[i] >> shift & 0xFF;
                ASSERT_LE(std::abs(got - expected), c.tolerance)
                    << "texel " << i << ": " << std::hex << pixels[i] << ", expected " << c.expected.pixels[i];
            }
        EXPECT_FALSE(Logged("refused")) << LogText();
        core->Texture_Free(texture);
    }
}

// A JPEG 2000 picture of an ordinary texture's size, 4096 x 4096 with alpha, as the image library
// writes it (one tile; a lossless code stream and a lossy JP2 file), loads whole: what its decoder
// takes is within the picture's bound.
TEST_F(CoreTexturesTest, Jpeg2000PicturesOf4096By4096WithAlphaLoad) {
    constexpr int kSide = 4096;
    // Upright bands of opaque red, green and blue and of white half seen through.
    const uint32_t bands[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    const auto picture = [&bands] {
        FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, 32);
        for (int y = 0; y < kSide; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, y));
            for (int x = 0; x < kSide; ++x) line[x] = bands[x / (kSide / 4)];
        }
        return bitmap;
    };
    const struct {
        const char* what;
        FREE_IMAGE_FORMAT format;
        int flags;      // 1: lossless; 0: the library's lossy rate
        int tolerance;  // of each channel
    } cases[] = {{"lossless J2K", FIF_J2K, 1, 0}, {"lossy JP2", FIF_JP2, 0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::WriteFile(temp / "Log.txt", "");
        const std::string bytes = SavedBytes(picture(), c.format, c.flags);
        const ostTexture texture = core->Texture_Load(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(texture, nullptr) << LogText();
        EXPECT_EQ(core->Texture_GetWidth(texture, true), kSide);
        EXPECT_EQ(core->Texture_GetHeight(texture, true), kSide);
        const std::vector<uint32_t> pixels = Pixels(texture);
        for (int y : {100, kSide / 2, kSide - 100})
            for (int band = 0; band < 4; ++band) {
                const uint32_t got = pixels[static_cast<size_t>(y) * kSide + band * (kSide / 4) + kSide / 8];
                for (int shift : {0, 8, 16, 24})
                    EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(bands[band] >> shift & 0xFF),
                                c.tolerance)
                        << "row " << y << ", band " << band << ": " << std::hex << got;
            }
        EXPECT_FALSE(Logged("refused")) << LogText();
        core->Texture_Free(texture);
    }
}

// JPEG 2000 pictures made by another encoder, with precincts named for the highest resolution level
// and halved at each level below (a 256 x 256 picture with alpha in precincts of 32 was refused as
// taking 613 MiB where its decoder takes 10 MB), load in their colours.
TEST_F(CoreTexturesTest, Jpeg2000PicturesMadeWithPrecinctsLoad) {
    ASSERT_EQ(std::system("command -v opj_compress > /dev/null"), 0) << "tools/bootstrap installs opj_compress";
    const struct {
        int width, height;
        const char* precincts;
        const char* file;
    } cases[] = {{256, 256, "[32,32]", "a.jp2"}, {300, 200, "[32,32]", "b.jp2"}, {1024, 1024, "[128,128]", "c.j2k"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Every texel differs from its neighbours, in colour and in alpha.
        Image image{c.width, c.height, {}};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.pixels.push_back((0x80u + (x + y) % 0x80) << 24 | (x * 7 & 0xFFu) << 16 | (y * 5 & 0xFFu) << 8 |
                                       ((x ^ y) & 0xFFu));
        SaveImage(temp / "source.png", image, FIF_PNG, 32);
        const std::string command = "opj_compress -i '" + temp / "source.png" + "' -o '" + temp / c.file + "' -c " +
                                    c.precincts + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        testing::WriteFile(temp / "Log.txt", "");
        const ostTexture texture = core->Texture_Load(c.file);
        ASSERT_NE(texture, nullptr) << LogText();
        EXPECT_EQ(core->Texture_GetWidth(texture, true), c.width);
        EXPECT_EQ(core->Texture_GetHeight(texture, true), c.height);
        EXPECT_EQ(Pixels(texture), image.pixels);
        EXPECT_FALSE(Logged("refused")) << LogText();
        core->Texture_Free(texture);
    }
}

TEST_F(CoreTexturesTest, ImageSizeAndSurfaceSizeDifferOnADeviceThatEnlarges) {
    fakes.gfx->enlargeTexturesToPowerOfTwo = true;
    const ostTexture created = core->Texture_Create(100, 60);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(core->Texture_GetWidth(created, true), 100);
    EXPECT_EQ(core->Texture_GetHeight(created, true), 60);
    EXPECT_EQ(core->Texture_GetWidth(created), 128);
    EXPECT_EQ(core->Texture_GetHeight(created), 64);
    EXPECT_EQ(core->Texture_GetPixelCount(created, true), 6000);
    EXPECT_EQ(core->Texture_GetPixelCount(created), 8192);

    // A decoded image fills the top-left of its larger surface, rows a surface width apart.
    SaveImage(temp / "small.png", kPicture, FIF_PNG, 32);
    const ostTexture loaded = core->Texture_Load("small.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(core->Texture_GetWidth(loaded), 4);
    const std::vector<uint32_t> pixels = Pixels(loaded);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[4 + 2], 0xFFFFFF00u);

    // A render target's texture has no image size.
    const ostTarget target = core->Target_Create(100, 50, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(core->Texture_GetWidth(core->Target_GetTexture(target), true), 0);
    EXPECT_EQ(core->Texture_GetWidth(core->Target_GetTexture(target)), 128);
}

TEST_F(CoreTexturesTest, LocksCheckTheirRectangleAndSeeOneSurface) {
    const ostTexture texture = core->Texture_Create(16, 8);
    uint32_t* whole = core->Texture_Lock(texture, false);
    ASSERT_NE(whole, nullptr);
    whole[3 * 16 + 5] = 0xFF123456;  // rows are exactly 4 x 16 bytes apart
    EXPECT_EQ(core->Texture_Lock(texture, true), nullptr);  // already locked
    core->Texture_Unlock(texture);

    const uint32_t* part = core->Texture_Lock(texture, true, 5, 3, 2, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part[0], 0xFF123456u);
    core->Texture_Unlock(texture);

    struct Rectangle {
        int left, top, width, height;
    };
    // The last rows reach past the range of an int: refused without forming the far corner.
    for (Rectangle r : {Rectangle{15, 0, 2, 1}, {0, 7, 1, 2}, {-1, 0, 2, 2}, {16, 8, 1, 1}, {5, 3, INT_MAX, 1},
                        {INT_MAX, 0, 1, 1}, {0, 1, 1, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}}) {
        EXPECT_EQ(core->Texture_Lock(texture, true, r.left, r.top, r.width, r.height), nullptr) << r.left << "," << r.top;
        EXPECT_STREQ(core->System_GetErrorMessage(), "Can't lock texture");
    }
    EXPECT_EQ(core->Texture_Lock(nullptr), nullptr);

    // Render targets cannot be locked: one of a 32-bit format says so, one of another format
    // answers null without a word.
    const ostTarget target = core->Target_Create(8, 8, false);
    EXPECT_EQ(core->Texture_Lock(core->Target_GetTexture(target)), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't lock texture");
}

TEST_F(CoreTexturesTest, ATargetOfASixteenBitDesktopCannotBeLockedAndSaysNothing) {
    core->System_Shutdown();
    fakes.gfx->desktopFormat = PixelFormat::R5G6B5;
    ASSERT_TRUE(core->System_Initiate());
    EXPECT_EQ(core->System_GetStateInt(OST_SCREENBPP), 16);
    const ostTarget target = core->Target_Create(8, 8, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(core->DeviceTexture(core->Target_GetTexture(target))->Format(), PixelFormat::R5G6B5);
    const size_t before = LogText().size();
    EXPECT_EQ(core->Texture_Lock(core->Target_GetTexture(target)), nullptr);
    EXPECT_EQ(LogText().size(), before);
}

TEST_F(CoreTexturesTest, FreeingIsSafeTwiceAndNeverLeavesTheDeviceAFreedTexture) {
    const ostTexture first = core->Texture_Create(8, 8);
    platform::IGfxTexture* const firstOnDevice = core->DeviceTexture(first);
    ASSERT_TRUE(core->Gfx_BeginScene());
    fakes.gfx->ForgetCalls();
    ostMaskedQuad quad = MakeQuad(0, 0, 1, 1, first);
    core->Gfx_RenderQuad(&quad);
    core->Texture_Free(first);  // its pending quads are drawn first
    ASSERT_EQ(fakes.gfx->draws.size(), 1u);
    EXPECT_EQ(fakes.gfx->draws[0].state.textures[0], firstOnDevice);
    EXPECT_EQ(fakes.gfx->CurrentState().textures[0], nullptr);
    core->Texture_Free(first);
    EXPECT_EQ(fakes.gfx->LiveTextures(), 0);

    // A texture made now (perhaps at the freed one's address) is bound for its own quads.
    const ostTexture second = core->Texture_Create(8, 8);
    quad.tex = second;
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(fakes.gfx->draws.size(), 2u);
    EXPECT_EQ(fakes.gfx->draws[1].state.textures[0], core->DeviceTexture(second));

    // A target's texture belongs to its target.
    const ostTarget target = core->Target_Create(8, 8, false);
    core->Texture_Free(core->Target_GetTexture(target));
    EXPECT_NE(core->Target_GetTexture(target), nullptr);
    EXPECT_EQ(fakes.gfx->LiveTextures(), 2);
    core->Target_Free(target);
    core->Target_Free(target);  // stale now: refused
    EXPECT_EQ(fakes.gfx->LiveTextures(), 1);
}

TEST_F(CoreTexturesTest, TargetsAndTheirFailures) {
    const int poolBefore = fakes.gfx->LiveDefaultPoolResources();
    fakes.gfx->failRenderTarget = true;
    EXPECT_EQ(core->Target_Create(64, 64, true), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create render target texture");
    fakes.gfx->failRenderTarget = false;
    fakes.gfx->failDepthSurface = true;
    EXPECT_EQ(core->Target_Create(64, 64, true), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create render target depth buffer");
    EXPECT_EQ(fakes.gfx->LiveDefaultPoolResources(), poolBefore);  // the texture went back
    fakes.gfx->failDepthSurface = false;
    EXPECT_EQ(core->Target_GetTexture(nullptr), nullptr);

    // Drawing into a target: its pixels, no depth test without a depth surface, no present.
    const ostTarget target = core->Target_Create(64, 32, false);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(core->Gfx_BeginScene(target));
    fakes.gfx->ForgetCalls();
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_Clear(0xFFFF0000);
    const int presents = fakes.gfx->presents;
    core->Gfx_EndScene();
    EXPECT_EQ(fakes.gfx->presents, presents);
    ASSERT_EQ(fakes.gfx->draws.size(), 1u);
    const auto& state = fakes.gfx->draws[0].state;
    EXPECT_EQ(state.renderTarget, core->DeviceTexture(core->Target_GetTexture(target)));
    EXPECT_EQ(state.Get(RenderState::ZEnable), 0u);
    EXPECT_EQ(state.viewport.width, 64);
    const Matrix m = MatrixMultiply(state.Transform(TransformType::View), state.Transform(TransformType::Projection));
    const float ndcX = 10 * m.m[0][0] + 5 * m.m[1][0] + m.m[3][0];
    const float ndcY = 10 * m.m[0][1] + 5 * m.m[1][1] + m.m[3][1];
    EXPECT_NEAR((ndcX + 1) * 64 / 2, 9.5f, 1e-4f);
    EXPECT_NEAR((1 - ndcY) * 32 / 2, 4.5f, 1e-4f);
    ASSERT_FALSE(fakes.gfx->clearCalls.empty());
    EXPECT_EQ(fakes.gfx->clearCalls.back().flags, kClearTarget);  // no depth surface to clear

    // Freeing the target drawn into last returns the device to the back buffer.
    core->Target_Free(target);
    EXPECT_EQ(fakes.gfx->CurrentState().renderTarget, nullptr);
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
}

TEST_F(CoreTexturesTest, TargetsAndEmptyTexturesHaveTheBoundsOfPicturesAndABudgetTogether) {
    fakes.gfx->adapter.maxTextureWidth = fakes.gfx->adapter.maxTextureHeight = 16384;
    const int before = fakes.gfx->LiveTextures();
    struct Case {
        int width, height;
        const char* size;
    };
    // Beyond the texels one texture may have, beyond the device's side, and no size at all.
    for (const Case& c : {Case{16384, 16384, "16384 x 16384"}, Case{8193, 8192, "8193 x 8192"},
                          Case{20000, 1, "20000 x 1"}, Case{0, 64, "0 x 64"}, Case{-4, -4, "-4 x -4"}}) {
        testing::WriteFile(temp / "Log.txt", "");
        EXPECT_EQ(core->Target_Create(c.width, c.height, true), nullptr) << c.size;
        EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create render target texture");
        EXPECT_TRUE(Logged(std::string("Render target of ") + c.size + " texels refused: more than a texture can hold"))
            << LogText();
        EXPECT_EQ(core->Texture_Create(c.width, c.height), nullptr) << c.size;
        EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create texture");
        EXPECT_TRUE(Logged(std::string("Texture of ") + c.size + " texels refused: more than a texture can hold"))
            << LogText();
    }
    EXPECT_EQ(fakes.gfx->LiveTextures(), before);

    // Four of the largest fill the budget that targets and empty textures share.
    std::vector<ostTarget> targets;
    for (int i = 0; i < 3; ++i) targets.push_back(core->Target_Create(8192, 8192, false));
    const ostTexture created = core->Texture_Create(8192, 8192);
    for (ostTarget target : targets) ASSERT_NE(target, nullptr);
    ASSERT_NE(created, nullptr);
    testing::WriteFile(temp / "Log.txt", "");
    EXPECT_EQ(core->Target_Create(16, 16, false), nullptr);
    EXPECT_TRUE(Logged("Render target of 16 x 16 texels refused: render targets and empty textures would hold more "
                       "than 1024 MiB"))
        << LogText();
    EXPECT_EQ(core->Texture_Create(16, 16), nullptr);
    EXPECT_TRUE(Logged("Texture of 16 x 16 texels refused: render targets and empty textures would hold more than "
                       "1024 MiB"))
        << LogText();
    // Pictures are not of this budget; what is freed gives its share back.
    ASSERT_TRUE(testing::WriteSolidPicture(temp / "small.png", 4, 4, 0xFF00FF00));
    const ostTexture picture = core->Texture_Load("small.png");
    EXPECT_NE(picture, nullptr);
    core->Texture_Free(picture);
    core->Texture_Free(created);
    const ostTarget again = core->Target_Create(8192, 8192, false);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(core->Target_Create(16, 16, false), nullptr);
    core->Target_Free(targets[0]);
    const ostTarget small = core->Target_Create(16, 16, true);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(core->Texture_GetWidth(core->Target_GetTexture(small)), 16);

    // A device reset makes the targets' surfaces again and counts nothing twice.
    fakes.gfx->cooperativeLevel = DeviceState::NeedsReset;
    ASSERT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
    EXPECT_EQ(fakes.gfx->resets.size(), 1u);
    EXPECT_EQ(core->Texture_GetWidth(core->Target_GetTexture(again)), 8192);
    EXPECT_EQ(core->Texture_Create(8192, 8192), nullptr);
    core->Target_Free(targets[1]);
    EXPECT_NE(core->Texture_Create(8192, 8192 - 1), nullptr);
}

TEST_F(CoreTexturesTest, TheRecordingDeviceMakesNothingBeyondItsLargestTexture) {
    fakes.gfx->adapter.maxTextureWidth = fakes.gfx->adapter.maxTextureHeight = 64;
    IGfxDevice& device = *fakes.gfx;
    EXPECT_EQ(device.CreateTexture(65, 8, 1, TextureUsage::None, PixelFormat::A8R8G8B8, ResourcePool::Managed), nullptr);
    EXPECT_EQ(device.CreateDepthStencilSurface(8, 65, PixelFormat::D16), nullptr);
    IGfxTexture* fits = device.CreateTexture(64, 64, 1, TextureUsage::None, PixelFormat::A8R8G8B8, ResourcePool::Managed);
    ASSERT_NE(fits, nullptr);
    fits->Release();
    // The engine's own check comes first and says so.
    testing::WriteFile(temp / "Log.txt", "");
    EXPECT_EQ(core->Target_Create(65, 8, false), nullptr);
    EXPECT_TRUE(Logged("Render target of 65 x 8 texels refused: more than a texture can hold")) << LogText();
}

TEST_F(CoreTexturesTest, ShadersCompileFromFilesAndChangeOnlyWhenDifferent) {
    testing::WriteFile(temp / "glow.glsl", "vec4 ps_main() { return vec4(1.0); }\n");
    testing::WriteFile(temp / "broken.glsl", "void main() {}\n");
    const ostShader shader = core->Shader_Create((temp / "glow.glsl").c_str());
    ASSERT_NE(shader, nullptr);
    platform::IGfxPixelShader* const onDevice = core->DeviceShader(shader);
    EXPECT_EQ(core->Shader_Create((temp / "broken.glsl").c_str()), nullptr);
    EXPECT_STREQ(core->System_GetErrorMessage(), "Can't create shader");

    ASSERT_TRUE(core->Gfx_BeginScene());
    fakes.gfx->ForgetCalls();
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_SetShader(nullptr);  // the current one: the batch goes on
    core->Gfx_RenderQuad(&quad);
    core->Gfx_SetShader(shader);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_SetShader(shader);
    core->Gfx_RenderQuad(&quad);
    core->Shader_Free(shader);
    core->Gfx_EndScene();
    ASSERT_EQ(fakes.gfx->draws.size(), 2u);
    EXPECT_EQ(fakes.gfx->draws[0].primitiveCount, 4);
    EXPECT_EQ(fakes.gfx->draws[0].state.shader, nullptr);
    EXPECT_EQ(fakes.gfx->draws[1].primitiveCount, 4);
    EXPECT_EQ(fakes.gfx->draws[1].state.shader, onDevice);
    EXPECT_EQ(fakes.gfx->CurrentState().shader, nullptr);
}

}  // namespace
}  // namespace OstrinEngine
