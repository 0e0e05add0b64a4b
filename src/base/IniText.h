#pragma once
// One INI text: "[section]" lines and "key=value" lines, section and key names matched without
// regard to ASCII case. Lines the rules do not read (comments, blank lines, lines before the
// first section) are kept as they are, so a rewrite changes only the line it sets.
#include <optional>
#include <string>
#include <vector>

namespace OstrinEngine {

struct IniRules {
    // Escaped: the registry store's lines. Nothing is trimmed; "\\", "\n", "\r", "=" and "["
    // are escaped with a backslash so any name or value survives a round trip; a section line
    // starts in the first column and its name runs to the last "]".
    // Plain: the private-profile lines. Names and values are trimmed, a value loses one pair of
    // enclosing quotes ('"' or '\''), a section name runs to the first "]"; nothing is escaped.
    bool escaped = false;
    const char* lineEnd = "\r\n";
    // An empty line goes before a section added to a text that is not empty.
    bool blankLineBeforeNewSection = false;
    // A replaced value keeps the key as the file spells it, as registry names do; otherwise the
    // line takes the caller's spelling.
    bool keepStoredKey = false;

    static IniRules Profile() { return {false, "\r\n", false, false}; }
    static IniRules Registry() { return {true, "\n", true, true}; }
};

class IniText {
public:
    IniText(const std::string& text, IniRules rules);
    // The text of the file at path; a missing or unreadable file reads as empty.
    static IniText Load(const std::string& path, IniRules rules);

    // The first value of key in a section of that name.
    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // Replaces the key's first value in the first section of that name, adds the key after that
    // section's last non-blank line, or adds the section at the end. True when the section is new.
    bool Set(const std::string& section, const std::string& key, const std::string& value);

    std::string Text() const;

private:
    struct Line {
        enum class Kind { Other, Section, Entry };
        std::string raw;
        Kind kind = Kind::Other;
        std::string name;   // section name or key
        std::string value;  // entries only
    };

    Line ParseLine(std::string raw) const;
    std::string SectionLine(const std::string& name) const;
    std::string EntryLine(const std::string& key, const std::string& value) const;

    IniRules rules_;
    std::vector<Line> lines_;
};

}  // namespace OstrinEngine
