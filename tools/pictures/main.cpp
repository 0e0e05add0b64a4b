// Makes the sample game's pictures into its Data folder: those the built-in resource script
// names (the cursors and the particles' picture), the game's own backgrounds, controls, objects
// and particles, and its bitmap font with its glyph page.
//
//   ostrin-pictures <game folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Demo.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine::pictures;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data";
    std::string failed;
    if (!MakeEnginePictures(data, &failed) || !MakeDemoPictures(data, &failed) || !MakeDemoFont(data, &failed)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], failed.c_str());
        return 1;
    }
    return 0;
}
