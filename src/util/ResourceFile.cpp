#include "util/ResourceFile.h"

#include <cstdio>

#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {

bool ReadResourceFile(const std::string& name, std::string& data) {
    data.clear();
    const std::string path = platform::Os().ResolvePath(name);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    if (file) {
        char buffer[16384];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, n);
        // A folder opens but cannot be read; a read error is no file either.
        ok = std::ferror(file) == 0;
        std::fclose(file);
    }
    if (!ok) {
        data.clear();
        CLog::Instance()->Info("Can't load resource: " + name);
    }
    return ok;
}

}  // namespace OstrinEngine
