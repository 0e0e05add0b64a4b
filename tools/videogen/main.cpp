// ostrin-videogen [--alpha] [--frames N] OUTPUT: writes a small Theora test video of known
// colours (see TestVideoWriter.h) to OUTPUT.
// ostrin-videogen --doorway [--alpha] OUTPUT: writes the sample game's view through its open
// door (see DoorwayView.h); with alpha, transparent round the doorway's opening.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/CommandLine.h"
#include "DoorwayView.h"
#include "TestVideoWriter.h"

int main(int argc, char** argv) {
    using namespace OstrinEngine::videogen;
    const char* usage =
        "usage: ostrin-videogen [--alpha] [--frames N] OUTPUT\n"
        "       ostrin-videogen --doorway [--alpha] OUTPUT\n"
        "Writes a small Theora test video of known colours, or the sample game's view through its\n"
        "open door; --alpha adds the transparency as the right half of each picture.\n";
    // When CheckOptions yields a status, main exits with it at once, before any argument is read.
    if (const auto status = OstrinEngine::tools::CheckOptions(argc, argv, usage, {"--alpha", "--doorway", "--frames"}))
        return *status;
    bool alpha = false, doorway = false;
    int frames = 6;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--alpha") {
            alpha = true;
        } else if (argument == "--doorway") {
            doorway = true;
        } else if (argument == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (output.empty() && argument.rfind("--", 0) != 0) {
            output = argument;
        } else {
            output.clear();
            break;
        }
    }
    // Bad usage exits with 2, while encoding or writing failures exit with 1. The frame range is
    // checked even with --doorway, which ignores it.
    if (output.empty() || frames < 1 || frames > 10000) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string error;
    std::vector<uint8_t> bytes;
    const bool encoded = doorway ? EncodePictureVideo(DoorwayVideo(alpha), &bytes, &error)
                                 : EncodeTestVideo(StandardTestVideo(alpha, frames), &bytes, &error);
    // Short-circuiting writes only encoded bytes; either step leaves its reason in error.
    if (!encoded || !WriteVideo(bytes, output, &error)) {
        std::fprintf(stderr, "ostrin-videogen: %s\n", error.c_str());
        return 1;
    }
    // The doorway video reports its own fixed frame count rather than --frames.
    std::printf("ostrin-videogen: %d frame(s)%s written to %s\n", doorway ? kDoorwayFrames : frames,
                alpha ? " with alpha" : "", output.c_str());
    return 0;
}
