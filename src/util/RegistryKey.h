#pragma once
// A key under the current user's registry that stores text values (the screen-saver setting).
#include <string>

namespace OstrinEngine {

class CRegistryKey {
public:
    explicit CRegistryKey(const std::string& subKey);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Stores text as the value named valueName; false when the key is not open or the store
    // cannot be written.
    bool SetString(const std::string& text, const std::string& valueName);

    bool IsOpen() const { return open_; }
    // Whether the key was new; known once a value has been written, since the store makes a
    // key with its first value.
    bool WasCreated() const { return created_; }

private:
    std::string subKey_;
    bool open_ = false;
    bool created_ = false;
};

}  // namespace OstrinEngine
