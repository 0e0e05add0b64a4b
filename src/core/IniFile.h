#pragma once
// The private-profile rules on one INI file (IniRules::Profile): names matched without regard to
// letter case, values trimmed and stripped of one pair of enclosing quotes, CR LF line ends.
#include <string>

namespace OstrinEngine {

class IniFile {
public:
    // path is a real path (already resolved).
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    // False when the file, the section or the key is missing.
    bool Read(const std::string& section, const std::string& key, std::string& value) const;
    // Replaces the key's value, adds the key to its section, or adds the section at the end.
    bool Write(const std::string& section, const std::string& key, const std::string& value) const;

private:
    std::string path_;
};

}  // namespace OstrinEngine
