#include "core/gfx/FontLoaderXmlFormat.h"

#include <tinyxml.h>
#include <utf8.h>

#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "base/ContentPath.h"
#include "base/XmlNesting.h"
#include "util/Log.h"

namespace OstrinEngine::fontFiles {
namespace {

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

// Integer and float texts, read the way the engine's XML document reads them: leading blanks,
// optional sign, digits up to the first other character; no number gives 0.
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

int CFontLoaderXmlFormat::Load() {
    description_.Clear();
    description_.heightOfTallestGlyph = true;
    // Refused whole: the font is left as the core's own form would find it, empty.
    auto refuse = [this] {
        description_.Clear();
        description_.bitmapMetrics = false;
        return -1;
    };
    const std::string text = WholeUtf8(data_);
    // The XML library recurses once per nested element; its depth is measured first.
    if (!XmlNestingWithin(text, kMaxXmlDepth, XmlParseEncoding::Detect)) {
        CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "' nests its elements deeper than a font does.");
        return refuse();
    }
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root) {
        CLog::Instance().WarningToStandardErrorOnly("Font file '" + fontFile_ + "' is not a readable XML document.");
        return refuse();
    }
    const std::string folder = ExtractFilePath(fontFile_);
    std::map<int, int> pictureOfPage;  // the picture each page has at this point of the file

    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->ValueStr();
        if (name == "info") {
            const char* spacing = child->Attribute("spacing");
            const std::string text = spacing ? spacing : "";
            const size_t comma = text.find(',');
            description_.glyphSpacingX = FloatText(text.substr(0, comma));
            description_.glyphSpacingY =
                comma == std::string::npos ? description_.glyphSpacingX : FloatText(text.substr(comma + 1));
        } else if (name == "pages") {
            for (const TiXmlElement* page = child->FirstChildElement("page"); page;
                 page = page->NextSiblingElement("page")) {
                const std::optional<int> id = IntAttribute(*page, "id");
                const char* file = page->Attribute("file");
                if (!id || !file) {
                    Skip("a page without its id or file");
                    continue;
                }
                if (*id < 0 || *id >= kMaxFontPages) {
                    Skip("page id " + std::to_string(*id));
                    continue;
                }
                // A font in the working folder has no folder: its pages are beside it, not at
                // the root of the file system.
                if (!AddPicture(*id, folder.empty() ? std::string(file) : folder + "/" + file)) return refuse();
                pictureOfPage[*id] = static_cast<int>(description_.pages.size()) - 1;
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
                    Skip(std::string("a char without its ") + missing);
                    continue;
                }
                const int id = values[0], page = values[8];
                if (id == -1) continue;  // the invalid-character record, which fonts do not use
                if (id < 0) {
                    Skip("char id " + std::to_string(id));
                    continue;
                }
                const auto picture = pictureOfPage.find(page);
                if (picture == pictureOfPage.end()) {
                    Skip("char " + std::to_string(id) + " on page " + std::to_string(page) + ", which has no picture");
                    continue;
                }
                SCharDescription record;
                record.page = picture->second;
                record.x = values[1];
                record.y = values[2];
                record.width = values[3];
                record.height = values[4];
                record.xOffset = values[5];
                record.yOffset = values[6];
                record.xAdvance = values[7];
                description_.glyphRecords.emplace_back(id, record);
            }
        }
    }
    description_.bitmapMetrics = true;
    return 0;
}

}  // namespace OstrinEngine::fontFiles
