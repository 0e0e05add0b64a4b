/*
 * Reads an INI text into a list of lines. Each line keeps its raw text and, where the rules read
 * it, its kind, name and value. Get scans that list, Set replaces or inserts single lines, and
 * Text joins the raw texts again. Escaped and plain rules differ only in ParseLine when reading
 * and in SectionLine and EntryLine when writing, so lines never set are written back exactly as
 * read.
 */
#include "base/IniText.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "base/CaseFold.h"

namespace OstrinEngine {
namespace {

// The cast to unsigned char keeps bytes above 127, as in UTF-8 names, from reaching std::isspace
// as negative values.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// "]" needs no escape, since an escaped section line is read up to its last "]". For example,
// "a=b" is written "a\\=b" and Unescape reads it back as "a=b".
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '=': out += "\\="; break;
            case '[': out += "\\["; break;
            default: out += c;
        }
    }
    return out;
}

// Unescapes text[begin, end); stops early at an unescaped stopAt character (when one is given)
// and reports where.
std::string Unescape(const std::string& text, size_t begin, size_t end, const char* stopAt = nullptr,
                     size_t* stoppedAt = nullptr) {
    std::string out;
    size_t i = begin;
    for (; i < end; ++i) {
        const char c = text[i];
        if (stopAt && c == *stopAt) break;
        // A trailing lone backslash is kept as it is. Any escaped character other than n or r
        // stands for itself. Because the escaped character is consumed here, an escaped "=" never
        // meets the stopAt test.
        if (c == '\\' && i + 1 < end) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += c;
        }
    }
    // With no stop character found, this reports end, which callers compare against the line
    // length.
    if (stoppedAt) *stoppedAt = i;
    return out;
}

}  // namespace

// Empty text gives no lines. A final line without "\n" is still read, while text ending in "\n"
// adds no empty line. For example, "a\r\r\nb" gives lines "a" and "b".
IniText::IniText(const std::string& text, IniRules rules) : rules_(rules) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        // Every carriage return before the line end is part of it: one kept in the line would
        // be written back before the new line end and then read as the line end, changing the
        // line on the next write.
        size_t end = lineEnd;
        while (end > lineStart && text[end - 1] == '\r') --end;
        lines_.push_back(ParseLine(text.substr(lineStart, end - lineStart)));
        lineStart = lineEnd + 1;
    }
}

// Binary mode hands every "\r" to the constructor, which strips it.
IniText IniText::Load(const std::string& path, IniRules rules) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return IniText(text, rules);
}

IniText::Line IniText::ParseLine(std::string raw) const {
    Line line;
    if (rules_.escaped) {
        if (!raw.empty() && raw[0] == '[') {
            const size_t close = raw.rfind(']');
            if (close != std::string::npos && close > 0) {
                line.kind = Line::Kind::Section;
                line.name = Unescape(raw, 1, close);
            }
        } else if (!raw.empty()) {
            const char equalsSign = '=';
            size_t equals = 0;
            // The key runs to the first unescaped "=": "a\\=b=c" gives key "a=b" and value "c". A
            // line with no such "=" stays Other.
            std::string key = Unescape(raw, 0, raw.size(), &equalsSign, &equals);
            if (equals < raw.size()) {
                line.kind = Line::Kind::Entry;
                line.name = std::move(key);
                line.value = Unescape(raw, equals + 1, raw.size());
            }
        }
    } else {
        const std::string trimmed = Trim(raw);
        const size_t close = trimmed.find(']');
        const size_t equals = raw.find('=');
        // The section test runs first, so "[x] = 1" is section "x", not an entry.
        if (trimmed.size() >= 2 && trimmed.front() == '[' && close != std::string::npos) {
            line.kind = Line::Kind::Section;
            line.name = Trim(trimmed.substr(1, close - 1));
        } else if (equals != std::string::npos) {
            line.kind = Line::Kind::Entry;
            line.name = Trim(raw.substr(0, equals));
            line.value = Trim(raw.substr(equals + 1));
            const std::string& value = line.value;
            // A one-character value such as a lone quote is not stripped.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                line.value = value.substr(1, value.size() - 2);
        }
    }
    line.raw = std::move(raw);
    return line;
}

std::string IniText::SectionLine(const std::string& name) const {
    return "[" + (rules_.escaped ? Escape(name) : name) + "]";
}

std::string IniText::EntryLine(const std::string& key, const std::string& value) const {
    return rules_.escaped ? Escape(key) + "=" + Escape(value) : key + "=" + value;
}

std::optional<std::string> IniText::Get(const std::string& section, const std::string& key) const {
    bool inSection = false;
    for (const Line& line : lines_) {
        if (line.kind == Line::Kind::Section) {
            // Each section line resets the match, so several sections with the same name are all
            // searched in order. Entries before the first section never match.
            inSection = EqualIgnoringCase(line.name, section);
        } else if (inSection && line.kind == Line::Kind::Entry && EqualIgnoringCase(line.name, key)) {
            return line.value;
        }
    }
    return std::nullopt;
}

bool IniText::Set(const std::string& section, const std::string& key, const std::string& value) {
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.raw = EntryLine(key, value);
    entry.name = key;
    entry.value = value;

    size_t i = 0;
    while (i < lines_.size() &&
           !(lines_[i].kind == Line::Kind::Section && EqualIgnoringCase(lines_[i].name, section)))
        ++i;
    if (i < lines_.size()) {
        size_t lastInSection = i;
        for (++i; i < lines_.size() && lines_[i].kind != Line::Kind::Section; ++i) {
            if (lines_[i].kind == Line::Kind::Entry && EqualIgnoringCase(lines_[i].name, key)) {
                // Re-parsing a line built from the stored name keeps both the raw text and the
                // name in the file's spelling.
                if (rules_.keepStoredKey) entry = ParseLine(EntryLine(lines_[i].name, value));
                lines_[i] = std::move(entry);
                return false;
            }
            // Tracking the last non-blank line puts a new key before the blank lines that end a
            // section. With section 0, entry 1, blank 2 and section 3, the key goes in at 2.
            if (!Trim(lines_[i].raw).empty()) lastInSection = i;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastInSection + 1), std::move(entry));
        return false;
    }

    // A default Line has empty raw text, so it is written as an empty line.
    if (rules_.blankLineBeforeNewSection && !lines_.empty()) lines_.push_back(Line{});
    Line header;
    header.kind = Line::Kind::Section;
    header.raw = SectionLine(section);
    header.name = section;
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
    return true;
}

std::string IniText::Text() const {
    std::string out;
    // Every line, the last included, gets a line end, so the output always ends with one even when
    // the input did not.
    for (const Line& line : lines_) out += line.raw + rules_.lineEnd;
    return out;
}

}  // namespace OstrinEngine
