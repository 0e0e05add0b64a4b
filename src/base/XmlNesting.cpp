// Decision: the XML library's parser, and the freeing of what it builds, recurse once per element
// level, so every text it parses is measured here first, without recursion, by the library's own
// rules for where each node ends, so that no markup can hide an element from the count. The
// players' files and the XML fonts share it.
#include "base/XmlNesting.h"

#include <cctype>
#include <cstring>
#include <set>
#include <vector>

namespace OstrinEngine {
namespace {

// Every rule below is the library's own (its parser, version 2.6), including the places where it
// is lenient or odd: where the walk and the parser part ways, the parser has stopped, so a count
// taken past that point can only be too high, never too low.
class XmlWalk {
public:
    XmlWalk(const char* text, int maxDepth, XmlParseEncoding encoding)
        : text_(text), maxDepth_(maxDepth),
          encoding_(encoding == XmlParseEncoding::Legacy ? Encoding::Legacy : Encoding::Unknown) {}

    bool Within() {
        const char* p = text_;
        if (!*p) return true;
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        if (encoding_ == Encoding::Unknown && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            encoding_ = Encoding::Utf8;
        p = SkipWhiteSpace(p);
        while (p && *p == '<') {
            const Node node = Identify(p);
            std::string declared;
            p = node == Node::Declaration ? ParseDeclaration(p, &declared) : ParseNode(node, p);
            if (node == Node::Declaration && encoding_ == Encoding::Unknown) {
                declared.resize(std::strlen(declared.c_str()));
                encoding_ = declared.empty() || StartsWith(declared.c_str(), "UTF-8", true) ||
                                    StartsWith(declared.c_str(), "UTF8", true)
                                ? Encoding::Utf8
                                : Encoding::Legacy;
            }
            p = SkipWhiteSpace(p);
        }
        return !tooDeep_ && !overrun_;
    }

private:
    enum class Encoding { Unknown, Legacy, Utf8 };
    enum class Node { Declaration, Comment, CData, Unknown, Element };

    static bool IsWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    // Every byte from 127 up counts as a letter.
    static bool IsAlpha(unsigned char c) { return c >= 127 || std::isalpha(c); }
    static bool IsAlphaNum(unsigned char c) { return c >= 127 || std::isalnum(c); }
    // The tags compared without regard to case are ASCII: a byte from 128 up never matches.
    static bool SameIgnoringCase(char a, char b) {
        return a == b || (a >= 0 && b >= 0 && std::tolower(a) == std::tolower(b));
    }

    bool StartsWith(const char* p, const char* tag, bool ignoreCase) const {
        if (!p || !*p) return false;
        while (*p && *tag && (ignoreCase ? SameIgnoringCase(*p, *tag) : *p == *tag)) {
            ++p;
            ++tag;
        }
        return *tag == 0;
    }

    // Null at the end of the text, as the library's does.
    const char* SkipWhiteSpace(const char* p) const {
        if (!p || !*p) return nullptr;
        if (encoding_ != Encoding::Utf8) {
            while (*p && IsWhiteSpace(*p)) ++p;
            return p;
        }
        while (*p) {
            // Byte order marks and the two noncharacters U+FFFE and U+FFFF count as blanks.
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
            } else if (IsWhiteSpace(*p)) {
                ++p;
            } else {
                break;
            }
        }
        return p;
    }

    static const char* ReadName(const char* p, std::string* name) {
        name->clear();
        if (!p || !*p || !(IsAlpha(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
        const char* start = p;
        while (*p && (IsAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':')) ++p;
        name->assign(start, static_cast<size_t>(p - start));
        return p;
    }

    // A character reference may reach far: its digits are read backwards from the next ";",
    // wherever that is, so markup between the "x" or "#" and the digits is passed over.
    static const char* ReadEntity(const char* p, std::string* out) {
        if (p[1] == '#' && p[2]) {
            const bool hex = p[2] == 'x';
            if (hex && !p[3]) return nullptr;
            const char* q = std::strchr(p + (hex ? 3 : 2), ';');
            if (!q) return nullptr;
            const char* end = q + 1;
            unsigned long code = 0, scale = 1;
            for (--q; *q != (hex ? 'x' : '#'); --q) {
                int digit;
                if (*q >= '0' && *q <= '9')
                    digit = *q - '0';
                else if (hex && *q >= 'a' && *q <= 'f')
                    digit = *q - 'a' + 10;
                else if (hex && *q >= 'A' && *q <= 'F')
                    digit = *q - 'A' + 10;
                else
                    return nullptr;
                code += scale * static_cast<unsigned long>(digit);
                scale *= hex ? 16 : 10;
            }
            // Only the legacy form of the value is ever looked at (a declaration read before
            // the encoding is known).
            if (out) *out += static_cast<char>(code);
            return end;
        }
        static const struct {
            const char* text;
            char value;
        } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& entity : kEntities) {
            const size_t length = std::strlen(entity.text);
            if (std::strncmp(entity.text, p, length) == 0) {
                if (out) *out += entity.value;
                return p + length;
            }
        }
        if (out) *out += *p;
        return p + 1;
    }

    const char* ReadChar(const char* p, std::string* out) {
        int length = 1;
        if (encoding_ == Encoding::Utf8) {
            const auto lead = static_cast<unsigned char>(*p);
            length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
        }
        if (length == 1) {
            if (*p == '&') return ReadEntity(p, out);
            if (out) *out += *p;
            return p + 1;
        }
        // The library steps over the whole sequence even where the text ends inside it.
        for (int i = 1; i < length; ++i) {
            if (!p[i]) {
                overrun_ = true;
                return nullptr;
            }
        }
        if (out) out->append(p, static_cast<size_t>(length));
        return p + length;
    }

    // Up to and past endTag; null when the text ends first or right after it.
    const char* ReadText(const char* p, std::string* out, bool trim, const char* endTag) {
        if (out) out->clear();
        if (!trim) {
            while (p && *p && !StartsWith(p, endTag, false)) p = ReadChar(p, out);
        } else {
            bool blank = false;
            p = SkipWhiteSpace(p);
            while (p && *p && !StartsWith(p, endTag, false)) {
                if (IsWhiteSpace(*p)) {
                    blank = true;
                    ++p;
                    continue;
                }
                if (blank && out) *out += ' ';
                blank = false;
                p = ReadChar(p, out);
            }
        }
        if (p && *p) p += std::strlen(endTag);
        return p && *p ? p : nullptr;
    }

    const char* ParseAttribute(const char* p, std::string* name, std::string* value) {
        p = SkipWhiteSpace(p);
        if (!p || !*p) return nullptr;
        p = ReadName(p, name);
        if (!p || !*p) return nullptr;
        p = SkipWhiteSpace(p);
        if (!p || *p != '=') return nullptr;
        p = SkipWhiteSpace(p + 1);
        if (!p || !*p) return nullptr;
        if (*p == '\'' || *p == '"') {
            const char quote[2] = {*p, '\0'};
            return ReadText(p + 1, value, false, quote);
        }
        value->clear();
        for (; *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>'; ++p) {
            if (*p == '\'' || *p == '"') return nullptr;
            *value += *p;
        }
        return p;
    }

    // p stands on a "<".
    Node Identify(const char* p) const {
        if (StartsWith(p, "<?xml", true)) return Node::Declaration;
        if (StartsWith(p, "<!--", false)) return Node::Comment;
        if (StartsWith(p, "<![CDATA[", false)) return Node::CData;
        if (StartsWith(p, "<!", false)) return Node::Unknown;
        if (IsAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_') return Node::Element;
        return Node::Unknown;
    }

    const char* ParseNode(Node node, const char* p) {
        switch (node) {
        case Node::Element: return ParseElement(p);
        case Node::Declaration: {
            std::string ignored;
            return ParseDeclaration(p, &ignored);
        }
        case Node::Comment: {
            p += 4;
            while (*p && !StartsWith(p, "-->", false)) ++p;
            return *p ? p + 3 : p;
        }
        case Node::CData: {
            p += 9;
            while (*p && !StartsWith(p, "]]>", false)) ++p;
            return ReadText(p, nullptr, false, "]]>");
        }
        case Node::Unknown:
        default: {
            ++p;
            while (*p && *p != '>') ++p;
            return *p ? p + 1 : p;
        }
        }
    }

    // A declaration ends at the first ">" outside the values of its version, encoding and
    // standalone attributes, whose quotes may hold one.
    const char* ParseDeclaration(const char* p, std::string* encoding) {
        p += 5;
        while (p && *p) {
            if (*p == '>') return p + 1;
            p = SkipWhiteSpace(p);
            if (!p || !*p) break;
            std::string name, value;
            if (StartsWith(p, "version", true) || StartsWith(p, "standalone", true)) {
                p = ParseAttribute(p, &name, &value);
            } else if (StartsWith(p, "encoding", true)) {
                p = ParseAttribute(p, &name, &value);
                *encoding = value;
            } else {
                while (*p && *p != '>' && !IsWhiteSpace(*p)) ++p;
            }
        }
        return nullptr;
    }

    // Text between markup: up to the next "<", which stays.
    const char* ParseText(const char* p) {
        p = ReadText(p, nullptr, true, "<");
        return p && *p ? p - 1 : nullptr;
    }

    // The element at p with everything inside it, without recursion: the end tags of the open
    // elements are the parser's call stack.
    const char* ParseElement(const char* p) {
        std::vector<std::string> endTags;
        for (;;) {
            // A start tag, the element being one level below those open.
            if (static_cast<int>(endTags.size()) + 1 > maxDepth_) {
                tooDeep_ = true;
                return nullptr;
            }
            std::string name;
            p = ReadName(SkipWhiteSpace(p + 1), &name);
            if (!p || !*p) return nullptr;
            bool hasContent = false;
            std::set<std::string> attributes;
            for (;;) {
                p = SkipWhiteSpace(p);
                if (!p || !*p) return nullptr;
                if (*p == '/') {
                    if (p[1] != '>') return nullptr;
                    p += 2;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    hasContent = true;
                    break;
                }
                std::string attribute, value;
                p = ParseAttribute(p, &attribute, &value);
                if (!p || !*p || !attributes.insert(attribute).second) return nullptr;
            }
            if (hasContent)
                endTags.push_back("</" + name);
            else if (endTags.empty())
                return p;
            p = SkipWhiteSpace(p);

            // The content of the innermost open element, up to its next child element.
            for (;;) {
                if (!p || !*p) return nullptr;
                if (*p != '<') {
                    p = ParseText(p);
                } else if (StartsWith(p, "</", false)) {
                    if (!StartsWith(p, endTags.back().c_str(), false)) return nullptr;
                    p = SkipWhiteSpace(p + endTags.back().size());
                    if (!p || *p != '>') return nullptr;
                    ++p;
                    endTags.pop_back();
                    if (endTags.empty()) return p;
                } else {
                    const Node node = Identify(p);
                    if (node == Node::Element) break;
                    p = ParseNode(node, p);
                }
                p = SkipWhiteSpace(p);
            }
        }
    }

    const char* text_;
    int maxDepth_;
    Encoding encoding_;
    bool tooDeep_ = false;
    bool overrun_ = false;
};

}  // namespace

bool XmlNestingWithin(const std::string& text, int maxDepth, XmlParseEncoding encoding) {
    return XmlWalk(text.c_str(), maxDepth, encoding).Within();
}

}  // namespace OstrinEngine
