#include "util/RegistryKey.h"

#include "platform/Platform.h"

namespace OstrinEngine {

// The store behind the key is reached at each write, so there is no handle to keep: the key
// counts as open, and a store that cannot be written fails the write.
CRegistryKey::CRegistryKey(const std::string& subKey) : subKey_(subKey), open_(true) {}

CRegistryKey::~CRegistryKey() = default;

bool CRegistryKey::SetString(const std::string& text, const std::string& valueName) {
    if (!open_) return false;
    bool created = false;
    if (!platform::Os().RegistrySetString(subKey_, valueName, text, &created)) return false;
    created_ = created_ || created;
    return true;
}

}  // namespace OstrinEngine
