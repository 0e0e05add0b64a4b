#pragma once
// Picture files checked before the image library reads them: the library trusts a header's
// numbers, so a small damaged file could make it write past its buffers or ask for absurd
// allocations. The usual formats of a game's textures have their headers held against the
// format's rules and against the bytes the file really has; the formats whose loaders cannot read
// a header alone (SGI, JPEG 2000) or misread one (HDR, TIFF, PNM) are read here first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FIBITMAP;

namespace OstrinEngine {

enum class PictureFormat { Bmp, Jpeg, Png, Targa, Dds, Sgi, Hdr, Tiff, J2k, Jp2, Pnm };

// Neither side of a picture is ever longer: the decoders refuse more (PNG), and the products of
// sides, depths and rows stay far from overflowing.
constexpr int64_t kMaxPictureSide = 1000000;

// What the JPEG 2000 decoder may take for one picture, as estimated from its headers: its
// samples, code blocks, precincts and tiles each cost memory of their own, and a header of a few
// bytes can declare millions of each. A texture of 4096 x 4096 with alpha (or 8192 x 8192 of
// grey) takes 390 to 510 MiB in the usual codings (one tile or tiles of 256 x 256 or more, code
// blocks of 16 x 16 or more); what would take more is refused.
constexpr int64_t kMaxPictureDecodeBytes = 512ll << 20;

struct PictureCheck {
    // As the header declares; both 0 when its own fields break the format's rules.
    int64_t width = 0, height = 0;
    // Why no decoder may read the file; empty when it may.
    std::string fault;
    // Byte ranges [first, second) of metadata that the image library would parse with code of
    // its own and a texture never needs (JPEG application and comment segments).
    std::vector<std::pair<size_t, size_t>> metadata;
};

PictureCheck CheckPicture(PictureFormat format, const uint8_t* data, size_t size);

// How the engine treats a format the image library tells from a file's bytes (a
// FREE_IMAGE_FORMAT): its header checked here first, its loader cleared by a fuzz run of its own
// and read as it is, or refused unread (docs/CONTENT.md has the table, with why).
enum class PictureReading { Checked, Cleared, Refused };
PictureReading ReadingOf(int imageLibraryFormat);
std::optional<PictureFormat> CheckedFormatOf(int imageLibraryFormat);

// The bytes without the check's metadata ranges.
std::vector<uint8_t> WithoutMetadata(const PictureCheck& check, const uint8_t* data, size_t size);

// A standard 32-bit colour bitmap from a bitmap of samples that are not colours of 8 bits:
// 16-bit grey or colour by its range, floats (high dynamic range) tone mapped, other numbers a
// grey over their own range; null where the image library has no conversion. The caller keeps
// the source.
FIBITMAP* ConvertToColour(FIBITMAP* bitmap);

}  // namespace OstrinEngine
