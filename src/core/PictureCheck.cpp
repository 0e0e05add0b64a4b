// Decision: pictures from outside are bounded before they are decoded, so a small file can neither
// crash a decoder nor take gigabytes. BMP, JPEG, PNG, TGA and DDS reach the image library once
// their headers have been held against the format's rules and the file's size; a JPEG's metadata
// segments are left out of what the library reads (it parses them with code of its own). Any other
// format waits until its loader has survived a fuzz run of its own (LoaderCleared in
// OstTextures.cpp) and is refused with a log line until then. Floating-point samples are tone
// mapped, 16-bit ones scaled by their range, other numbers spread over their own range as grey.
#include "core/PictureCheck.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OstrinEngine {
namespace {

// Bounds-checked reads of a file held in memory; every offset is checked before use.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint8_t U8(size_t at) const { return data_[at]; }
    uint32_t Le16(size_t at) const { return data_[at] | data_[at + 1] << 8; }
    uint32_t Le32(size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
    uint32_t Be16(size_t at) const { return data_[at] << 8 | data_[at + 1]; }
    uint32_t Be32(size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
    bool Equals(size_t at, const char* text, size_t count) const {
        return Has(at, count) && std::memcmp(data_ + at, text, count) == 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

PictureCheck Fault(std::string why, int64_t width = 0, int64_t height = 0) {
    PictureCheck check;
    check.width = width;
    check.height = height;
    check.fault = std::move(why);
    return check;
}

PictureCheck Sized(int64_t width, int64_t height) {
    PictureCheck check;
    check.width = width;
    check.height = height;
    return check;
}

bool SidesInRange(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

const char* const kShortPixels = "its pixels run past the end of the file";

// --- BMP --------------------------------------------------------------------------------------

// Walks a run-length coded bitmap: every run and every move stays inside the picture and every
// command inside the file.
std::string CheckBmpRuns(const Bytes& bytes, size_t at, int64_t width, int64_t rows, bool fourBits) {
    int64_t x = 0, y = 0;
    while (bytes.Has(at, 1)) {
        if (!bytes.Has(at, 2)) return "its run-length data stops inside a command";
        const uint32_t first = bytes.U8(at), second = bytes.U8(at + 1);
        at += 2;
        if (first > 0) {
            if (y >= rows || x + first > width) return "a run leaves the picture";
            x += first;
        } else if (second == 0) {
            x = 0;
            if (++y > rows) return "a line ends below the picture";
        } else if (second == 1) {
            return {};
        } else if (second == 2) {
            if (!bytes.Has(at, 2)) return "its run-length data stops inside a command";
            x += bytes.U8(at);
            y += bytes.U8(at + 1);
            at += 2;
            if (x > width || y > rows) return "a move leaves the picture";
        } else {
            const uint64_t count = second;
            const uint64_t length = fourBits ? (count + 1) / 2 : count;
            if (y >= rows || x + static_cast<int64_t>(count) > width) return "a run leaves the picture";
            if (!bytes.Has(at, length + (length & 1))) return "its run-length data stops inside a command";
            at += length + (length & 1);
            x += static_cast<int64_t>(count);
        }
    }
    return {};
}

PictureCheck CheckBmp(const Bytes& bytes) {
    if (!bytes.Has(0, 18)) return Fault("the file is shorter than its headers");
    const uint32_t headerSize = bytes.Le32(14);
    // Core (OS/2 1.x), OS/2 2.x, and the Windows headers of every version.
    static const uint32_t kHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), headerSize) == std::end(kHeaderSizes))
        return Fault("its header size " + std::to_string(headerSize) + " is none of the bitmap headers");
    if (!bytes.Has(14, headerSize)) return Fault("the file is shorter than its headers");

    const bool core = headerSize == 12;
    int64_t width, height;
    uint32_t planes, depth, compression = 0, colours = 0;
    if (core) {
        width = bytes.Le16(18);
        height = bytes.Le16(20);
        planes = bytes.Le16(22);
        depth = bytes.Le16(24);
    } else {
        width = static_cast<int32_t>(bytes.Le32(18));
        height = static_cast<int32_t>(bytes.Le32(22));
        planes = bytes.Le16(26);
        depth = bytes.Le16(28);
        compression = bytes.Le32(30);
        colours = bytes.Le32(46);
    }
    const int64_t rows = height < 0 ? -height : height;
    if (!SidesInRange(width, rows))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    if (planes != 1) return Fault("it has " + std::to_string(planes) + " planes");
    const bool depthKnown = core
                                ? (depth == 1 || depth == 4 || depth == 8 || depth == 24)
                                : (depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32);
    if (!depthKnown) return Fault("its depth of " + std::to_string(depth) + " bits is not a bitmap's");
    const bool runs8 = compression == 1, runs4 = compression == 2, masks = compression == 3;
    if (compression > 3 || (runs8 && depth != 8) || (runs4 && depth != 4) ||
        (masks && ((depth != 16 && depth != 32) || headerSize == 64)))
        return Fault("compression " + std::to_string(compression) + " does not go with " + std::to_string(depth) +
                     " bits");
    if ((runs8 || runs4) && height < 0) return Fault("a run-length picture is stored top row first");

    const uint64_t maskBytes = masks && headerSize == 40 ? 12 : 0;
    if (depth <= 8 && colours > (1u << depth))
        return Fault(std::to_string(colours) + " palette colours for " + std::to_string(depth) + " bits");
    const uint64_t entries = depth <= 8 && colours == 0 ? (1u << depth) : colours;
    const uint64_t paletteAt = 14 + uint64_t{headerSize} + maskBytes;
    const uint64_t paletteBytes = entries * (core ? 3 : 4);
    if (!bytes.Has(paletteAt, paletteBytes)) return Fault("its palette runs past the end of the file", width, rows);
    const uint64_t pixelsAt = std::max<uint64_t>(bytes.Le32(10), paletteAt + paletteBytes);
    if (!bytes.Has(pixelsAt, 1)) return Fault(kShortPixels, width, rows);

    if (runs8 || runs4) {
        std::string fault = CheckBmpRuns(bytes, static_cast<size_t>(pixelsAt), width, rows, runs4);
        return fault.empty() ? Sized(width, rows) : Fault(std::move(fault), width, rows);
    }
    // Every row is padded to 4 bytes; the last one's padding may be missing.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * depth + 31) / 32 * 4;
    const uint64_t lastRow = (static_cast<uint64_t>(width) * depth + 7) / 8;
    if (!bytes.Has(pixelsAt, rowBytes * static_cast<uint64_t>(rows - 1) + lastRow))
        return Fault(kShortPixels, width, rows);
    return Sized(width, rows);
}

// --- TGA --------------------------------------------------------------------------------------

PictureCheck CheckTarga(const Bytes& bytes) {
    if (!bytes.Has(0, 18)) return Fault("the file is shorter than its header");
    const uint32_t idLength = bytes.U8(0), mapType = bytes.U8(1), type = bytes.U8(2);
    const uint32_t mapFirst = bytes.Le16(3), mapLength = bytes.Le16(5), mapBits = bytes.U8(7);
    const int64_t width = bytes.Le16(12), height = bytes.Le16(14);
    const uint32_t depth = bytes.U8(16), descriptor = bytes.U8(17);

    const bool mapped = type == 1 || type == 9, colour = type == 2 || type == 10, grey = type == 3 || type == 11;
    const bool runs = type >= 9;
    if (!mapped && !colour && !grey) return Fault("its image type " + std::to_string(type) + " is not read");
    if (mapType > 1) return Fault("its colour map type " + std::to_string(mapType) + " is not read");
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    if (mapped && (mapType != 1 || depth != 8 || mapLength == 0 || mapFirst + mapLength > 256))
        return Fault("its colour map does not fit 8-bit indices");
    if (colour && depth != 16 && depth != 24 && depth != 32)
        return Fault("its depth of " + std::to_string(depth) + " bits is not a colour picture's");
    if (grey && (depth != 8 || mapType != 0))
        return Fault("its depth of " + std::to_string(depth) + " bits is not a grey picture's");
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return Fault("its colour map entries of " + std::to_string(mapBits) + " bits are not read");
    if (descriptor & 0xC0) return Fault("its rows are interleaved");

    const uint64_t mapBytes = mapType == 1 ? uint64_t{mapLength} * ((mapBits + 7) / 8) : 0;
    if (!bytes.Has(18, idLength + mapBytes))
        return Fault("its identification or colour map runs past the end of the file", width, height);
    uint64_t at = 18 + idLength + mapBytes;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t pixelBytes = (depth + 7) / 8;
    if (!runs) {
        if (!bytes.Has(at, pixels * pixelBytes)) return Fault(kShortPixels, width, height);
        return Sized(width, height);
    }
    // Packets: a header byte, then one pixel repeated or that many pixels given.
    for (uint64_t done = 0; done < pixels;) {
        if (!bytes.Has(at, 1)) return Fault(kShortPixels, width, height);
        const uint32_t header = bytes.U8(static_cast<size_t>(at++));
        const uint64_t count = (header & 0x7F) + 1;
        if (done + count > pixels) return Fault("a run goes past the last pixel", width, height);
        const uint64_t length = header & 0x80 ? pixelBytes : count * pixelBytes;
        if (!bytes.Has(at, length)) return Fault(kShortPixels, width, height);
        at += length;
        done += count;
    }
    return Sized(width, height);
}

// --- PNG --------------------------------------------------------------------------------------

bool PngDepthFits(uint32_t colourType, uint32_t depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

PictureCheck CheckPng(const Bytes& bytes) {
    if (!bytes.Equals(0, "\x89PNG\r\n\x1a\n", 8)) return Fault("it lacks the PNG signature");
    if (!bytes.Has(8, 8 + 13) || bytes.Be32(8) != 13 || !bytes.Equals(12, "IHDR", 4))
        return Fault("it does not start with its image header");
    const int64_t width = bytes.Be32(16), height = bytes.Be32(20);
    const uint32_t depth = bytes.U8(24), colourType = bytes.U8(25);
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) +
                     " is beyond what the decoder reads");
    if (!PngDepthFits(colourType, depth))
        return Fault("colour type " + std::to_string(colourType) + " does not go with " + std::to_string(depth) +
                     " bits");
    if (bytes.U8(26) != 0 || bytes.U8(27) != 0 || bytes.U8(28) > 1)
        return Fault("its compression, filter or interlace method is unknown");

    bool palette = false, data = false;
    for (uint64_t at = 8; bytes.Has(at, 1);) {
        if (!bytes.Has(at, 12)) return Fault("a chunk runs past the end of the file", width, height);
        const uint64_t length = bytes.Be32(static_cast<size_t>(at));
        if (length > 0x7FFFFFFF || !bytes.Has(at + 12, length))
            return Fault("a chunk runs past the end of the file", width, height);
        const size_t type = static_cast<size_t>(at + 4);
        for (size_t i = 0; i < 4; ++i) {
            const uint32_t letter = bytes.U8(type + i) | 0x20;
            if (letter < 'a' || letter > 'z') return Fault("a chunk has no name", width, height);
        }
        if (bytes.Equals(type, "IEND", 4)) break;
        if (bytes.Equals(type, "PLTE", 4)) palette = true;
        if (bytes.Equals(type, "IDAT", 4)) {
            if (colourType == 3 && !palette) return Fault("its pixels come before its palette", width, height);
            data = true;
        }
        at += 12 + length;
    }
    if (!data) return Fault("it has no pixels", width, height);
    return Sized(width, height);
}

// --- JPEG -------------------------------------------------------------------------------------

PictureCheck CheckJpeg(const Bytes& bytes) {
    if (!bytes.Has(0, 4) || bytes.U8(0) != 0xFF || bytes.U8(1) != 0xD8) return Fault("it lacks the JPEG start marker");
    PictureCheck check;
    bool frame = false;
    for (size_t at = 2;;) {
        if (!bytes.Has(at, 2)) return Fault("its segments end before its picture data", check.width, check.height);
        if (bytes.U8(at) != 0xFF) return Fault("bytes between its segments are no marker", check.width, check.height);
        const size_t start = at;
        while (bytes.Has(at, 1) && bytes.U8(at) == 0xFF) ++at;
        if (!bytes.Has(at, 1)) return Fault("its segments end before its picture data", check.width, check.height);
        const uint32_t marker = bytes.U8(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9)
            return Fault("marker " + std::to_string(marker) + " comes before its picture data", check.width,
                         check.height);
        if (!bytes.Has(at, 2) || bytes.Be16(at) < 2 || !bytes.Has(at, bytes.Be16(at)))
            return Fault("a segment runs past the end of the file", check.width, check.height);
        const size_t length = bytes.Be16(at);
        const size_t body = at + 2;
        const size_t next = at + length;

        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Baseline, extended, progressive, and their arithmetic forms; not lossless or
            // hierarchical ones, which the decoder does not read.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 && marker != 0xCA)
                return Fault("its frame kind " + std::to_string(marker) + " is not read");
            if (frame) return Fault("it has two frames", check.width, check.height);
            if (length < 8) return Fault("its frame header is cut short");
            const uint32_t precision = bytes.U8(body), components = bytes.U8(body + 5);
            const int64_t height = bytes.Be16(body + 1), width = bytes.Be16(body + 3);
            if (precision != 8) return Fault("its samples have " + std::to_string(precision) + " bits");
            if (!SidesInRange(width, height))
                return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) +
                             " is not given in its frame");
            if ((components != 1 && components != 3 && components != 4) || length != 8 + 3 * components)
                return Fault("its frame has " + std::to_string(components) + " components");
            for (uint32_t i = 0; i < components; ++i) {
                const uint32_t sampling = bytes.U8(body + 6 + 3 * i + 1), table = bytes.U8(body + 6 + 3 * i + 2);
                const uint32_t across = sampling >> 4, down = sampling & 15;
                if (across < 1 || across > 4 || down < 1 || down > 4 || table > 3)
                    return Fault("a component's sampling or table is out of range");
            }
            frame = true;
            check.width = width;
            check.height = height;
        } else if (marker == 0xDA) {
            if (!frame) return Fault("its picture data comes before its frame");
            return check;
        } else if ((marker >= 0xE1 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE) {
            // Exif, XMP, ICC, IPTC and comments; the JFIF and Adobe segments stay for the decoder.
            check.metadata.emplace_back(start, next);
        }
        at = next;
    }
}

// --- DDS --------------------------------------------------------------------------------------

PictureCheck CheckDds(const Bytes& bytes) {
    constexpr size_t kHeader = 4 + 124;
    if (!bytes.Equals(0, "DDS ", 4) || !bytes.Has(0, kHeader)) return Fault("the file is shorter than its header");
    if (bytes.Le32(4) != 124 || bytes.Le32(76) != 32) return Fault("its header sizes are wrong");
    const int64_t height = bytes.Le32(12), width = bytes.Le32(16);
    const uint32_t flags = bytes.Le32(80), bits = bytes.Le32(88);
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    uint64_t pixelBytes;
    if (flags & 0x4) {
        const bool dxt1 = bytes.Equals(84, "DXT1", 4);
        if (!dxt1 && !bytes.Equals(84, "DXT3", 4) && !bytes.Equals(84, "DXT5", 4))
            return Fault("its compression is none of DXT1, DXT3 and DXT5");
        // The decoder reads whole 4 x 4 blocks only.
        if (width < 4 || height < 4) return Fault("it is smaller than one block");
        pixelBytes = (w + 3) / 4 * ((h + 3) / 4) * (dxt1 ? 8 : 16);
    } else if (flags & 0x40) {
        if (bits != 16 && bits != 24 && bits != 32)
            return Fault("its depth of " + std::to_string(bits) + " bits is not read");
        pixelBytes = w * h * (bits / 8);
    } else {
        return Fault("it holds neither compressed blocks nor colours");
    }
    if (!bytes.Has(kHeader, pixelBytes)) return Fault(kShortPixels, width, height);
    return Sized(width, height);
}

uint8_t UnitToByte(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

}  // namespace

PictureCheck CheckPicture(PictureFormat format, const uint8_t* data, size_t size) {
    const Bytes bytes(data, data ? size : 0);
    switch (format) {
        case PictureFormat::Bmp: return CheckBmp(bytes);
        case PictureFormat::Jpeg: return CheckJpeg(bytes);
        case PictureFormat::Png: return CheckPng(bytes);
        case PictureFormat::Targa: return CheckTarga(bytes);
        case PictureFormat::Dds: return CheckDds(bytes);
    }
    return Fault("its format is not read");
}

std::vector<uint8_t> WithoutMetadata(const PictureCheck& check, const uint8_t* data, size_t size) {
    std::vector<uint8_t> kept;
    kept.reserve(size);
    size_t from = 0;
    for (const auto& [first, last] : check.metadata) {
        kept.insert(kept.end(), data + from, data + first);
        from = last;
    }
    kept.insert(kept.end(), data + from, data + size);
    return kept;
}

namespace {

// Integers of 16 bits become floats of 0..1 by their range (grey spread over red, green and
// blue, opaque where there is no alpha), then bytes.
FIBITMAP* ColourByRange(FIBITMAP* bitmap) {
    FIBITMAP* floats = FreeImage_ConvertToRGBAF(bitmap);
    if (!floats) return nullptr;
    const unsigned width = FreeImage_GetWidth(floats), height = FreeImage_GetHeight(floats);
    FIBITMAP* colour = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32);
    for (unsigned y = 0; colour && y < height; ++y) {
        const auto* in = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(floats, static_cast<int>(y)));
        BYTE* out = FreeImage_GetScanLine(colour, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            out[4 * x + FI_RGBA_RED] = UnitToByte(in[x].red);
            out[4 * x + FI_RGBA_GREEN] = UnitToByte(in[x].green);
            out[4 * x + FI_RGBA_BLUE] = UnitToByte(in[x].blue);
            out[4 * x + FI_RGBA_ALPHA] = UnitToByte(in[x].alpha);
        }
    }
    FreeImage_Unload(floats);
    return colour;
}

// Float samples are linear light that may pass 1 (high dynamic range): their colour is tone
// mapped to the display's range with its gamma, so highlights keep their detail rather than
// clip; alpha stays a fraction of 0..1.
FIBITMAP* ColourToneMapped(FIBITMAP* bitmap) {
    FIBITMAP* mapped = FreeImage_ToneMapping(bitmap, FITMO_DRAGO03, 0, 0);
    if (!mapped) return nullptr;
    FIBITMAP* colour = FreeImage_ConvertTo32Bits(mapped);
    FreeImage_Unload(mapped);
    if (!colour || FreeImage_GetImageType(bitmap) != FIT_RGBAF) return colour;
    const unsigned width = FreeImage_GetWidth(colour), height = FreeImage_GetHeight(colour);
    for (unsigned y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        BYTE* out = FreeImage_GetScanLine(colour, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) out[4 * x + FI_RGBA_ALPHA] = UnitToByte(in[x].alpha);
    }
    return colour;
}

}  // namespace

FIBITMAP* ConvertToColour(FIBITMAP* bitmap) {
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16: return ColourByRange(bitmap);
    case FIT_FLOAT:
    case FIT_RGBF:
    case FIT_RGBAF: return ColourToneMapped(bitmap);
    default: {
        // Other numbers (signed or 32-bit integers, doubles, complex magnitudes) are a grey
        // spread over the picture's own least to greatest value.
        FIBITMAP* grey = FreeImage_ConvertToStandardType(bitmap, TRUE);
        if (!grey) return nullptr;
        FIBITMAP* colour = FreeImage_ConvertTo32Bits(grey);
        FreeImage_Unload(grey);
        return colour;
    }
    }
}

}  // namespace OstrinEngine
