// Makes the sample game's pictures into its Data folder: those the built-in resource script
// names (simple shapes whose colour and size move from frame to frame, laid out as the
// animations read them: frames left to right, then row by row), the game's own backgrounds,
// controls, objects and particles, and its bitmap font with its glyph page.
//
//   ostrin-pictures <game folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Demo.h"
#include "Png.h"

namespace OstrinEngine::pictures {
namespace {

struct Picture {
    const char* file;  // below <game folder>/Data/Textures
    int frameWidth, frameHeight, frames, columns;
    uint32_t color;  // 0xRRGGBB
};

const Picture kPictures[] = {
    {"General/particles.png", 32, 32, 16, 4, 0xFFE080},
    {"Cursors/Empty.png", 1, 1, 1, 1, 0x000000},
    {"Cursors/Arrow.png", 60, 60, 11, 8, 0xF0F0F0},
    {"Cursors/Hand.png", 70, 70, 49, 7, 0xF0C080},
    {"Cursors/MagnifyingGlass.png", 80, 80, 11, 8, 0x80C0F0},
    {"Cursors/Left.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/Right.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/Up.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/Down.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/LeftUp.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/LeftDown.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/RightDown.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/RightUp.png", 66, 66, 1, 1, 0x80F080},
    {"Cursors/Talk.png", 78, 60, 16, 8, 0xF0F0A0},
    {"Cursors/Apply.png", 78, 78, 17, 8, 0xA0F0A0},
    {"Cursors/CustomDog.png", 54, 54, 24, 8, 0xC0A080},
    {"Cursors/ZoomTurn.png", 220, 150, 1, 1, 0xC0C0F0},
};

// A disc with a dark rim, growing and warming from the first frame to the last.
void DrawFrame(std::vector<uint8_t>& rgba, int width, const Picture& picture, int frame) {
    const int left = (frame % picture.columns) * picture.frameWidth;
    const int top = (frame / picture.columns) * picture.frameHeight;
    const float t = picture.frames > 1 ? static_cast<float>(frame) / static_cast<float>(picture.frames - 1) : 1.0f;
    const float cx = picture.frameWidth * 0.5f, cy = picture.frameHeight * 0.5f;
    const float radius = std::fmin(cx, cy) * (0.55f + 0.4f * t);
    for (int y = 0; y < picture.frameHeight; ++y) {
        for (int x = 0; x < picture.frameWidth; ++x) {
            const float distance = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (distance > radius) continue;
            const bool rim = distance > radius - 2.0f;
            uint8_t* texel = &rgba[(static_cast<size_t>(top + y) * width + left + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const float channel = static_cast<float>((picture.color >> (16 - 8 * c)) & 0xFF);
                const float warmed = c == 0 ? channel + (255.0f - channel) * t : channel * (1.0f - 0.5f * t);
                texel[c] = static_cast<uint8_t>(rim ? warmed * 0.3f : warmed);
            }
            texel[3] = 255;
        }
    }
}

}  // namespace
}  // namespace OstrinEngine::pictures

int main(int argc, char** argv) {
    using namespace OstrinEngine::pictures;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path textures = std::filesystem::path(argv[1]) / "Data" / "Textures";
    for (const Picture& picture : kPictures) {
        const int rows = (picture.frames + picture.columns - 1) / picture.columns;
        const int width = picture.frameWidth * picture.columns, height = picture.frameHeight * rows;
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
        // The empty cursor stays fully transparent.
        if (picture.frameWidth > 1)
            for (int frame = 0; frame < picture.frames; ++frame) DrawFrame(rgba, width, picture, frame);
        if (!WritePng(textures / picture.file, width, height, rgba)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (textures / picture.file).c_str());
            return 1;
        }
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    std::string failed;
    if (!MakeDemoPictures(data, &failed) || !MakeDemoFont(data, &failed)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], failed.c_str());
        return 1;
    }
    return 0;
}
