// Decision: the "registry" is a small text store in $XDG_CONFIG_HOME/ostrin/registry.ini.
#include "platform/posix/RegistryStore.h"

#include "base/IniText.h"
#include "platform/posix/PosixFileSystem.h"

namespace OstrinEngine::platform::posix {
namespace {

// A file that is missing or cannot be read loads as empty text, so the first SetString starts the
// store from nothing and GetString then finds no value.
IniText Load(const std::string& filePath) {
    std::string content;
    if (!ReadWholeFile(filePath, content)) content.clear();
    return IniText(content, IniRules::Registry());
}

}  // namespace

bool RegistryStore::SetString(const std::string& subKey, const std::string& valueName,
                              const std::string& value, bool* created) {
    // Each call reads the whole file, sets one value and writes the whole text back; nothing is
    // kept between calls.
    IniText text = Load(filePath_);
    const bool isNew = text.Set(subKey, valueName, value);

    const size_t slash = filePath_.rfind('/');
    // The folder tree is made only when the path has a slash after its first character, and
    // *created is written only once the file was replaced.
    if (slash != std::string::npos && slash > 0 && !MakeFolderTree(filePath_.substr(0, slash))) return false;
    if (!ReplaceFile(filePath_, text.Text())) return false;
    if (created) *created = isNew;
    return true;
}

std::optional<std::string> RegistryStore::GetString(const std::string& subKey,
                                                    const std::string& valueName) const {
    return Load(filePath_).Get(subKey, valueName);
}

}  // namespace OstrinEngine::platform::posix
