#pragma once
// What a font file describes, whatever its form: the metrics, the page pictures in the order the
// file names them and the character records that the font turns into glyphs.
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
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, xAdvance = 0;
    int pre = 0, post = 0;  // the core's own form
    int page = 0;           // index into the pictures
    int channelMask = 0;  // chnl 1 -> 0x10000, 2 -> 0x100, 4 -> 1, 8 -> 0x1000000, others 0
    std::vector<std::pair<int, int16_t>> kerning;  // (second id, amount)
};

struct SFontDescription {
    uint16_t lineHeight = 0, base = 0, textureWidth = 0, textureHeight = 0;
    SCharDescription invalidChar;  // the record of id -1, kept apart
    bool packedWithOutline = false;
    float scale = 1.0f;
    std::map<int, SCharDescription> chars;  // by id, ascending
    // Forms whose every record is a glyph as it comes, in file order: a later record of the
    // same id takes the code, the earlier one stays in the font.
    std::vector<std::pair<int, SCharDescription>> glyphRecords;
    // Picture paths in file order. A form that can name a page again gives each picture its
    // page number in pageNumbers; without them picture i is page i.
    std::vector<std::string> pages;
    std::vector<int> pageNumbers;
    bool pagesWithMipmaps = false;      // the pictures take mipmaps when the font asks for them
    bool heightOfTallestGlyph = false;  // the line height is the tallest glyph, not lineHeight
    bool bitmapMetrics = true;          // placement by offsets and advance, not pre and post
    float glyphSpacingX = 0.0f, glyphSpacingY = 0.0f;

    void Clear() { *this = SFontDescription(); }
};

// The channel mask of a chnl value.
int ChannelMask(int chnl);

}  // namespace OstrinEngine::fontFiles
