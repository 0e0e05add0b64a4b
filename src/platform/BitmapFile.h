#pragma once
// Writes 32-bit ARGB pixels (alpha dropped) as a 24-bit Windows bitmap file.
#include <cstdint>
#include <string>

namespace OstrinEngine::platform {

// Rows top first, rowPitch pixels apart; path is a real path. False when the file cannot be
// written whole or the sizes are not positive.
bool WriteBitmapFile(const std::string& path, const uint32_t* pixels, int width, int height, int rowPitch);

}  // namespace OstrinEngine::platform
