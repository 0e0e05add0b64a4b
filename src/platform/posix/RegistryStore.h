#pragma once
// The stand-in for the current user's registry: a small text file with one section per sub key
// ("[Control Panel\\Desktop]") and "name=value" lines. Names match without regard to ASCII case,
// as registry names do. The lines follow IniRules::Registry: escaped, so any value survives a
// round trip.
#include <optional>
#include <string>

namespace OstrinEngine::platform::posix {

class RegistryStore {
public:
    explicit RegistryStore(std::string filePath) : filePath_(std::move(filePath)) {}

    // created tells whether the sub key is new. False when the file cannot be written.
    bool SetString(const std::string& subKey, const std::string& valueName, const std::string& value,
                   bool* created);
    std::optional<std::string> GetString(const std::string& subKey, const std::string& valueName) const;

private:
    std::string filePath_;
};

}  // namespace OstrinEngine::platform::posix
