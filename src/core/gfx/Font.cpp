// The font's glyph table, its pages and the loading of its description files.
#include "core/gfx/Font.h"

#include <tinyxml.h>
#include <utf8.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/ContentPath.h"
#include "base/XmlNesting.h"
#include "core/gfx/FontDescription.h"
#include "core/gfx/FontLoaderBinaryFormat.h"
#include "core/gfx/FontLoaderTextFormat.h"
#include "util/Log.h"
#include "core/ResourceFile.h"

namespace OstrinEngine {
namespace {

constexpr char32_t kLastDirectCode = 0xFFFE;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The font file's path with its file-name part (after the last "\\", else the last "/")
// replaced by another name.
std::string ReplaceFileName(const std::string& path, const std::string& name) {
    size_t separator = path.rfind('\\');
    if (separator == std::string::npos) separator = path.rfind('/');
    return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + name;
}

// A cursor over one line of the core's own form.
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
        if (end == start || parsed < INT32_MIN || parsed > INT32_MAX) return false;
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

// Deeper than a font file's elements ever go (font, chars, char).
constexpr int kMaxXmlDepth = 16;

// The XML library steps over a UTF-8 sequence by its first byte, so a sequence cut short by the
// end of the text would carry it past the end: the text it reads stops where the library would
// stop (the first zero byte) and has every malformed sequence replaced.
std::string WholeUtf8(const std::string& data) {
    std::string text = data.substr(0, data.find('\0'));
    if (utf8::is_valid(text.begin(), text.end())) return text;
    std::string replaced;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(replaced));
    return replaced;
}

// The XML form's integer and float texts, read the way the engine's XML document reads them:
// leading blanks, optional sign, digits up to the first other character; no number gives 0.
std::optional<int> IntAttribute(const TiXmlElement& element, const char* name) {
    const char* text = element.Attribute(name);
    if (!text) return std::nullopt;
    std::istringstream stream(text);
    int value = 0;
    stream >> value;
    return value;
}

// A trailing "d" marks degrees.
float FloatText(const std::string& text) {
    std::string number = text;
    float factor = 1.0f;
    const size_t d = text.find('d');
    if (d != std::string::npos && d + 1 == text.size()) {
        number = text.substr(0, d);
        factor = 0.017453292f;
    }
    std::istringstream stream(number);
    float value = 0.0f;
    stream >> value;
    return value * factor;
}

}  // namespace

ostFont::ostFont() = default;

ostFont::ostFont(const std::string& fileName, bool mipmaps) : fileName_(fileName) {
    std::string data;
    if (!ReadResourceFile(fileName, data)) return;

    if (StartsWith(data, "BMF")) {
        fontFiles::SFontDescription description;
        fontFiles::CFontLoaderBinaryFormat loader(data, description, fileName);
        if (loader.Load() == 0) BuildFromDescription(description);
        bitmapMetrics_ = true;
    } else if (StartsWith(data, "<?x")) {
        // A failed XML form leaves the font as the core's own form would find it: empty.
        if (!LoadXmlDescription(data)) Reject("");
    } else if (StartsWith(data, "[OS")) {
        LoadTextDescription(data, mipmaps);
    } else {
        fontFiles::SFontDescription description;
        fontFiles::CFontLoaderTextFormat loader(data, description, fileName);
        if (loader.Load() == 0) BuildFromDescription(description);
        bitmapMetrics_ = true;
    }
}

ostFont::~ostFont() { FreePages(); }

void ostFont::FreePages() {
    // The font owns its page textures.
    for (const SPage& page : pages_) {
        if (page.texture) retiredTextures_.push_back(page.texture);
    }
    pages_.clear();
    for (ostTexture texture : retiredTextures_) core_->Texture_Free(texture);
    retiredTextures_.clear();
}

void ostFont::LoadTextDescription(const std::string& data, bool mipmaps) {
    const size_t headerEnd = data.find_first_of("\r\n");
    if (data.substr(0, headerEnd) != "[OSTFONT]") return;

    size_t pos = headerEnd;
    while (pos != std::string::npos && pos < data.size()) {
        pos = data.find_first_not_of("\r\n", pos);
        if (pos == std::string::npos) break;
        const size_t lineEnd = data.find_first_of("\r\n", pos);
        const std::string line = data.substr(pos, lineEnd == std::string::npos ? std::string::npos : lineEnd - pos);
        pos = lineEnd;

        if (StartsWith(line, "Bitmap")) {
            CLineScanner scanner(line, 6);
            if (!scanner.Expect('=')) continue;
            const std::string name = scanner.Token();
            if (name.empty()) continue;
            // The glyphs read so far stay, without a picture to draw from.
            if (!LoadPage(0, ReplaceFileName(fileName_, name), mipmaps)) return;
        } else if (StartsWith(line, "Char")) {
            unsigned code = 0;
            const size_t after = ParseCharCode(line, code);
            if (after == std::string::npos || code > 255) continue;
            CLineScanner scanner(line, after);
            int values[6];
            bool complete = true;
            for (int& value : values) complete = complete && scanner.Expect(',') && scanner.Int(value);
            if (!complete || !HasPage(0) || GetGlyph(code)) continue;
            SGlyph glyph;
            glyph.page = 0;
            glyph.texture = pages_[0].texture;
            glyph.x = static_cast<float>(values[0]);
            glyph.y = static_cast<float>(values[1]);
            glyph.width = static_cast<float>(values[2]);
            glyph.height = static_cast<float>(values[3]);
            glyph.pre = static_cast<float>(values[4]);
            glyph.post = static_cast<float>(values[5]);
            AddGlyph(code, glyph);
            height_ = std::max(height_, glyph.height);
        }
    }
}

bool ostFont::LoadXmlDescription(const std::string& data) {
    const std::string text = WholeUtf8(data);
    // The XML library recurses once per nested element; its depth is measured first.
    if (!XmlNestingWithin(text, kMaxXmlDepth, XmlParseEncoding::Detect)) {
        CLog::Instance()->Warning("Font file '" + fileName_ + "' nests its elements deeper than a font does.");
        return false;
    }
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root) {
        CLog::Instance()->Warning("Font file '" + fileName_ + "' is not a readable XML document.");
        return false;
    }
    const std::string folder = ExtractFilePath(fileName_);

    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        if (name == "info") {
            const char* spacing = child->Attribute("spacing");
            const std::string text = spacing ? spacing : "";
            const size_t comma = text.find(',');
            const float x = FloatText(text.substr(0, comma));
            const float y = comma == std::string::npos ? x : FloatText(text.substr(comma + 1));
            SetGlyphSpacing(x, y);
        } else if (name == "pages") {
            for (const TiXmlElement* page = child->FirstChildElement("page"); page;
                 page = page->NextSiblingElement("page")) {
                const std::optional<int> id = IntAttribute(*page, "id");
                const char* file = page->Attribute("file");
                if (!id || !file) {
                    SkipEntry("a page without its id or file");
                    continue;
                }
                if (*id < 0 || *id >= fontFiles::kMaxFontPages) {
                    SkipEntry("page id " + std::to_string(*id));
                    continue;
                }
                // A font in the working folder has no folder: its pages are beside it, not at
                // the root of the file system.
                if (!LoadPage(*id, folder.empty() ? std::string(file) : folder + "/" + file, false)) return false;
            }
        } else if (name == "chars") {
            // The count attribute is not trusted with sizing anything: the elements are counted.
            static const char* const kKeys[] = {"id", "x", "y", "width", "height", "xoffset", "yoffset",
                                                "xadvance", "page"};
            for (const TiXmlElement* ch = child->FirstChildElement("char"); ch; ch = ch->NextSiblingElement("char")) {
                int values[9];
                const char* missing = nullptr;
                for (int i = 0; i < 9 && !missing; ++i) {
                    const std::optional<int> value = IntAttribute(*ch, kKeys[i]);
                    if (value) {
                        values[i] = *value;
                    } else {
                        missing = kKeys[i];
                    }
                }
                if (missing) {
                    SkipEntry(std::string("a char without its ") + missing);
                    continue;
                }
                const int id = values[0], page = values[8];
                if (id == -1) continue;  // the invalid-character record, which fonts do not use
                if (id < 0) {
                    SkipEntry("char id " + std::to_string(id));
                    continue;
                }
                if (!HasPage(page)) {
                    SkipEntry("char " + std::to_string(id) + " on page " + std::to_string(page) + ", which has no picture");
                    continue;
                }
                SGlyph glyph;
                glyph.page = page;
                glyph.texture = pages_[static_cast<size_t>(page)].texture;
                glyph.x = static_cast<float>(values[1]);
                glyph.y = static_cast<float>(values[2]);
                glyph.width = static_cast<float>(values[3]);
                glyph.height = static_cast<float>(values[4]);
                glyph.xOffset = static_cast<float>(values[5]);
                glyph.yOffset = static_cast<float>(values[6]);
                glyph.xAdvance = static_cast<float>(values[7]);
                AddGlyph(static_cast<char32_t>(id), glyph);
                height_ = std::max(height_, glyph.height);
            }
        }
    }
    bitmapMetrics_ = true;
    return true;
}

void ostFont::BuildFromDescription(const fontFiles::SFontDescription& description) {
    for (size_t page = 0; page < description.pages.size(); ++page) {
        if (!LoadPage(static_cast<int>(page), description.pages[page], false)) return;
    }
    height_ = description.scale * description.lineHeight;
    glyphs_.reserve(description.chars.size());
    for (const auto& [id, record] : description.chars) {
        // The loaders refuse records on pages the file does not name.
        if (!HasPage(record.page)) continue;
        SGlyph glyph;
        glyph.page = record.page;
        glyph.texture = pages_[record.page].texture;
        glyph.x = record.x;
        glyph.y = record.y;
        glyph.width = record.width;
        glyph.height = record.height;
        glyph.xOffset = record.xOffset;
        glyph.yOffset = record.yOffset;
        glyph.xAdvance = record.xAdvance;
        AddGlyph(static_cast<char32_t>(id), glyph);
    }
}

bool ostFont::LoadPage(int page, const std::string& path, bool mipmaps) {
    if (page < 0 || page >= fontFiles::kMaxFontPages) return false;
    const ostTexture texture = core_->Texture_Load(path.c_str(), 0, mipmaps);
    if (!texture) return false;
    if (static_cast<size_t>(page) >= pages_.size()) pages_.resize(static_cast<size_t>(page) + 1);
    SPage& entry = pages_[static_cast<size_t>(page)];
    // A page named again (a second "Bitmap" line) replaces the earlier picture; glyphs made
    // before still draw from the old one, so it lives as long as the font.
    if (entry.texture) retiredTextures_.push_back(entry.texture);
    entry = SPage{path, texture, true};
    return true;
}

void ostFont::SkipEntry(const std::string& what) const {
    CLog::Instance()->Warning("Font file '" + fileName_ + "': " + what + "; skipped.");
}

void ostFont::Reject(const std::string& reason) {
    FreePages();
    glyphs_.clear();
    directTable_.clear();
    farMap_.clear();
    height_ = 0.0f;
    glyphSpacingX_ = glyphSpacingY_ = 0.0f;
    if (!reason.empty()) CLog::Instance()->Warning("Font file '" + fileName_ + "' is damaged: " + reason + ".");
}

const ostFont::SGlyph* ostFont::GetGlyph(char32_t code) const {
    if (code < directTable_.size()) {
        const int32_t index = directTable_[code];
        return index < 0 ? nullptr : &glyphs_[static_cast<size_t>(index)];
    }
    auto found = farMap_.find(code);
    return found == farMap_.end() ? nullptr : &glyphs_[static_cast<size_t>(found->second)];
}

void ostFont::AddGlyph(char32_t code, const SGlyph& glyph) {
    const auto index = static_cast<int32_t>(glyphs_.size());
    glyphs_.push_back(glyph);
    SGlyph& added = glyphs_.back();
    if (!added.sprite) added.sprite = std::make_shared<ostSprite>(added.texture, added.x, added.y, added.width, added.height);
    added.sprite->SetZ(z_);
    added.sprite->SetBlendMode(blend_);
    if (code > kLastDirectCode) {
        farMap_[code] = index;
        return;
    }
    if (code >= directTable_.size()) directTable_.resize(code + 1, -1);
    directTable_[code] = index;
}

void ostFont::SetTexture(int page, ostTexture texture) {
    if (!texture || page < 0 || page >= fontFiles::kMaxFontPages) return;
    if (static_cast<size_t>(page) >= pages_.size()) pages_.resize(static_cast<size_t>(page) + 1);
    SPage& entry = pages_[static_cast<size_t>(page)];
    if (entry.texture && entry.texture != texture) retiredTextures_.push_back(entry.texture);
    entry.texture = texture;
    entry.loaded = true;
}

ostTexture ostFont::GetTexture(int page) const {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) return nullptr;
    return pages_[static_cast<size_t>(page)].texture;
}

bool ostFont::HasPage(int page) const {
    return page >= 0 && static_cast<size_t>(page) < pages_.size() && pages_[static_cast<size_t>(page)].loaded;
}

void ostFont::SetBlendMode(int blend) {
    if (blend == blend_) return;
    blend_ = blend;
    for (SGlyph& glyph : glyphs_) glyph.sprite->SetBlendMode(blend);
}

void ostFont::SetZ(float z) {
    z_ = z;
    for (SGlyph& glyph : glyphs_) glyph.sprite->SetZ(z);
}

}  // namespace OstrinEngine
