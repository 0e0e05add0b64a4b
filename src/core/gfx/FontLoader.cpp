/*
 * Shared steps of the font-file readers: the chnl-to-mask table, page paths made from the font
 * file's folder, and filing chars, kerning pairs and pictures into the description being filled.
 * Fail empties the description and answers -1, while Skip only logs, so a reader calls Fail only
 * when it stops reading. Finish is the normal last step and answers 0.
 */
#include "core/gfx/FontLoader.h"

#include <algorithm>

#include "util/Log.h"

namespace OstrinEngine::fontFiles {

int ChannelMask(int chnl) {
    switch (chnl) {
        case 1: return 0x10000;
        case 2: return 0x100;
        case 4: return 1;
        case 8: return 0x1000000;
        default: return 0;
    }
}

CFontLoader::CFontLoader(const std::string& data, SFontDescription& description, const std::string& fontFile)
    : data_(data), description_(description), fontFile_(fontFile) {}

std::string CFontLoader::MakePagePath(const std::string& fontFile, const std::string& pageFile) {
    std::string folder = fontFile;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const size_t separator = folder.rfind('\\');
    folder.resize(separator == std::string::npos ? 0 : separator + 1);
    return folder + pageFile;
}

int CFontLoader::Fail(const std::string& reason) {
    description_.Clear();
    CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "' is damaged: " + reason + ".");
    return -1;
}

void CFontLoader::Skip(const std::string& what) {
    CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "': " + what + "; skipped.");
}

int CFontLoader::Finish() {
    // A char on a page the file does not have is kept: it becomes a glyph without a picture,
    // which takes its room in a line and draws nothing.
    for (const auto& [id, record] : description_.chars) {
        if (static_cast<size_t>(record.page) < description_.pages.size()) continue;
        CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "': char " + std::to_string(id) +
                                                    " on page " + std::to_string(record.page) + " of " +
                                                    std::to_string(description_.pages.size()) + " draws nothing.");
    }
    return 0;
}

void CFontLoader::AddChar(int64_t id, const SCharDescription& record) {
    // The -1 record goes to invalidChar, and a repeated id replaces the earlier record in chars.
    if (id == -1) {
        description_.invalidChar = record;
    } else if (id < 0 || id > INT32_MAX) {
        Skip("char id " + std::to_string(id));
    } else {
        description_.chars[static_cast<int>(id)] = record;
    }
}

void CFontLoader::AddKerningPair(int64_t first, int64_t second, int16_t amount) {
    // A pair whose first id is outside 0..255, or whose first char has no record yet, is dropped
    // without a log line.
    if (first < 0 || first > 255) return;
    auto found = description_.chars.find(static_cast<int>(first));
    if (found == description_.chars.end()) return;
    found->second.kerning.emplace_back(static_cast<int>(second), amount);
}

bool CFontLoader::AddPicture(int page, const std::string& path) {
    description_.pages.push_back(path);
    description_.pageNumbers.push_back(page);
    // The loader gets the new picture's index. On refusal both lists are popped together, so pages
    // and pageNumbers keep the same length.
    if (!loadPicture_ || loadPicture_(description_.pages.size() - 1)) return true;
    description_.pages.pop_back();
    description_.pageNumbers.pop_back();
    return false;
}

}  // namespace OstrinEngine::fontFiles
