#include "profile/XMLDocument.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Player files are a few kilobytes; anything near this is not one of ours.
constexpr long kMaxFileSize = 16L * 1024 * 1024;
// Player files nest four levels; the parser recurses once per level.
constexpr int kMaxDepth = 64;

const char kIndentStep[] = "    ";

// True when an "&" at this place begins what the parser decodes: a predefined entity or a
// character reference.
bool StartsReference(const std::string& text, size_t at) {
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* entity : kEntities)
        if (text.compare(at, std::strlen(entity), entity) == 0) return true;
    if (text.compare(at, 2, "&#") != 0) return false;
    size_t digit = at + 2;
    const bool hex = digit < text.size() && text[digit] == 'x';
    if (hex) ++digit;
    const size_t first = digit;
    while (digit < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[digit]))
                                       : std::isdigit(static_cast<unsigned char>(text[digit]))))
        ++digit;
    return digit > first && digit < text.size() && text[digit] == ';';
}

// The parser drops a lone "&" (one that begins no reference) and refuses a "&#" that is not
// one; files written before values were escaped hold them as they stood. Each becomes "&amp;"
// before parsing, so it reads back as the "&" that was written. Character data sections are
// read as they stand and keep theirs.
std::string ProtectLoneAmpersands(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = text.find("]]>", i);
            const size_t stop = end == std::string::npos ? text.size() : end + 3;
            out.append(text, i, stop - i);
            i = stop - 1;
            continue;
        }
        if (text[i] == '&' && !StartsReference(text, i))
            out += "&amp;";
        else
            out += text[i];
    }
    return out;
}

// What the parser would otherwise change or refuse: a quote, "<", line breaks and an "&" that
// begins a reference. A lone "&" and ">" stay as they are, so files written before any escaping
// read and write back byte for byte.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += "&#9;"; break;
            case '&': out += StartsReference(text, i) ? "&amp;" : "&"; break;
            default: out += c;
        }
    }
    return out;
}

// Element text is read with its white space condensed: blanks that lead, trail or repeat are
// written as references so that they come back.
std::string EscapeText(const std::string& text) {
    const std::string escaped = Escape(text);
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        const bool keep = escaped[i] != ' ' || (i > 0 && i + 1 < escaped.size() && escaped[i - 1] != ' ' &&
                                                escaped[i + 1] != ' ');
        out += keep ? escaped.substr(i, 1) : std::string("&#32;");
    }
    return out;
}

// How deep the markup nests, counted as the parser will walk it; stops counting past the limit.
bool NestingWithin(const std::string& text, int maxDepth) {
    int depth = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        const char* closing = text.compare(at, 4, "<!--") == 0        ? "-->"
                              : text.compare(at, 9, "<![CDATA[") == 0 ? "]]>"
                              : text.compare(at, 2, "<?") == 0        ? "?>"
                              : text.compare(at, 2, "<!") == 0        ? ">"
                                                                      : nullptr;
        if (closing) {
            const size_t end = text.find(closing, at);
            if (end == std::string::npos) return true;
            at = end + std::strlen(closing);
            continue;
        }
        const bool endTag = at + 1 < text.size() && text[at + 1] == '/';
        char quote = 0;
        size_t end = at + 1;
        for (; end < text.size() && (quote || text[end] != '>'); ++end) {
            if (quote) {
                if (text[end] == quote) quote = 0;
            } else if (text[end] == '"' || text[end] == '\'') {
                quote = text[end];
            }
        }
        if (end >= text.size()) return true;
        if (endTag) {
            --depth;
        } else if (text[end - 1] != '/') {
            if (++depth > maxDepth) return false;
        }
        at = end + 1;
    }
    return true;
}

void Convert(const TiXmlElement& parsed, XMLDocument::XMLElement& target) {
    const TiXmlNode* first = parsed.FirstChild();
    if (first && first->ToText()) target.SetText(first->Value());
    for (const TiXmlAttribute* attribute = parsed.FirstAttribute(); attribute; attribute = attribute->Next())
        target.AddAttribute(attribute->Name(), attribute->Value());
    for (const TiXmlElement* child = parsed.FirstChildElement(); child; child = child->NextSiblingElement()) {
        auto element = std::make_shared<XMLDocument::XMLElement>(child->Value());
        Convert(*child, *element);
        target.AppendElement(element);
    }
}

bool ReadFile(const std::string& path, std::string& out) {
    std::FILE* file = platform::Os().OpenRegularFile(platform::Os().ResolvePath(path));
    if (!file) return false;
    out.clear();
    char buffer[8192];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        out.append(buffer, n);
        if (static_cast<long>(out.size()) > kMaxFileSize) {
            ok = false;
            break;
        }
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

}  // namespace

// --- attributes and elements ---------------------------------------------------------------

std::string XMLDocument::XMLAttribute::GetString() const { return name + "=\"" + Escape(value) + "\""; }

void XMLDocument::XMLElement::AddAttribute(const std::string& name, const std::string& value) {
    attributes_.push_back(std::make_shared<XMLAttribute>(name, value));
}

void XMLDocument::XMLElement::AddElement(XMLElement* element) { children_.emplace_back(element); }

void XMLDocument::XMLElement::AppendElement(const std::shared_ptr<XMLElement>& element) {
    if (element) children_.push_back(element);
}

std::vector<XMLDocument::XMLAttribute*> XMLDocument::XMLElement::GetAttributes() const {
    std::vector<XMLAttribute*> out;
    for (const auto& attribute : attributes_) out.push_back(attribute.get());
    return out;
}

XMLDocument::XMLAttribute* XMLDocument::XMLElement::GetAttribute(const std::string& name) const {
    return FindAttribute(name).get();
}

std::shared_ptr<XMLDocument::XMLAttribute> XMLDocument::XMLElement::FindAttribute(const std::string& name) const {
    for (const auto& attribute : attributes_)
        if (attribute->name == name) return attribute;
    return nullptr;
}

bool XMLDocument::XMLElement::HasAttribute(const std::string& name) const { return FindAttribute(name) != nullptr; }

std::string XMLDocument::XMLElement::GetAttributeValue(const std::string& name) const {
    const auto attribute = FindAttribute(name);
    return attribute ? attribute->value : std::string();
}

std::vector<XMLDocument::XMLElement*> XMLDocument::XMLElement::GetElements() const {
    std::vector<XMLElement*> out;
    for (const auto& child : children_) out.push_back(child.get());
    return out;
}

XMLDocument::XMLElement* XMLDocument::XMLElement::FindElement(const std::string& name) const {
    for (const auto& child : children_)
        if (child->name_ == name) return child.get();
    return nullptr;
}

std::shared_ptr<XMLDocument::XMLElement> XMLDocument::XMLElement::FindLastElement(const std::string& name) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->name_ == name) return *it;
    return nullptr;
}

std::string XMLDocument::XMLElement::GetString(const std::string& indent) const { return Write(indent, true); }

std::string XMLDocument::XMLElement::GetPlainString(const std::string& indent) const { return Write(indent, false); }

std::string XMLDocument::XMLElement::Write(const std::string& indent, bool escaped) const {
    std::string out = indent + "<" + name_;
    for (const auto& attribute : attributes_)
        out += " " + (escaped ? attribute->GetString() : attribute->name + "=\"" + attribute->value + "\"");
    if (text_.empty() && children_.empty()) return out + "/>";
    out += ">";
    out += text_.empty() ? std::string("\n") : (escaped ? EscapeText(text_) : text_);
    for (const auto& child : children_) out += child->Write(indent + kIndentStep, escaped) + "\n";
    if (text_.empty()) out += indent;
    return out + "</" + name_ + ">";
}

// --- the document ---------------------------------------------------------------------------

XMLDocument::XMLDocument(const std::string& rootName) : root_(std::make_shared<XMLElement>(rootName)) {}

XMLDocument::~XMLDocument() = default;

bool XMLDocument::Load(const std::string& path) {
    std::string text;
    if (path.empty() || !ReadFile(path, text)) {
        errorId_ = kErrorOpeningFile;
        return false;
    }
    // Read as the library reads a file: up to the first zero byte, line ends made "\n", and
    // bytes taken as they stand (a save holds whatever bytes its names were written with).
    text.resize(std::strlen(text.c_str()));
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::string normalised;
    normalised.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normalised += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            normalised += text[i];
        }
    }
    if (!NestingWithin(normalised, kMaxDepth)) {
        errorId_ = TiXmlBase::TIXML_ERROR;
        return false;
    }
    TiXmlDocument parsed;
    parsed.Parse(ProtectLoneAmpersands(normalised).c_str(), nullptr, TIXML_ENCODING_LEGACY);
    errorId_ = parsed.ErrorId();
    if (parsed.Error()) return false;
    const TiXmlElement* first = parsed.RootElement();
    if (!first) {
        // Only a declaration or comments: nothing to replace the root with.
        errorId_ = TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        return false;
    }
    auto root = std::make_shared<XMLElement>(first->Value());
    Convert(*first, *root);
    root_ = root;
    return true;
}

bool XMLDocument::Save(const std::string& path) const {
    if (path.empty()) return false;
    std::string text = root_->GetString("");
    std::string content;
    content.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') content += '\r';
        content += c;
    }
    const std::filesystem::path real(platform::Os().ResolvePath(path));
    std::error_code error;
    if (real.has_parent_path()) std::filesystem::create_directories(real.parent_path(), error);
    if (!platform::Os().ReplaceFile(path, content)) {
        CLog::Instance()->Error("Unable to save " + path + ": the file cannot be written.");
        return false;
    }
    return true;
}

// --- text converters ------------------------------------------------------------------------

int StringToInt(const std::string& text) {
    std::istringstream in(text);
    int value = 0;
    in >> value;
    return in.fail() ? 0 : value;
}

float StringToFloat(const std::string& text) {
    const size_t d = text.find('d');
    float value = 0.0f;
    if (d != std::string::npos && d + 1 == text.size()) {
        std::istringstream in(text.substr(0, d));
        in >> value;
        return in.fail() ? 0.0f : value * 0.017453292f;
    }
    std::istringstream in(text);
    in >> value;
    return in.fail() ? 0.0f : value;
}

bool StringToBool(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return StringToInt(text) != 0;
}

}  // namespace OstrinEngine
