#pragma once
// Small picture files for tests and benchmarks that load textures, from 0xAARRGGBB texels given
// top row first: PNG written with FreeImage, and uncompressed 32-bit DDS written by hand.
#include <FreeImage.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OstrinEngine::testing {

inline bool WritePicture(const std::string& path, int width, int height, const std::vector<uint32_t>& texels) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    if (!bitmap) return false;
    for (int y = 0; y < height; ++y) {
        // FreeImage stores the bottom row first.
        BYTE* line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t texel = texels.empty() ? 0xFFFFFFFFu : texels[static_cast<size_t>(y * width + x)];
            line[x * 4 + FI_RGBA_BLUE] = static_cast<BYTE>(texel & 0xFF);
            line[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>((texel >> 8) & 0xFF);
            line[x * 4 + FI_RGBA_RED] = static_cast<BYTE>((texel >> 16) & 0xFF);
            line[x * 4 + FI_RGBA_ALPHA] = static_cast<BYTE>(texel >> 24);
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

// A width x height picture of one 0xAARRGGBB colour.
inline bool WriteSolidPicture(const std::string& path, int width, int height, uint32_t argb) {
    return WritePicture(path, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), argb));
}

// An uncompressed 32-bit DDS picture: a header, then the texels as they are, top row first.
inline bool WriteDdsPicture(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    std::vector<uint32_t> words(32, 0);
    words[0] = 0x20534444;  // "DDS "
    words[1] = 124;
    words[2] = 0x100F;  // caps, height, width, pixel format
    words[3] = height;
    words[4] = width;
    words[5] = width * 4;
    words[19] = 32;    // pixel format size
    words[20] = 0x41;  // RGB with alpha
    words[22] = 32;
    words[23] = 0x00FF0000;
    words[24] = 0x0000FF00;
    words[25] = 0x000000FF;
    words[26] = 0xFF000000;
    words[27] = 0x1000;  // a texture
    words.insert(words.end(), texels.begin(), texels.end());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    return static_cast<bool>(file);
}

}  // namespace OstrinEngine::testing
