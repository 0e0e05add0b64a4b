#include "platform/posix/RegistryStore.h"

#include <utility>
#include <vector>

#include "base/CaseFold.h"
#include "platform/posix/PosixFileSystem.h"

namespace OstrinEngine::platform::posix {
namespace {

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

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

// Unescapes text[begin, end); stops early at an unescaped stopAt character and reports where.
std::string Unescape(const std::string& text, size_t begin, size_t end, char stopAt, size_t* stoppedAt) {
    std::string out;
    size_t i = begin;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c == stopAt) break;
        if (c == '\\' && i + 1 < end) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += c;
        }
    }
    if (stoppedAt) *stoppedAt = i;
    return out;
}

std::vector<Section> Parse(const std::string& content) {
    std::vector<Section> sections;
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        size_t end = lineEnd;
        if (end > lineStart && content[end - 1] == '\r') --end;
        if (end > lineStart && content[lineStart] == '[') {
            const size_t close = content.rfind(']', end - 1);
            if (close != std::string::npos && close > lineStart) {
                sections.push_back({Unescape(content, lineStart + 1, close, '\0', nullptr), {}});
            }
        } else if (end > lineStart && !sections.empty()) {
            size_t equals = 0;
            std::string name = Unescape(content, lineStart, end, '=', &equals);
            if (equals < end) {
                sections.back().values.emplace_back(std::move(name),
                                                    Unescape(content, equals + 1, end, '\0', nullptr));
            }
        }
        lineStart = lineEnd + 1;
    }
    return sections;
}

std::string Serialize(const std::vector<Section>& sections) {
    std::string out;
    for (const Section& section : sections) {
        if (!out.empty()) out += '\n';
        out += "[" + Escape(section.name) + "]\n";
        for (const auto& [name, value] : section.values) out += Escape(name) + "=" + Escape(value) + "\n";
    }
    return out;
}

std::vector<Section> Load(const std::string& filePath) {
    std::string content;
    if (!ReadWholeFile(filePath, content)) return {};
    return Parse(content);
}

}  // namespace

bool RegistryStore::SetString(const std::string& subKey, const std::string& valueName,
                              const std::string& value, bool* created) {
    std::vector<Section> sections = Load(filePath_);
    Section* section = nullptr;
    for (Section& candidate : sections) {
        if (!section && EqualIgnoringCase(candidate.name, subKey)) section = &candidate;
    }
    const bool isNew = section == nullptr;
    if (isNew) {
        sections.push_back({subKey, {}});
        section = &sections.back();
    }
    bool replaced = false;
    for (auto& [name, stored] : section->values) {
        if (EqualIgnoringCase(name, valueName)) {
            stored = value;
            replaced = true;
        }
    }
    if (!replaced) section->values.emplace_back(valueName, value);

    const size_t slash = filePath_.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolderTree(filePath_.substr(0, slash))) return false;
    if (!ReplaceFile(filePath_, Serialize(sections))) return false;
    if (created) *created = isNew;
    return true;
}

std::optional<std::string> RegistryStore::GetString(const std::string& subKey,
                                                    const std::string& valueName) const {
    for (const Section& section : Load(filePath_)) {
        if (!EqualIgnoringCase(section.name, subKey)) continue;
        for (const auto& [name, value] : section.values) {
            if (EqualIgnoringCase(name, valueName)) return value;
        }
    }
    return std::nullopt;
}

}  // namespace OstrinEngine::platform::posix
