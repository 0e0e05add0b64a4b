#pragma once
// Small picture files for tests that load textures: written with FreeImage from 0xAARRGGBB
// texels given top row first.
#include <FreeImage.h>

#include <cstdint>
#include <filesystem>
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

}  // namespace OstrinEngine::testing
