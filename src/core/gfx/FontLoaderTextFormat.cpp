/*
 * Reads the text form of a bitmap font line by line: each line is split into a tag and key=value
 * pairs, the needed keys are read as numbers and range-checked, and the records fill description_
 * or go to the base loader's AddChar and AddKerningPair. Order in the file matters: an "info" line
 * sets the outline thickness that a later "common" line uses for packedWithOutline, and "common"
 * sizes the page list that "page" lines index into. Records out of range are reported through Skip
 * and dropped, never clamped, and Finish gives the result.
 */
#include "core/gfx/FontLoaderTextFormat.h"

#include <cstdlib>
#include <limits>
#include <map>

namespace OstrinEngine::fontFiles {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One line: its tag and its key=value pairs (a quoted value keeps its quotes).
struct SLine {
    std::string tag;
    std::map<std::string, std::string> values;
};

// The tag is the first run of non-blanks; the pairs follow. For example `page id=0 file="a b.png"`
// gives the tag "page", id "0" and file "\"a b.png\"". A word with no '=' is dropped, and a
// repeated key keeps its last value.
SLine SplitLine(const std::string& line) {
    SLine result;
    size_t pos = 0;
    const size_t end = line.size();
    auto skipSeparators = [&] {
        while (pos < end && IsSeparator(line[pos])) ++pos;
    };
    skipSeparators();
    while (pos < end && !IsSeparator(line[pos])) result.tag += line[pos++];
    while (true) {
        skipSeparators();
        if (pos >= end) break;
        const size_t keyStart = pos;
        while (pos < end && line[pos] != '=' && !IsSeparator(line[pos])) ++pos;
        const std::string key = line.substr(keyStart, pos - keyStart);
        // pos rests on a blank or the end here, so the next pass skips past it.
        if (pos >= end || line[pos] != '=') continue;  // a key without a value
        ++pos;
        const size_t valueStart = pos;
        if (pos < end && line[pos] == '"') {
            const size_t close = line.find('"', pos + 1);
            // An unclosed quote takes the rest of the line as the value.
            pos = close == std::string::npos ? end : close + 1;
        } else {
            while (pos < end && line[pos] != '=' && !IsSeparator(line[pos])) ++pos;
        }
        // An unquoted value also stops at '=', so "a=b=c" stores a="b" and then "c" under the
        // empty key.
        result.values[key] = line.substr(valueStart, pos - valueStart);
    }
    return result;
}

// Base-10 conversion as the format expects it ("12px" is 12, a quoted number 0); a missing key
// is 0. Out-of-range values are refused by the callers.
int64_t Number(const SLine& line, const char* key) {
    auto found = line.values.find(key);
    if (found == line.values.end()) return 0;
    // strtoll saturates at the int64_t limits on overflow, and those values then fail Fits.
    return std::strtoll(found->second.c_str(), nullptr, 10);
}

template <class T>
bool Fits(int64_t value) {
    // For the unsigned types the minimum is 0, so any negative value fails; for example -1 fails
    // Fits<uint16_t>.
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

}  // namespace

int CFontLoaderTextFormat::Load() {
    description_.Clear();
    size_t pos = 0;
    while (pos < data_.size()) {
        size_t lineEnd = data_.find('\n', pos);
        // A last line without a line feed runs to the end of the data. A '\r' before the '\n' is a
        // separator, so SplitLine drops it.
        if (lineEnd == std::string::npos) lineEnd = data_.size();
        const SLine line = SplitLine(data_.substr(pos, lineEnd - pos));
        pos = lineEnd + 1;

        if (line.tag == "info") {
            const int64_t outline = Number(line, "outline");
            // The value is checked before it is narrowed, so 40000 is refused rather than wrapped
            // to a negative thickness.
            if (!Fits<int16_t>(outline)) {
                Skip("info with the outline " + std::to_string(outline));
                continue;
            }
            outlineThickness_ = static_cast<int16_t>(outline);
        } else if (line.tag == "common") {
            const int64_t lineHeight = Number(line, "lineHeight"), base = Number(line, "base");
            const int64_t width = Number(line, "scaleW"), height = Number(line, "scaleH");
            const int64_t pages = Number(line, "pages");
            if (!Fits<uint16_t>(lineHeight) || !Fits<uint16_t>(base) || !Fits<uint16_t>(width) ||
                !Fits<uint16_t>(height)) {
                Skip("common with metrics out of range");
                continue;
            }
            if (pages < 0 || pages > kMaxFontPages) {
                Skip("common with the page count " + std::to_string(pages));
                continue;
            }
            description_.lineHeight = static_cast<uint16_t>(lineHeight);
            description_.base = static_cast<uint16_t>(base);
            description_.textureWidth = static_cast<uint16_t>(width);
            description_.textureHeight = static_cast<uint16_t>(height);
            // A second "common" line resizes the list again, keeping the paths of the pages that
            // still fit.
            description_.pages.resize(static_cast<size_t>(pages));
            // Only an "info" line read before this one can set outlineThickness_ here.
            description_.packedWithOutline = Number(line, "packed") != 0 && outlineThickness_ != 0;
        } else if (line.tag == "page") {
            const int64_t id = Number(line, "id");
            // Until a "common" line has sized the list, pages is empty and every page line is
            // skipped.
            if (id < 0 || id >= static_cast<int64_t>(description_.pages.size())) {
                Skip("page id " + std::to_string(id) + " beyond the page count");
                continue;
            }
            auto file = line.values.find("file");
            std::string name = file == line.values.end() ? std::string() : file->second;
            // Quotes kept by SplitLine are removed here, so "\"a b.png\"" becomes "a b.png". A
            // lone quote character is left as it is, and "\"\"" becomes empty and is skipped
            // below.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            if (name.empty()) {
                Skip("page " + std::to_string(id) + " without a file name");
                continue;
            }
            description_.pages[static_cast<size_t>(id)] = MakePagePath(fontFile_, name);
        } else if (line.tag == "char") {
            const int64_t id = Number(line, "id"), page = Number(line, "page");
            const int64_t x = Number(line, "x"), y = Number(line, "y");
            const int64_t width = Number(line, "width"), height = Number(line, "height");
            const int64_t xOffset = Number(line, "xoffset"), yOffset = Number(line, "yoffset");
            const int64_t xAdvance = Number(line, "xadvance");
            // One value out of range drops the whole glyph; for example x=70000 fails
            // Fits<uint16_t>.
            if (!Fits<uint16_t>(x) || !Fits<uint16_t>(y) || !Fits<uint16_t>(width) || !Fits<uint16_t>(height) ||
                !Fits<int16_t>(xOffset) || !Fits<int16_t>(yOffset) || !Fits<int16_t>(xAdvance) ||
                !Fits<uint16_t>(page)) {
                Skip("char " + std::to_string(id) + " with values out of range");
                continue;
            }
            SCharDescription record;
            record.x = static_cast<uint16_t>(x);
            record.y = static_cast<uint16_t>(y);
            record.width = static_cast<uint16_t>(width);
            record.height = static_cast<uint16_t>(height);
            record.xOffset = static_cast<int16_t>(xOffset);
            record.yOffset = static_cast<int16_t>(yOffset);
            record.xAdvance = static_cast<int16_t>(xAdvance);
            // Checked against the page count once the whole file is read.
            record.page = static_cast<uint16_t>(page);
            record.channelMask = ChannelMask(static_cast<int>(Number(line, "chnl")));
            AddChar(id, record);
        } else if (line.tag == "kerning") {
            AddKerningPair(Number(line, "first"), Number(line, "second"),
                           static_cast<int16_t>(Number(line, "amount")));
        }
    }
    return Finish();
}

}  // namespace OstrinEngine::fontFiles
