// Makes the sample game's pictures into its Data folder: those the built-in resource script
// names (the cursors and the particles' picture), the game's own backgrounds, controls, objects
// and particles, and its bitmap font with its glyph page.
//
//   ostrin-pictures <game folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../common/CommandLine.h"
#include "Demo.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine::pictures;
    const char* usage =
        "usage: ostrin-pictures GAME_FOLDER\n"
        "Makes the sample game's pictures, cursors and bitmap font into GAME_FOLDER/Data.\n";
    if (const auto status = OstrinEngine::tools::CheckOptions(argc, argv, usage)) return *status;
    if (argc != 2) {
        std::fputs(usage, stderr);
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
