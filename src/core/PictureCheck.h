#pragma once
// Picture files checked before the image library reads them: the library trusts a header's
// numbers, so a small damaged file could make it write past its buffers or ask for absurd
// allocations. The usual formats of a game's textures have their headers held against the
// format's rules and against the bytes the file really has.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FIBITMAP;

namespace OstrinEngine {

enum class PictureFormat { Bmp, Jpeg, Png, Targa, Dds };

// Neither side of a picture is ever longer: the decoders refuse more (PNG), and the products of
// sides, depths and rows stay far from overflowing.
constexpr int64_t kMaxPictureSide = 1000000;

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

// The bytes without the check's metadata ranges.
std::vector<uint8_t> WithoutMetadata(const PictureCheck& check, const uint8_t* data, size_t size);

// A standard 32-bit colour bitmap from a bitmap of samples that are not colours of 8 bits:
// 16-bit grey or colour by its range, floats (high dynamic range) tone mapped, other numbers a
// grey over their own range; null where the image library has no conversion. The caller keeps
// the source.
FIBITMAP* ConvertToColour(FIBITMAP* bitmap);

}  // namespace OstrinEngine
