#include "core/gfx/FontLoaderCoreFormat.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace OstrinEngine::fontFiles {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The font file's path with its file-name part (after the last "\\", else the last "/")
// replaced by another name.
std::string ReplaceFileName(const std::string& path, const std::string& name) {
    size_t separator = path.rfind('\\');
    if (separator == std::string::npos) separator = path.rfind('/');
    return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + name;
}

// A cursor over one line.
class CLineScanner {
public:
    CLineScanner(const std::string& line, size_t pos) : line_(line), pos_(std::min(pos, line.size())) {}

    void SkipSpaces() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    }
    bool Expect(char c) {
        SkipSpaces();
        if (pos_ >= line_.size() || line_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // A decimal number (optional sign) that fits an int.
    bool Int(int& value) {
        SkipSpaces();
        const char* start = line_.c_str() + pos_;
        char* end = nullptr;
        const long long parsed = std::strtoll(start, &end, 10);
        if (end == start || parsed < INT_MIN || parsed > INT_MAX) return false;
        value = static_cast<int>(parsed);
        pos_ += static_cast<size_t>(end - start);
        return true;
    }
    // Everything up to the next blank.
    std::string Token() {
        SkipSpaces();
        const size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') ++pos_;
        return line_.substr(start, pos_ - start);
    }

private:
    const std::string& line_;
    size_t pos_;
};

// The code of a "Char" line: a quoted character (its byte) or hexadecimal digits. Answers the
// position after it, or npos when the line names no code.
size_t ParseCharCode(const std::string& line, unsigned& code) {
    size_t pos = line.find('=');
    if (pos == std::string::npos) return std::string::npos;
    ++pos;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == '"') {
        if (pos + 2 >= line.size()) return std::string::npos;
        code = static_cast<unsigned char>(line[pos + 1]);
        return pos + 3;
    }
    code = 0;
    size_t digits = 0;
    for (; pos < line.size(); ++pos, ++digits) {
        const char c = line[pos];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        // Anything above 255 is refused by the caller; stop growing long before overflow.
        if (code <= 0xFFFF) code = code * 16 + static_cast<unsigned>(digit);
    }
    return digits == 0 ? std::string::npos : pos;
}

}  // namespace

int CFontLoaderCoreFormat::Load() {
    description_.Clear();
    description_.bitmapMetrics = false;
    description_.heightOfTallestGlyph = true;
    description_.pagesWithMipmaps = true;
    const size_t headerEnd = data_.find_first_of("\r\n");
    if (data_.substr(0, headerEnd) != "[OSTFONT]") return 0;

    int picture = -1;  // none yet: a char has nothing to be cut from
    std::array<bool, 256> defined{};
    size_t pos = headerEnd;
    while (pos != std::string::npos && pos < data_.size()) {
        pos = data_.find_first_not_of("\r\n", pos);
        if (pos == std::string::npos) break;
        const size_t lineEnd = data_.find_first_of("\r\n", pos);
        const std::string line = data_.substr(pos, lineEnd == std::string::npos ? std::string::npos : lineEnd - pos);
        pos = lineEnd;

        if (StartsWith(line, "Bitmap")) {
            CLineScanner scanner(line, 6);
            if (!scanner.Expect('=')) continue;
            const std::string name = scanner.Token();
            if (name.empty()) continue;
            // The glyphs read so far stay, without a picture to draw from.
            if (!AddPicture(0, ReplaceFileName(fontFile_, name))) return 0;
            picture = static_cast<int>(description_.pages.size()) - 1;
        } else if (StartsWith(line, "Char")) {
            unsigned code = 0;
            const size_t after = ParseCharCode(line, code);
            if (after == std::string::npos || code > 255) continue;
            CLineScanner scanner(line, after);
            int values[6];
            bool complete = true;
            for (int& value : values) complete = complete && scanner.Expect(',') && scanner.Int(value);
            // The first definition of a code wins.
            if (!complete || picture < 0 || defined[code]) continue;
            defined[code] = true;
            SCharDescription record;
            record.page = picture;
            record.x = values[0];
            record.y = values[1];
            record.width = values[2];
            record.height = values[3];
            record.pre = values[4];
            record.post = values[5];
            description_.glyphRecords.emplace_back(static_cast<int>(code), record);
        }
    }
    return 0;
}

}  // namespace OstrinEngine::fontFiles
