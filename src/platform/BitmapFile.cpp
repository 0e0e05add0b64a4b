/*
 * Writes a block of 32-bit pixels as an uncompressed 24-bit BMP file: a 54-byte header, then each
 * row as three bytes a pixel, zero-padded to a multiple of four.
 */
#include "platform/BitmapFile.h"

#include <cstdio>
#include <vector>

namespace OstrinEngine::platform {

bool WriteBitmapFile(const std::string& path, const uint32_t* pixels, int width, int height, int rowPitch) {
    // rowPitch is the distance between rows counted in pixels, not bytes, so it can never be below
    // width.
    if (!pixels || width <= 0 || height <= 0 || rowPitch < width) return false;
    // Width 5 gives 15 bytes, which rounds up to 16.
    const uint64_t rowSize = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    const uint64_t imageSize = rowSize * static_cast<uint64_t>(height);
    // The header plus the image must fit the 32-bit file-size field.
    if (imageSize > 0xFFFFFFFFull - 54) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&header](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(54 + imageSize));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));  // bottom-up rows
    header[26] = 1;
    header[28] = 24;
    put32(34, static_cast<uint32_t>(imageSize));
    bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
    std::vector<unsigned char> row(static_cast<size_t>(rowSize), 0);
    // The last source row is written first, to match the positive height stored in the header.
    for (int y = height - 1; y >= 0 && ok; --y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(rowPitch);
        for (int x = 0; x < width; ++x) {
            // The low byte of each pixel goes first as blue, then green and red; the top byte is
            // dropped.
            row[x * 3] = static_cast<unsigned char>(source[x]);
            row[x * 3 + 1] = static_cast<unsigned char>(source[x] >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(source[x] >> 16);
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // The file is closed even after a failed write, and the result is false if either step failed.
    return std::fclose(file) == 0 && ok;
}

}  // namespace OstrinEngine::platform
