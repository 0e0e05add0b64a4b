#include "core/IniFile.h"

#include <cctype>
#include <fstream>
#include <vector>

#include "base/CaseFold.h"

namespace OstrinEngine {
namespace {

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The section a line opens, or false when it opens none.
bool SectionName(const std::string& line, std::string& name) {
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') return false;
    const size_t close = trimmed.find(']');
    if (close == std::string::npos) return false;
    name = Trim(trimmed.substr(1, close - 1));
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

bool IniFile::Read(const std::string& section, const std::string& key, std::string& value) const {
    bool inSection = false;
    for (const std::string& line : ReadLines(path_)) {
        std::string name, lineKey, lineValue;
        if (SectionName(line, name)) {
            inSection = EqualIgnoringCase(name, section);
        } else if (inSection && KeyValue(line, lineKey, lineValue) && EqualIgnoringCase(lineKey, key)) {
            value = lineValue;
            return true;
        }
    }
    return false;
}

bool IniFile::Write(const std::string& section, const std::string& key, const std::string& value) const {
    std::vector<std::string> lines = ReadLines(path_);
    const std::string entry = key + "=" + value;
    bool inSection = false, done = false;
    size_t lastInSection = 0;
    bool sectionFound = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name, lineKey, lineValue;
        if (SectionName(lines[i], name)) {
            if (inSection) break;  // the section ends here without the key
            inSection = EqualIgnoringCase(name, section);
            if (inSection) {
                sectionFound = true;
                lastInSection = i;
            }
        } else if (inSection) {
            if (KeyValue(lines[i], lineKey, lineValue) && EqualIgnoringCase(lineKey, key)) {
                lines[i] = entry;
                done = true;
            } else if (!Trim(lines[i]).empty()) {
                lastInSection = i;
            }
        }
    }
    if (!done) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastInSection + 1), entry);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
    return static_cast<bool>(out.flush());
}

}  // namespace OstrinEngine
