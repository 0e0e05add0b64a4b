// INI values on the file of string state OST_INIFILE; without one, setters do nothing and
// getters answer their defaults.
#include <cstdio>
#include <cstdlib>

#include "core/IniFile.h"
#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {
namespace {
// Every value read is cut to 255 characters, the buffer size less one.
constexpr size_t kIniBufferSize = 256;

std::string Text(const char* value) { return value ? value : ""; }
}  // namespace

void OST_Impl::Ini_SetInt(const char* section, const char* name, int value) {
    Ini_SetString(section, name, std::to_string(value).c_str());
}

int OST_Impl::Ini_GetInt(const char* section, const char* name, int defaultValue) {
    // Each call opens the file afresh, and the getter answers its default when there is no file
    // name.
    if (iniFile_.empty()) return defaultValue;
    std::string value;
    if (!IniFile(platform::Os().ResolvePath(iniFile_)).Read(Text(section), Text(name), value) || value.empty())
        return defaultValue;
    // Text that is not a number gives 0, not the default. For example, "abc" gives 0.
    return std::atoi(value.substr(0, kIniBufferSize - 1).c_str());
}

void OST_Impl::Ini_SetFloat(const char* section, const char* name, float value) {
    char text[64];
    // "%f" writes six decimals, so 1.5 is stored as "1.500000".
    std::snprintf(text, sizeof(text), "%f", value);
    Ini_SetString(section, name, text);
}

float OST_Impl::Ini_GetFloat(const char* section, const char* name, float defaultValue) {
    if (iniFile_.empty()) return defaultValue;
    std::string value;
    if (!IniFile(platform::Os().ResolvePath(iniFile_)).Read(Text(section), Text(name), value) || value.empty())
        return defaultValue;
    return static_cast<float>(std::atof(value.substr(0, kIniBufferSize - 1).c_str()));
}

void OST_Impl::Ini_SetString(const char* section, const char* name, const char* value) {
    // A null section or name writes nothing. A null value writes an empty string.
    if (iniFile_.empty() || !section || !name) return;
    IniFile(platform::Os().ResolvePath(iniFile_)).Write(section, name, Text(value));
}

const char* OST_Impl::Ini_GetString(const char* section, const char* name, const char* defaultValue) {
    std::string value;
    // Unlike the number getters, an empty value that is present is returned as empty rather than
    // as the default.
    if (iniFile_.empty() || !IniFile(platform::Os().ResolvePath(iniFile_)).Read(Text(section), Text(name), value))
        value = Text(defaultValue);
    // The returned pointer refers to iniBuffer_, which the next call overwrites.
    iniBuffer_ = value.substr(0, kIniBufferSize - 1);
    return iniBuffer_.c_str();
}

}  // namespace OstrinEngine
