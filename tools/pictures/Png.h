#pragma once
// The one PNG writer of the picture generators: 8-bit RGBA, no filter, zlib-compressed.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace OstrinEngine::pictures {

// rgba: width x height texels, top row first. Creates the folders on the way.
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace OstrinEngine::pictures
