#pragma once
// A small bitmap font written as a game would ship it: a text-form description and one PNG page
// of three 8 x 8 glyphs, advance 8, line height 8. A's left half, all of B and C's top half are
// opaque white; the rest of the page is transparent. "%" looks like C; the space is blank.
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "UtilTestSupport.h"

namespace OstrinEngine::testing {

// Writes "<folder>/test.fnt" and its page "<folder>/page.png"; the description's path.
inline std::string WriteTestFont(const std::string& folder) {
    WriteFile(folder + "/test.fnt",
              "info face=\"Test\" size=8\n"
              "common lineHeight=8 base=7 scaleW=24 scaleH=8 pages=1 packed=0\n"
              "page id=0 file=\"page.png\"\n"
              "chars count=5\n"
              "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
              "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
              "char id=67 x=16 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
              "char id=37 x=16 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
              "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
    // After the description, which makes the folder.
    std::vector<uint32_t> texels(24 * 8, 0x00000000);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool opaque = (x < 4) || (x >= 8 && x < 16) || (x >= 16 && y < 4);
            if (opaque) texels[static_cast<size_t>(y * 24 + x)] = 0xFFFFFFFF;
        }
    }
    WritePicture(folder + "/page.png", 24, 8, texels);
    return folder + "/test.fnt";
}

}  // namespace OstrinEngine::testing
