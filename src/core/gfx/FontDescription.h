#pragma once
// What a bitmap-font file (text or binary form) describes, before any texture is loaded: the
// common metrics, the page file names and one record per character.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace OstrinEngine::fontFiles {

// A font names at most this many pages (the binary form stores a page number in one byte);
// larger counts are damage, not fonts.
constexpr int kMaxFontPages = 256;

struct SCharDescription {
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0, xAdvance = 0;
    uint16_t page = 0;
    int channelMask = 0;  // chnl 1 -> 0x10000, 2 -> 0x100, 4 -> 1, 8 -> 0x1000000, others 0
    std::vector<std::pair<int, int16_t>> kerning;  // (second id, amount)
};

struct SFontDescription {
    uint16_t lineHeight = 0, base = 0, textureWidth = 0, textureHeight = 0;
    SCharDescription invalidChar;  // the record of id -1, kept apart
    bool packedWithOutline = false;
    float scale = 1.0f;
    std::map<int, SCharDescription> chars;  // by id, ascending
    std::vector<std::string> pages;         // page paths, index = page number

    void Clear() { *this = SFontDescription(); }
};

// The channel mask of a chnl value.
int ChannelMask(int chnl);

}  // namespace OstrinEngine::fontFiles
