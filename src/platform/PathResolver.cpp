// Decision: what content and stored files see keeps Windows' vocabulary (virtual-key codes, window
// message kinds, backslash paths). Every path the engine touches goes through this one resolver:
// backslashes become slashes and each missing component is matched without regard to ASCII case.
#include "platform/PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "base/CaseFold.h"

namespace OstrinEngine::platform {
namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return b[i] == '\0';
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name matches name without regard to case; empty when none does.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!EqualsIgnoringCase(name, entry->d_name)) continue;
        // Several spellings of one name can exist side by side; byte order makes the choice
        // the same on every run.
        if (!found || best.compare(entry->d_name) > 0) best = entry->d_name;
        found = true;
    }
    ::closedir(dir);
    return best;
}

std::string Join(const std::string& prefix, const std::string& name) {
    if (prefix.empty()) return name;
    if (prefix.back() == '/') return prefix + name;
    return prefix + "/" + name;
}

}  // namespace

std::string ResolveCaseInsensitivePath(const std::string& path) {
    if (path.empty()) return {};

    std::vector<std::string> components;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) components.push_back(current);
    const bool absolute = path[0] == '/' || path[0] == '\\';
    const bool trailingSeparator = path.back() == '/' || path.back() == '\\';

    std::string result = absolute ? "/" : "";
    bool resolving = true;
    for (const std::string& component : components) {
        if (resolving && component != "." && component != "..") {
            const std::string exact = Join(result, component);
            if (!Exists(exact)) {
                const std::string match = FindIgnoringCase(result, component);
                if (match.empty()) {
                    resolving = false;
                } else {
                    result = Join(result, match);
                    continue;
                }
            }
        }
        result = Join(result, component);
    }
    if (trailingSeparator && !result.empty() && result.back() != '/') result += '/';
    return result;
}

}  // namespace OstrinEngine::platform
