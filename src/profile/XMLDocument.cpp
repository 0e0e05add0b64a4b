#include "profile/XMLDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "base/XmlNesting.h"
#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

const char kIndentStep[] = "    ";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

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

bool StartsWithIgnoringCase(const std::string& text, size_t at, const char* part) {
    for (size_t i = 0; part[i]; ++i)
        if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != part[i]) return false;
    return true;
}

// The text as the parser is given it. The parser drops a lone "&" (one that begins no reference)
// and refuses a "&#" that is not one; files written before values were escaped hold them as they
// stood. Each becomes "&amp;", so it reads back as the "&" that was written. Character data
// sections and comments are read as they stand and keep theirs. A processing instruction
// (which the tree does not keep) becomes an empty comment: the parser would end it at its first
// ">" and stop reading at the rest, although it is well formed.
std::string PrepareForParser(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto copyThrough = [&](size_t& i, const char* end) {
        const size_t found = text.find(end, i);
        const size_t stop = found == std::string::npos ? text.size() : found + std::strlen(end);
        out.append(text, i, stop - i);
        i = stop;
    };
    char quote = 0;
    bool inTag = false;
    // The next "?>" is looked for once per stretch it ends, not once per "<?" before it: a file
    // of "<?" alone would otherwise be searched to its end from each.
    size_t instructionEnd = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!inTag && c == '<') {
            if (text.compare(i, 9, "<![CDATA[") == 0) {
                copyThrough(i, "]]>");
            } else if (text.compare(i, 4, "<!--") == 0) {
                copyThrough(i, "-->");
            } else if (text.compare(i, 2, "<?") == 0 && !(StartsWithIgnoringCase(text, i, "<?xml") && i + 5 < text.size() &&
                                                          (IsBlank(text[i + 5]) || text[i + 5] == '?'))) {
                if (instructionEnd != std::string::npos && instructionEnd < i + 2)
                    instructionEnd = text.find("?>", i + 2);
                const size_t end = instructionEnd;
                if (end == std::string::npos) {
                    copyThrough(i, ">");
                } else {
                    // As the parser reads an empty comment: a file of nothing else still parses.
                    out += "<!---->";
                    i = end + 2;
                }
            } else if (text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "<?") == 0) {
                copyThrough(i, ">");
            } else {
                inTag = true;
                out += c;
                ++i;
            }
            continue;
        }
        if (inTag && quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (inTag && c == quote) {
            quote = 0;
        } else if (inTag && quote == 0 && c == '>') {
            inTag = false;
        } else if (c == '&' && !StartsReference(text, i)) {
            out += "&amp;";
            ++i;
            continue;
        }
        out += c;
        ++i;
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
            default:
                // The other control bytes, the zero byte among them, travel as references.
                if (static_cast<unsigned char>(c) < 0x20)
                    out += "&#" + std::to_string(static_cast<int>(c)) + ";";
                else
                    out += c;
        }
    }
    return out;
}

// Element text is read with its white space condensed: blanks that lead, trail or repeat are
// written as references so that they come back. A text of blanks alone would still be dropped
// whole, references or not; a character data section keeps it (but for a carriage return,
// which the reader turns into a line break).
std::string EscapeText(const std::string& text) {
    if (!text.empty() && std::all_of(text.begin(), text.end(), IsBlank) && text.find('\r') == std::string::npos)
        return "<![CDATA[" + text + "]]>";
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

// Without recursion: the parsed tree is within the nesting limit, but the limit is the parser's
// concern, not this copy's. Values are taken whole: a zero byte written as a reference stays.
void Convert(const TiXmlElement& parsed, XMLDocument::XMLElement& target) {
    std::vector<std::pair<const TiXmlElement*, XMLDocument::XMLElement*>> pending{{&parsed, &target}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        const TiXmlNode* first = from->FirstChild();
        if (first && first->ToText()) to->SetText(first->ValueStr());
        for (const TiXmlAttribute* attribute = from->FirstAttribute(); attribute; attribute = attribute->Next())
            to->AddAttribute(attribute->NameTStr(), attribute->ValueStr());
        for (const TiXmlElement* child = from->FirstChildElement(); child; child = child->NextSiblingElement()) {
            auto element = std::make_shared<XMLDocument::XMLElement>(child->ValueStr());
            to->AppendElement(element);
            pending.emplace_back(child, element.get());
        }
    }
}

// The first place where two trees differ, as a path of element names; empty when they are the
// same.
std::string FirstDifference(const XMLDocument::XMLElement& a, const XMLDocument::XMLElement& b) {
    std::vector<std::pair<const XMLDocument::XMLElement*, const XMLDocument::XMLElement*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        const std::vector<XMLDocument::XMLAttribute*> leftAttributes = left->GetAttributes();
        const std::vector<XMLDocument::XMLAttribute*> rightAttributes = right->GetAttributes();
        const std::vector<XMLDocument::XMLElement*> leftChildren = left->GetElements();
        const std::vector<XMLDocument::XMLElement*> rightChildren = right->GetElements();
        bool same = left->GetName() == right->GetName() && left->GetText() == right->GetText() &&
                    leftAttributes.size() == rightAttributes.size() && leftChildren.size() == rightChildren.size();
        for (size_t i = 0; same && i < leftAttributes.size(); ++i)
            same = leftAttributes[i]->name == rightAttributes[i]->name && leftAttributes[i]->value == rightAttributes[i]->value;
        if (!same) return "element \"" + left->GetName() + "\"";
        for (size_t i = 0; i < leftChildren.size(); ++i) pending.emplace_back(leftChildren[i], rightChildren[i]);
    }
    return {};
}

// The text of a file as the parser reads it into a tree: up to the first zero byte, line ends
// made "\n", bytes taken as they stand (a save holds whatever bytes its names were written
// with). 0, with the tree, when it parses; else the error id, with the reason in *why. Content
// after a whole root element is read as the parser reads it, past it (*pastRoot says where, when
// given: the next save of the tree would not keep it).
int ParseFileText(std::string text, std::shared_ptr<XMLDocument::XMLElement>& root, std::string* why,
                  std::string* pastRoot = nullptr) {
    const size_t zero = std::strlen(text.c_str());
    // Zero bytes at the end are what a disk may leave after a crash; content behind one is kept
    // only behind a whole root.
    std::string behindZero;
    if (zero < text.size() && !std::all_of(text.begin() + zero, text.end(), [](char c) { return c == '\0' || IsBlank(c); }))
        behindZero = "a zero byte at byte " + std::to_string(zero);
    text.resize(zero);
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
    const std::string parsedText = PrepareForParser(normalised);
    // The parser recurses once per level, and so does freeing what it built.
    if (!XmlNestingWithin(parsedText, XMLDocument::kMaxDepth, XmlParseEncoding::Legacy)) {
        *why = "its elements nest deeper than " + std::to_string(XMLDocument::kMaxDepth) + " levels";
        return XMLDocument::kErrorTooDeep;
    }
    TiXmlDocument parsed;
    const char* stop = parsed.Parse(parsedText.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (parsed.Error()) {
        *why = std::string(parsed.ErrorDesc()) + " (line " + std::to_string(parsed.ErrorRow()) + ", column " +
               std::to_string(parsed.ErrorCol()) + ")";
        return parsed.ErrorId();
    }
    // The parser ends without an error at the first top-level thing it cannot read (a stray byte,
    // the rest of a declaration it took for an unknown node). Before the root, what lies behind
    // would read as nothing, and the next save would write nothing over it: the file is damaged.
    const TiXmlElement* first = parsed.RootElement();
    const size_t end = stop ? std::min(static_cast<size_t>(stop - parsedText.c_str()), parsedText.size()) : parsedText.size();
    std::string past = behindZero;
    if (!std::all_of(parsedText.begin() + end, parsedText.end(), IsBlank)) {
        const size_t line = 1 + std::count(parsedText.begin(), parsedText.begin() + end, '\n');
        const size_t lineStart = parsedText.rfind('\n', end == 0 ? 0 : end - 1);
        const size_t column = end - (lineStart == std::string::npos || end == 0 ? 0 : lineStart + 1) + 1;
        past = "line " + std::to_string(line) + ", column " + std::to_string(column) + ", where the reader stops";
    }
    if (!past.empty() && !first) {
        *why = "its content goes on past " + past;
        return XMLDocument::kErrorStopsEarly;
    }
    // The parser reads on past a second root or a stray end tag as nodes of their own. Comments
    // (processing instructions among them, made comments above) are kept by no save anywhere.
    for (const TiXmlNode* node = first ? first->NextSibling() : nullptr; node; node = node->NextSibling()) {
        if (node->ToComment()) continue;
        const char* what = node->ToElement()       ? "a second root element"
                           : node->ToDeclaration() ? "a declaration"
                           : node->ToText()        ? "character data"
                                                   : "an end tag or other markup";
        past = "line " + std::to_string(node->Row()) + ", column " + std::to_string(node->Column()) + ", " + what;
        break;
    }
    if (pastRoot) *pastRoot = past;
    // Only a declaration or comments: it parses, and there is no element to make a root of.
    if (!first) return 0;
    root = std::make_shared<XMLDocument::XMLElement>(first->ValueStr());
    Convert(*first, *root);
    return 0;
}

enum class FileRead { Read, Missing, Unreadable };

// A path that names no regular file is missing; a regular file that cannot be opened or read
// whole, or is larger than a save may be, is unreadable, the reason in *why.
FileRead ReadFile(const std::string& path, std::string& out, std::string* why) {
    const std::string real = platform::Os().ResolvePath(path);
    errno = 0;
    std::FILE* file = platform::Os().OpenRegularFile(real);
    if (!file) {
        const int error = errno;
        std::error_code status;
        if (!std::filesystem::is_regular_file(real, status)) return FileRead::Missing;
        *why = error ? std::strerror(error) : "it cannot be opened";
        return FileRead::Unreadable;
    }
    out.clear();
    char buffer[8192];
    size_t n = 0;
    FileRead result = FileRead::Read;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        out.append(buffer, n);
        if (static_cast<long>(out.size()) > XMLDocument::kMaxFileSize) {
            *why = "it is larger than the " + std::to_string(XMLDocument::kMaxFileSize / (1024 * 1024)) +
                   " MB a save may be";
            result = FileRead::Unreadable;
            break;
        }
    }
    if (result == FileRead::Read && std::ferror(file)) {
        *why = errno ? std::strerror(errno) : "a read failed";
        result = FileRead::Unreadable;
    }
    std::fclose(file);
    return result;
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
    errorText_.clear();
    contentPastRoot_.clear();
    std::string text;
    const FileRead read = path.empty() ? FileRead::Missing : ReadFile(path, text, &errorText_);
    if (read != FileRead::Read) {
        errorId_ = read == FileRead::Missing ? kErrorOpeningFile : kErrorReadingFile;
        if (read == FileRead::Missing) errorText_ = "there is no such file";
        return false;
    }
    std::shared_ptr<XMLElement> root;
    contentPastRoot_.clear();
    errorId_ = ParseFileText(std::move(text), root, &errorText_, &contentPastRoot_);
    if (errorId_ != 0) return false;
    // A file without an element leaves an empty root of the same name rather than none.
    root_ = root ? root : std::make_shared<XMLElement>(root_->GetName());
    return true;
}

bool XMLDocument::Save(const std::string& path) const {
    std::string why;
    return Save(path, &why);
}

bool XMLDocument::Save(const std::string& path, std::string* why) const {
    return SaveAll({{this, path}}, {why})[0];
}

bool XMLDocument::Render(std::string& content, std::string* why) const {
    const std::string text = root_->GetString("");
    content.clear();
    content.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') content += '\r';
        content += c;
    }
    // What the next load could not read, or would read as something else, is never written.
    std::shared_ptr<XMLElement> reread;
    std::string parseFault;
    if (static_cast<long>(content.size()) > kMaxFileSize) {
        *why = "it would be larger than the " + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB a save may be";
    } else if (ParseFileText(text, reread, &parseFault) != 0 || !reread) {
        *why = "it would not read back: " + (reread ? parseFault : std::string("it would hold no element"));
    } else if (const std::string difference = FirstDifference(*root_, *reread); !difference.empty()) {
        *why = "its " + difference + " would read back as something else";
    } else {
        return true;
    }
    return false;
}

std::vector<bool> XMLDocument::SaveAll(const std::vector<std::pair<const XMLDocument*, std::string>>& documents,
                                       const std::vector<std::string*>& whys) {
    std::vector<bool> saved(documents.size(), false);
    std::vector<std::string> reasons(documents.size());
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<size_t> written;
    for (size_t i = 0; i < documents.size(); ++i) {
        const auto& [document, path] = documents[i];
        std::string content;
        if (path.empty()) {
            reasons[i] = "no file is named";
        } else if (document->Render(content, &reasons[i])) {
            const std::filesystem::path real(platform::Os().ResolvePath(path));
            std::error_code error;
            if (real.has_parent_path()) std::filesystem::create_directories(real.parent_path(), error);
            files.emplace_back(path, std::move(content));
            written.push_back(i);
        }
    }
    const std::vector<int> errors = platform::Os().ReplaceFiles(files);
    for (size_t k = 0; k < written.size(); ++k) {
        if (errors[k] == 0)
            saved[written[k]] = true;
        else
            reasons[written[k]] = std::strerror(errors[k]);
    }
    for (size_t i = 0; i < documents.size(); ++i) {
        if (saved[i]) continue;
        // An empty path names no file to log.
        if (!documents[i].second.empty())
            CLog::Instance().ErrorToStandardErrorOnly("Unable to save " + documents[i].second + ": " + reasons[i] + ".");
        if (i < whys.size() && whys[i]) *whys[i] = reasons[i];
    }
    return saved;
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
