/*
 * Each call reloads the whole file through IniText under the profile rules: Read looks one key up,
 * and Write sets it and rewrites the file.
 */
#include "core/IniFile.h"

#include <fstream>

#include "base/IniText.h"

namespace OstrinEngine {

bool IniFile::Read(const std::string& section, const std::string& key, std::string& value) const {
    const std::optional<std::string> found = IniText::Load(path_, IniRules::Profile()).Get(section, key);
    if (!found) return false;
    value = *found;
    return true;
}

bool IniFile::Write(const std::string& section, const std::string& key, const std::string& value) const {
    IniText text = IniText::Load(path_, IniRules::Profile());
    text.Set(section, key, value);
    // The file is truncated and written whole; a stream that failed to open or write makes the
    // flush, and so Write, false.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text.Text();
    return static_cast<bool>(out.flush());
}

}  // namespace OstrinEngine
