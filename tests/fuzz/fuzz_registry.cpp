// The registry store: a value set is read back exactly, setting it leaves every other value as
// it read before, and setting it again changes no byte of the file. The input's first part is
// the store's file; a part "--8<-- set" holds the sub key, the value name and the value on its
// first, second and remaining lines.
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "FuzzSupport.h"
#include "base/CaseFold.h"
#include "platform/posix/RegistryStore.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sub keys and names as a plain reading of the lines finds them, escapes and all: some are not
// in the store, which answers the same before and after as well.
std::vector<std::pair<std::string, std::string>> Names(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    size_t start = 0;
    while (start < text.size() && names.size() < 64) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '[' && line.rfind(']') != std::string::npos)
            section = line.substr(1, line.rfind(']') - 1);
        else if (line.find('=') != std::string::npos)
            names.emplace_back(section, line.substr(0, line.find('=')));
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace OstrinEngine;
    const fuzz::Environment& environment = fuzz::Environment::Get();
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
    std::string subKey = "Control Panel\\Desktop", name = "Wallpaper", value = "a=b\\[c]\r\nd";
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].name != "set") continue;
        const std::string& text = parts[i].bytes;
        const size_t first = text.find('\n'), second = first == std::string::npos ? first : text.find('\n', first + 1);
        subKey = text.substr(0, first);
        name = first == std::string::npos ? "" : text.substr(first + 1, second == std::string::npos ? second : second - first - 1);
        value = second == std::string::npos ? "" : text.substr(second + 1);
    }
    fuzz::ScopedFiles files;
    files.Add("Registry/registry.ini", parts[0].bytes);
    const std::string path = environment.PathOf("Registry/registry.ini");
    platform::posix::RegistryStore store(path);

    const auto others = Names(parts[0].bytes);
    std::vector<std::optional<std::string>> before;
    for (const auto& [section, key] : others) before.push_back(store.GetString(section, key));

    bool created = false;
    OSTRIN_FUZZ_CHECK(store.SetString(subKey, name, value, &created));
    OSTRIN_FUZZ_CHECK(store.GetString(subKey, name) == value);
    for (size_t i = 0; i < others.size(); ++i) {
        if (EqualIgnoringCase(others[i].first, subKey) && EqualIgnoringCase(others[i].second, name)) continue;
        OSTRIN_FUZZ_CHECK(store.GetString(others[i].first, others[i].second) == before[i]);
    }
    const std::string once = Contents(path);
    OSTRIN_FUZZ_CHECK(store.SetString(subKey, name, value, &created));
    OSTRIN_FUZZ_CHECK(!created);
    OSTRIN_FUZZ_CHECK(Contents(path) == once);
    return 0;
}
