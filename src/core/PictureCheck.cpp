// Decision: pictures from outside are bounded before they are decoded, so a small file can neither
// crash a decoder nor take gigabytes. BMP, JPEG, PNG, TGA, DDS, SGI, HDR, TIFF, PNM and JPEG 2000
// reach the image library once their headers have been held against the format's rules and the
// file's size (JPEG 2000 against an estimate of what its decoder allocates); a JPEG's metadata
// segments are left out of what the library reads (it parses them with code of its own). Any
// other format waits until its loader has survived a fuzz run of its own (ReadingOf) and is
// refused with a log line until then; one that has, but whose size the library's header read
// cannot give, is refused too. Floating-point samples are tone mapped, 16-bit ones scaled by their
// range, other numbers spread over their own range as grey.
#include "core/PictureCheck.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace OstrinEngine {
namespace {

// Bounds-checked reads of a file held in memory; every offset is checked before use. A count of
// items read from the file meets the bytes left by division (HasItems), never by a product that
// could wrap to a small number and pass.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    bool HasItems(uint64_t offset, uint64_t count, uint64_t itemBytes) const {
        return offset <= size_ && (itemBytes == 0 || count <= (size_ - offset) / itemBytes);
    }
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
    const uint64_t paletteBytes = entries * (core ? 3 : 4);  // entries < 2^32
    if (!bytes.HasItems(paletteAt, entries, core ? 3 : 4))
        return Fault("its palette runs past the end of the file", width, rows);
    const uint64_t pixelsAt = std::max<uint64_t>(bytes.Le32(10), paletteAt + paletteBytes);
    if (!bytes.Has(pixelsAt, 1)) return Fault(kShortPixels, width, rows);

    if (runs8 || runs4) {
        std::string fault = CheckBmpRuns(bytes, static_cast<size_t>(pixelsAt), width, rows, runs4);
        return fault.empty() ? Sized(width, rows) : Fault(std::move(fault), width, rows);
    }
    // Every row is padded to 4 bytes; the last one's padding may be missing.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * depth + 31) / 32 * 4;
    const uint64_t lastRow = (static_cast<uint64_t>(width) * depth + 7) / 8;
    if (!bytes.Has(pixelsAt, lastRow) || !bytes.HasItems(pixelsAt + lastRow, static_cast<uint64_t>(rows - 1), rowBytes))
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
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);  // sides of 16 bits
    const uint64_t pixelBytes = (depth + 7) / 8;
    if (!runs) {
        if (!bytes.HasItems(at, pixels, pixelBytes)) return Fault(kShortPixels, width, height);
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
    uint64_t items, itemBytes;  // blocks or pixels; the sides are at most a million
    if (flags & 0x4) {
        const bool dxt1 = bytes.Equals(84, "DXT1", 4);
        if (!dxt1 && !bytes.Equals(84, "DXT3", 4) && !bytes.Equals(84, "DXT5", 4))
            return Fault("its compression is none of DXT1, DXT3 and DXT5");
        // The decoder reads whole 4 x 4 blocks only.
        if (width < 4 || height < 4) return Fault("it is smaller than one block");
        items = (w + 3) / 4 * ((h + 3) / 4);
        itemBytes = dxt1 ? 8 : 16;
    } else if (flags & 0x40) {
        if (bits != 16 && bits != 24 && bits != 32)
            return Fault("its depth of " + std::to_string(bits) + " bits is not read");
        items = w * h;
        itemBytes = bits / 8;
    } else {
        return Fault("it holds neither compressed blocks nor colours");
    }
    if (!bytes.HasItems(kHeader, items, itemBytes)) return Fault(kShortPixels, width, height);
    return Sized(width, height);
}

// --- SGI --------------------------------------------------------------------------------------

// The loader reads no header alone: everything it allocates follows from these 512 bytes, and
// a file's rows are all in it before it is decoded. It reads the sizes its dimension names (a
// line has a width, a grey picture a width and a height) and leaves the others, which may be 0.
PictureCheck CheckSgi(const Bytes& bytes) {
    constexpr size_t kHeader = 512;
    if (!bytes.Has(0, kHeader)) return Fault("the file is shorter than its header");
    if (bytes.Be16(0) != 474) return Fault("it lacks the SGI magic number");
    const uint32_t storage = bytes.U8(2), bytesPerSample = bytes.U8(3), dimension = bytes.Be16(4);
    if (storage > 1) return Fault("its storage " + std::to_string(storage) + " is neither plain nor run-length");
    // The loader makes no bitmap of 16-bit samples.
    if (bytesPerSample != 1)
        return Fault("its samples of " + std::to_string(bytesPerSample) + " bytes are not read");
    if (dimension < 1 || dimension > 3) return Fault("its dimension " + std::to_string(dimension) + " is not read");
    const int64_t width = bytes.Be16(6), height = dimension >= 2 ? bytes.Be16(8) : 1;
    const uint64_t channels = dimension == 3 ? bytes.Be16(10) : 1;
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    if (channels < 1 || channels > 4) return Fault("its " + std::to_string(channels) + " channels are not a picture's");
    // Sizes of 16 bits: none of these products comes near wrapping.
    const uint64_t rows = static_cast<uint64_t>(height) * channels;
    if (storage == 0) {
        if (!bytes.HasItems(kHeader, rows, static_cast<uint64_t>(width))) return Fault(kShortPixels, width, height);
        return Sized(width, height);
    }
    // A table of where each row of each channel starts, then one of their lengths.
    if (!bytes.HasItems(kHeader, rows, 8)) return Fault("its table of rows runs past the end of the file", width, height);
    for (uint64_t row = 0; row < rows; ++row) {
        const uint64_t start = bytes.Be32(static_cast<size_t>(kHeader + 4 * row));
        const uint64_t length = bytes.Be32(static_cast<size_t>(kHeader + 4 * (rows + row)));
        if (start < kHeader + rows * 8 || !bytes.Has(start, length)) return Fault(kShortPixels, width, height);
    }
    return Sized(width, height);
}

// --- HDR --------------------------------------------------------------------------------------

// The loader reads the size line with signs of its own: a negative number passes its header read
// as its absolute value and then sends its pixels outside the bitmap. The engine reads the one
// layout writers use, rows top down ("-Y height +X width"), in plain decimal numbers, with the
// blanks the loader allows (any run, or none, between the parts and after them). The loader
// allocates by that size whatever the file holds, so the rows are held against its bytes: a flat
// row takes 4 bytes a pixel; a run-length row (the loader's only other kind: a width of 8 to
// 32767, the row starting 2 2) at least its 4-byte start and a 2-byte run of up to 127 pixels
// for each of four channels.
PictureCheck CheckHdr(const Bytes& bytes, const uint8_t* data, size_t size) {
    if (!bytes.Equals(0, "#?", 2)) return Fault("it lacks the Radiance signature");
    constexpr size_t kMaxHeader = 64 * 1024;
    size_t at = 0;
    bool blank = false;
    while (!blank) {
        const auto* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
        if (!end || static_cast<size_t>(end - data) > kMaxHeader) return Fault("its header has no end");
        blank = end == data + at;
        at = static_cast<size_t>(end - data) + 1;
    }
    const auto* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', std::min(size - at, size_t{64})));
    if (!end) return Fault("its size line is missing or too long");
    const std::string line(reinterpret_cast<const char*>(data + at), static_cast<size_t>(end - data) - at);
    const PictureCheck notASizeLine = Fault("its size line \"" + line + "\" is not \"-Y height +X width\"");
    size_t i = 0;
    const auto skipBlanks = [&line, &i] {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    };
    int64_t numbers[2] = {0, 0};
    for (int n = 0; n < 2; ++n) {
        const char* axis = n == 0 ? "-Y" : "+X";
        if (line.compare(i, 2, axis) != 0) return notASizeLine;
        i += 2;
        skipBlanks();
        const size_t digits = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - digits < 8)
            numbers[n] = numbers[n] * 10 + (line[i++] - '0');
        if (i == digits) return notASizeLine;
        skipBlanks();
    }
    if (i != line.size()) return notASizeLine;
    const int64_t width = numbers[1], height = numbers[0];
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");

    const size_t pixelsAt = static_cast<size_t>(end - data) + 1;
    const auto w = static_cast<uint64_t>(width);
    const bool runs = w >= 8 && w <= 0x7FFF && bytes.Has(pixelsAt, 4) && bytes.U8(pixelsAt) == 2 &&
                      bytes.U8(pixelsAt + 1) == 2 && !(bytes.U8(pixelsAt + 2) & 0x80);
    const uint64_t smallestRow = runs ? 4 + 4 * 2 * ((w + 126) / 127) : 4 * w;
    if (!bytes.HasItems(pixelsAt, static_cast<uint64_t>(height), smallestRow)) return Fault(kShortPixels, width, height);
    return Sized(width, height);
}

// --- PNM --------------------------------------------------------------------------------------

// The loader reads each number of the header into an int without a bound and makes no bitmap
// header of a size it cannot hold, so nothing but the engine bounds it: a width of 4294967295 in
// an 80-byte PBM made it write past its bitmap. The header as the format defines it: the magic
// number, then width, height and (but for bitmaps) the greatest sample value in decimal, between
// blanks and comments that run from '#' to a line feed, each number ended by a blank; the raw
// formats' pixels follow that blank. Raw pixels are all in the file; plain ones take at least a
// character a bit, or a digit and a blank a sample.
PictureCheck CheckPnm(const Bytes& bytes) {
    if (!bytes.Has(0, 2) || bytes.U8(0) != 'P' || bytes.U8(1) < '1' || bytes.U8(1) > '6')
        return Fault("it lacks the PNM magic number");
    const uint32_t kind = bytes.U8(1) - '0';
    const bool bits = kind == 1 || kind == 4, raw = kind >= 4;
    const uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
    static const char* const kFields[] = {"width", "height", "greatest sample value"};
    int64_t numbers[3] = {0, 0, 0};
    size_t at = 2;
    for (int field = 0; field < (bits ? 2 : 3); ++field) {
        for (;;) {
            if (bytes.Has(at, 1) && std::isspace(bytes.U8(at))) {
                ++at;
            } else if (bytes.Has(at, 1) && bytes.U8(at) == '#') {
                // The loader ends a comment at a line feed alone.
                while (bytes.Has(at, 1) && bytes.U8(at) != '\n') ++at;
            } else {
                break;
            }
        }
        if (!bytes.Has(at, 1) || !std::isdigit(bytes.U8(at)))
            return Fault(std::string("its ") + kFields[field] + " is missing");
        // Far beyond every bound below, and far from wrapping.
        constexpr int64_t kLargest = int64_t{1} << 40;
        for (; bytes.Has(at, 1) && std::isdigit(bytes.U8(at)); ++at)
            numbers[field] = std::min(numbers[field] * 10 + (bytes.U8(at) - '0'), kLargest);
        // The loader takes the character after each number as its end, and raw pixels start
        // after it: a comment there would be read as the loader does not.
        if (!bytes.Has(at, 1) || !std::isspace(bytes.U8(at)))
            return Fault(std::string("its ") + kFields[field] + " is not followed by a blank");
    }
    const int64_t width = numbers[0], height = numbers[1], greatest = bits ? 1 : numbers[2];
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    if (greatest < 1 || greatest > 65535)
        return Fault("its greatest sample value " + std::to_string(greatest) + " is not 1 to 65535");
    const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t pixelsAt = at + (raw ? 1 : 0);
    bool whole;
    if (raw) {
        const uint64_t rowBytes = bits ? (w + 7) / 8 : w * channels * (greatest > 255 ? 2 : 1);
        whole = bytes.HasItems(pixelsAt, h, rowBytes);
    } else {
        whole = bytes.HasItems(pixelsAt, h, w * channels * (bits ? 1 : 2) - (bits ? 0 : 1));
    }
    return whole ? Sized(width, height) : Fault(kShortPixels, width, height);
}

// --- TIFF -------------------------------------------------------------------------------------

// A TIFF's first directory in either byte order, classic or big. The loader reads separate planes
// of fewer than 8 bits a sample with code that stops the process (a legal 216-byte file does),
// and separate planes in tiles not at all. A big TIFF's counts are of 64 bits: they meet the
// file's size only by HasItems.
class TiffReader {
public:
    explicit TiffReader(const Bytes& bytes) : bytes_(bytes) {}

    PictureCheck Check() {
        if (!bytes_.Has(0, 8)) return Fault("the file is shorter than its header");
        if (bytes_.Equals(0, "II", 2)) little_ = true;
        else if (bytes_.Equals(0, "MM", 2)) little_ = false;
        else return Fault("it lacks the TIFF byte order");
        const uint32_t version = U16(2);
        uint64_t directory;
        if (version == 42) {
            directory = U32(4);
        } else if (version == 43) {
            if (!bytes_.Has(0, 16) || U16(4) != 8) return Fault("its header is not a big TIFF's");
            big_ = true;
            directory = U64(8);
        } else {
            return Fault("its version " + std::to_string(version) + " is not a TIFF's");
        }
        const uint64_t countBytes = big_ ? 8 : 2, entryBytes = big_ ? 20 : 12;
        if (!bytes_.Has(directory, countBytes)) return Fault("its first directory lies past the end of the file");
        const uint64_t count = big_ ? U64(directory) : U16(directory);
        if (count == 0 || !bytes_.HasItems(directory + countBytes, count, entryBytes))
            return Fault("its first directory runs past the end of the file");

        uint64_t width = 0, height = 0, bits = 1, samples = 1, planar = 1;
        bool tiled = false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t entry = directory + countBytes + i * entryBytes;
            uint64_t* field = nullptr;
            switch (U16(entry)) {
            case 256: field = &width; break;
            case 257: field = &height; break;
            case 258: field = &bits; break;
            case 277: field = &samples; break;
            case 284: field = &planar; break;
            case 322:  // its tiles' width or height
            case 323: tiled = true; continue;
            default: continue;
            }
            if (!FirstValue(entry, field))
                return Fault("its tag " + std::to_string(U16(entry)) + " is not a number in the file");
        }
        const auto w = static_cast<int64_t>(std::min<uint64_t>(width, INT64_MAX));
        const auto h = static_cast<int64_t>(std::min<uint64_t>(height, INT64_MAX));
        if (!SidesInRange(w, h)) return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) +
                                              " is not a picture's");
        if (planar == 2 && bits < 8)
            return Fault("its samples of " + std::to_string(bits) + " bits lie in separate planes", w, h);
        if (planar == 2 && tiled) return Fault("its separate planes are tiled, which the loader does not read", w, h);
        return Sized(w, h);
    }

private:
    uint32_t U16(uint64_t at) const {
        const auto i = static_cast<size_t>(at);
        return little_ ? bytes_.Le16(i) : bytes_.Be16(i);
    }
    uint32_t U32(uint64_t at) const {
        const auto i = static_cast<size_t>(at);
        return little_ ? bytes_.Le32(i) : bytes_.Be32(i);
    }
    uint64_t U64(uint64_t at) const {
        const uint64_t first = U32(at), second = U32(at + 4);
        return little_ ? first | second << 32 : first << 32 | second;
    }

    // An entry's first value, in its entry or where the entry points; false where it is not an
    // unsigned number or lies outside the file.
    bool FirstValue(uint64_t entry, uint64_t* value) const {
        const uint32_t type = U16(entry + 2);
        const uint64_t count = big_ ? U64(entry + 4) : U32(entry + 4);
        const uint64_t size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        if (size == 0 || count == 0) return false;
        const uint64_t field = entry + (big_ ? 12 : 8), fieldBytes = big_ ? 8 : 4;
        uint64_t at = field;
        if (count > fieldBytes / size || count * size > fieldBytes) {
            at = big_ ? U64(field) : U32(field);
            if (!bytes_.HasItems(at, count, size)) return false;
        }
        *value = size == 1 ? bytes_.U8(static_cast<size_t>(at)) : size == 2 ? U16(at) : size == 4 ? U32(at) : U64(at);
        return true;
    }

    const Bytes& bytes_;
    bool little_ = true, big_ = false;
};

// --- JPEG 2000 --------------------------------------------------------------------------------

// The coding choices of a code stream that decide how many structures the decoder allocates. A
// resolution level is kept by how many halvings it lies below its component, so styles of
// different level counts meet where their sizes do: there the smallest precincts any style names,
// and whether some style has its lowest level there (one band of that size) or a level of detail
// (three bands of half that size). Code blocks are the smallest named anywhere.
struct J2kCoding {
    static constexpr uint32_t kMaxLevels = 32;
    uint32_t blockWidth = 15, blockHeight = 15, levels = 0;
    uint8_t precinctWidth[kMaxLevels + 1], precinctHeight[kMaxLevels + 1];
    bool lowest[kMaxLevels + 1] = {}, detail[kMaxLevels + 1] = {};
    J2kCoding() {
        std::fill(std::begin(precinctWidth), std::end(precinctWidth), uint8_t{15});
        std::fill(std::begin(precinctHeight), std::end(precinctHeight), uint8_t{15});
    }
};

// A coding style segment (COD, or COC when `component` is set): its levels, code-block exponents
// and precinct sizes taken into the coding's worst case.
bool ReadJ2kCodingStyle(const Bytes& bytes, size_t body, size_t length, bool component, J2kCoding& coding) {
    // A component's index is one byte: a picture has at most four.
    const size_t styleAt = body + (component ? 1 : 0);
    const size_t spAt = styleAt + 1 + (component ? 0 : 4);
    if (spAt + 5 > body + length) return false;
    const uint32_t style = bytes.U8(styleAt), levels = bytes.U8(spAt);
    if (levels > J2kCoding::kMaxLevels) return false;
    if ((style & 1) && spAt + 5 + levels + 1 > body + length) return false;
    coding.levels = std::max(coding.levels, levels);
    coding.blockWidth = std::min(coding.blockWidth, bytes.U8(spAt + 1) + 2u);
    coding.blockHeight = std::min(coding.blockHeight, bytes.U8(spAt + 2) + 2u);
    for (uint32_t r = 0; r <= levels; ++r) {
        const uint32_t below = levels - r;
        (r == 0 ? coding.lowest : coding.detail)[below] = true;
        if (!(style & 1)) continue;  // precincts of 2^15, as initialised
        const uint8_t sizes = static_cast<uint8_t>(bytes.U8(spAt + 5 + r));
        coding.precinctWidth[below] = std::min<uint8_t>(coding.precinctWidth[below], sizes & 15);
        coding.precinctHeight[below] = std::min<uint8_t>(coding.precinctHeight[below], sizes >> 4);
    }
    return true;
}

// One axis of a code stream's reference grid: the picture's [start, end) and its tiles, the first
// at tileStart.
struct J2kAxis {
    uint64_t start, end, tileStart, tileSize, tiles;
};

// The cells of 2^exponent the decoder lays over one axis of a component subsampled by `step`, at
// `below` halvings (in a band of half that size where `band`), tile by tile: each tile lays its own
// from the grid's origin, so a tile's edge may split one in two.
uint64_t J2kAxisCells(const J2kAxis& axis, uint64_t step, uint32_t below, bool band, uint32_t exponent) {
    const auto halved = [below](uint64_t value) { return (value + (uint64_t{1} << below) - 1) >> below; };
    uint64_t cells = 0;
    for (uint64_t i = 0; i < axis.tiles; ++i) {
        const uint64_t from = std::max(axis.start, axis.tileStart + i * axis.tileSize);
        const uint64_t to = std::min(axis.end, axis.tileStart + (i + 1) * axis.tileSize);
        uint64_t first = halved((from + step - 1) / step), end = halved((to + step - 1) / step);
        if (band) first >>= 1, end = (end + 1) >> 1;
        if (end > first) cells += ((end + (uint64_t{1} << exponent) - 1) >> exponent) - (first >> exponent);
    }
    return cells;
}

// The precincts and code blocks the decoder makes for a component subsampled by dx and dy, level
// by level.
void CountJ2kStructures(const J2kCoding& coding, const J2kAxis& across, const J2kAxis& down, uint64_t dx, uint64_t dy,
                        uint64_t* precincts, uint64_t* blocks) {
    const auto area = [&](uint32_t below, bool band, uint32_t w, uint32_t h) {
        return J2kAxisCells(across, dx, below, band, w) * J2kAxisCells(down, dy, below, band, h);
    };
    for (uint32_t below = 0; below <= coding.levels; ++below) {
        const uint32_t pw = coding.precinctWidth[below], ph = coding.precinctHeight[below];
        if (coding.lowest[below]) {
            *precincts += area(below, false, pw, ph);
            *blocks += area(below, false, std::min(coding.blockWidth, pw), std::min(coding.blockHeight, ph));
        }
        if (coding.detail[below]) {
            // The decoder takes no precinct of one sample here; a band's precinct is half the
            // level's, and its code blocks no larger.
            const uint32_t bandW = std::max(pw, 1u) - 1, bandH = std::max(ph, 1u) - 1;
            *precincts += area(below, false, bandW + 1, bandH + 1);
            *blocks += 3 * area(below, true, std::min(coding.blockWidth, bandW), std::min(coding.blockHeight, bandH));
        }
    }
}

// The code stream's SIZ (size, tiles, components) and every coding style of its main header and
// tile-part headers, held against what decoding them would cost. A JP2 palette makes components
// of its own: `paletteBytes` a sample of the largest component.
PictureCheck CheckJ2k(const Bytes& bytes, size_t at, size_t end, uint64_t paletteBytes = 0) {
    if (!bytes.Has(at, 4) || bytes.Be16(at) != 0xFF4F || bytes.Be16(at + 2) != 0xFF51)
        return Fault("its code stream does not start with its size segment");
    const size_t siz = at + 4;
    if (!bytes.Has(siz, 40) || siz + 40 > end) return Fault("its size segment is cut short");
    const uint32_t length = bytes.Be16(siz), components = bytes.Be16(siz + 36);
    const uint64_t x = bytes.Be32(siz + 4), y = bytes.Be32(siz + 8), x0 = bytes.Be32(siz + 12),
                   y0 = bytes.Be32(siz + 16), tileW = bytes.Be32(siz + 20), tileH = bytes.Be32(siz + 24),
                   tileX0 = bytes.Be32(siz + 28), tileY0 = bytes.Be32(siz + 32);
    if (components < 1 || components > 4)
        return Fault("its " + std::to_string(components) + " components are not a picture's one to four");
    if (length != 38 + 3 * components || siz + length > end) return Fault("its size segment is cut short");
    if (x <= x0 || y <= y0 || tileW == 0 || tileH == 0 || tileX0 > x0 || tileY0 > y0 || tileX0 + tileW <= x0 ||
        tileY0 + tileH <= y0)
        return Fault("its picture and tile grid do not fit together");
    const auto width = static_cast<int64_t>(x - x0), height = static_cast<int64_t>(y - y0);
    if (!SidesInRange(width, height))
        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
    // The stream's numbers are of 32 bits and the sides at most a million: no sum or product below
    // comes near wrapping 64 bits.
    const uint64_t tilesAcross = (x - tileX0 + tileW - 1) / tileW, tilesDown = (y - tileY0 + tileH - 1) / tileH;
    const uint64_t tiles = tilesAcross * tilesDown;
    for (uint32_t c = 0; c < components; ++c) {
        const uint32_t depth = (bytes.U8(siz + 38 + 3 * c) & 0x7F) + 1;
        if (depth > 16 || bytes.U8(siz + 39 + 3 * c) == 0 || bytes.U8(siz + 40 + 3 * c) == 0)
            return Fault("a component's depth or sampling is not read");
    }

    // The main header, then each tile-part header; the packets between are skipped.
    J2kCoding coding;
    bool coded = false;
    for (size_t marker = siz + length; bytes.Has(marker, 4) && marker + 4 <= end;) {
        const uint32_t code = bytes.Be16(marker);
        if (code == 0xFFD9) break;
        const size_t body = marker + 4, segment = bytes.Be16(marker + 2);
        if (code < 0xFF30 || segment < 2 || marker + 2 + segment > end || !bytes.Has(marker + 2, segment))
            return Fault("a segment of its code stream runs past its end", width, height);
        if (code == 0xFF52 || code == 0xFF53) {
            if (!ReadJ2kCodingStyle(bytes, body, segment - 2, code == 0xFF53, coding))
                return Fault("a coding style segment is cut short", width, height);
            coded = coded || code == 0xFF52;
        }
        if (code == 0xFF90) {  // a tile part: its length covers its header and its packets
            if (segment != 10) return Fault("a tile-part header is cut short", width, height);
            const uint64_t partLength = bytes.Be32(body + 2);
            size_t header = marker + 2 + segment;
            while (bytes.Has(header, 4) && header + 4 <= end && bytes.Be16(header) != 0xFF93) {
                const uint32_t inner = bytes.Be16(header);
                const size_t innerLength = bytes.Be16(header + 2);
                if (inner < 0xFF30 || innerLength < 2 || header + 2 + innerLength > end)
                    return Fault("a segment of its code stream runs past its end", width, height);
                if ((inner == 0xFF52 || inner == 0xFF53) &&
                    !ReadJ2kCodingStyle(bytes, header + 4, innerLength - 2, inner == 0xFF53, coding))
                    return Fault("a coding style segment is cut short", width, height);
                header += 2 + innerLength;
            }
            if (partLength < 14) break;  // 0: the last part runs to the stream's end
            marker += static_cast<size_t>(std::min<uint64_t>(partLength, end - marker));
            continue;
        }
        marker += 2 + segment;
    }
    if (!coded) return Fault("its code stream has no coding style", width, height);

    // The decoder's own structures, as measured on it: about 6 bytes a sample, 400 a code block,
    // 1 KiB a precinct (with its bands), 8 KiB a tile's component; a palette's samples besides.
    if (tiles > 4096) return Fault("its " + std::to_string(tiles) + " tiles are more than 4096", width, height);
    const J2kAxis across{x0, x, tileX0, tileW, tilesAcross}, down{y0, y, tileY0, tileH, tilesDown};
    uint64_t samples = 0, largest = 0, precincts = 0, blocks = 0;
    for (uint32_t c = 0; c < components; ++c) {
        const uint64_t dx = bytes.U8(siz + 39 + 3 * c), dy = bytes.U8(siz + 40 + 3 * c);
        const uint64_t count = ((x + dx - 1) / dx - (x0 + dx - 1) / dx) * ((y + dy - 1) / dy - (y0 + dy - 1) / dy);
        samples += count;
        largest = std::max(largest, count);
        CountJ2kStructures(coding, across, down, dx, dy, &precincts, &blocks);
    }
    const uint64_t cost =
        6 * samples + paletteBytes * largest + 400 * blocks + 1024 * precincts + 8192 * tiles * components;
    if (cost > static_cast<uint64_t>(kMaxPictureDecodeBytes))
        return Fault("decoding it would take " + std::to_string(cost >> 20) + " MiB, more than the " +
                         std::to_string(kMaxPictureDecodeBytes >> 20) + " MiB a picture may",
                     width, height);
    return Sized(width, height);
}

// A JP2 file: boxes, among them the header's (size, components, palette) and the code stream,
// which is what the decoder reads and is checked as a code stream of its own.
PictureCheck CheckJp2(const Bytes& bytes, size_t size) {
    if (!bytes.Equals(0, "\0\0\0\x0CjP  \r\n\x87\n", 12)) return Fault("it lacks the JP2 signature");
    // The box at `at` within [.., end): its contents' start and end; false where it runs past.
    const auto box = [&bytes](size_t at, size_t end, size_t* body, size_t* next) {
        if (at + 8 > end) return false;
        uint64_t length = bytes.Be32(at);
        *body = at + 8;
        if (length == 1) {
            if (at + 16 > end) return false;
            length = uint64_t{bytes.Be32(at + 8)} << 32 | bytes.Be32(at + 12);
            *body = at + 16;
            if (length < 16) return false;
        } else if (length == 0) {
            length = end - at;
        } else if (length < 8) {
            return false;
        }
        if (length > end - at) return false;
        *next = at + static_cast<size_t>(length);
        return true;
    };
    bool header = false;
    uint64_t paletteBytes = 0;
    for (size_t at = 0, body = 0, next = 0; at < size; at = next) {
        if (!box(at, size, &body, &next)) return Fault("a box runs past the end of the file");
        if (bytes.Equals(at + 4, "jp2h", 4)) {
            for (size_t inner = body, innerBody = 0, innerNext = 0; inner < next; inner = innerNext) {
                if (!box(inner, next, &innerBody, &innerNext)) return Fault("a box runs past the end of its header");
                if (bytes.Equals(inner + 4, "ihdr", 4)) {
                    if (innerNext - innerBody < 14) return Fault("its image header is cut short");
                    const int64_t height = bytes.Be32(innerBody), width = bytes.Be32(innerBody + 4);
                    const uint32_t components = bytes.Be16(innerBody + 8);
                    if (!SidesInRange(width, height))
                        return Fault("its size " + std::to_string(width) + " x " + std::to_string(height) +
                                     " is not a picture's");
                    if (components < 1 || components > 4)
                        return Fault("its " + std::to_string(components) + " components are not a picture's one to four");
                    header = true;
                } else if (bytes.Equals(inner + 4, "pclr", 4)) {
                    // A palette makes a whole component of the picture's size for each of its
                    // columns: the decoder's number a sample, and the bitmap's at the column's depth.
                    if (innerNext - innerBody < 3) return Fault("its palette is cut short");
                    const uint32_t columns = bytes.U8(innerBody + 2);
                    if (columns < 1 || columns > 4)
                        return Fault("its palette's " + std::to_string(columns) +
                                     " columns are not a picture's one to four");
                    if (innerNext - innerBody < 3 + columns) return Fault("its palette is cut short");
                    paletteBytes = 0;
                    for (uint32_t i = 0; i < columns; ++i)
                        paletteBytes += 4 + ((bytes.U8(innerBody + 3 + i) & 0x7F) + 1 + 7) / 8;
                }
            }
        } else if (bytes.Equals(at + 4, "jp2c", 4)) {
            if (!header) return Fault("its code stream comes before its image header");
            return CheckJ2k(bytes, body, next, paletteBytes);
        }
    }
    return Fault("it has no code stream");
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
        case PictureFormat::Sgi: return CheckSgi(bytes);
        case PictureFormat::Hdr: return CheckHdr(bytes, data, data ? size : 0);
        case PictureFormat::Tiff: return TiffReader(bytes).Check();
        case PictureFormat::J2k: return CheckJ2k(bytes, 0, data ? size : 0);
        case PictureFormat::Jp2: return CheckJp2(bytes, data ? size : 0);
        case PictureFormat::Pnm: return CheckPnm(bytes);
    }
    return Fault("its format is not read");
}

std::optional<PictureFormat> CheckedFormatOf(int imageLibraryFormat) {
    switch (imageLibraryFormat) {
    case FIF_BMP: return PictureFormat::Bmp;
    case FIF_JPEG: return PictureFormat::Jpeg;
    case FIF_PNG: return PictureFormat::Png;
    case FIF_TARGA: return PictureFormat::Targa;
    case FIF_DDS: return PictureFormat::Dds;
    case FIF_SGI: return PictureFormat::Sgi;
    case FIF_HDR: return PictureFormat::Hdr;
    case FIF_TIFF: return PictureFormat::Tiff;
    case FIF_J2K: return PictureFormat::J2k;
    case FIF_JP2: return PictureFormat::Jp2;
    // Every PNM picture is told as PBM; the other names are the library's own for its kinds.
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW: return PictureFormat::Pnm;
    default: return std::nullopt;
    }
}

PictureReading ReadingOf(int imageLibraryFormat) {
    if (CheckedFormatOf(imageLibraryFormat)) return PictureReading::Checked;
#ifdef OSTRIN_FUZZ_EVERY_LOADER
    // A fuzz build made with `tools/fuzz --every-loader` tries every loader, the refused ones too,
    // which is how a loader is found sound or not; no other build defines this.
    return PictureReading::Cleared;
#else
    // The loaders that survived a fuzz run of their own (ten minutes or more each); the others'
    // damaged files write past a buffer, allocate gigabytes or stall.
    switch (imageLibraryFormat) {
    case FIF_PFM:
    case FIF_WEBP: return PictureReading::Cleared;
    default: return PictureReading::Refused;
    }
#endif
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
