#include "util/SaveFolder.h"

#include <algorithm>
#include <cstdio>

#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {

std::string FindSaveFolder(const std::string& subPath, const std::string& fallbackFolder) {
    for (platform::SpecialFolder candidate : {platform::SpecialFolder::RoamingAppData,
                                              platform::SpecialFolder::CommonAppData,
                                              platform::SpecialFolder::LocalAppData}) {
        const std::string folder = CreateSpecialSubFolder(candidate, subPath);
        if (IsFolderWritable(folder)) return folder;
    }
    CLog::Instance()->Warning("Unable to find suitable folder to save data.");
    return fallbackFolder + "\\";
}

std::string CreateSpecialSubFolder(platform::SpecialFolder folder, const std::string& subPath) {
    auto& os = platform::Os();
    const std::string base = os.SpecialFolderPath(folder);
    if (base.empty()) return {};

    std::string result = base + "\\";
    std::string remaining = subPath;
    if (remaining.empty() || remaining.back() != '\\') remaining += '\\';
    size_t start = 0;
    while (start < remaining.size()) {
        const size_t end = remaining.find('\\', start);
        result += remaining.substr(start, end - start + 1);
        // A level that cannot be made shows later, when the folder fails the write test.
        os.CreateFolder(os.ResolvePath(result));
        start = end + 1;
    }
    return result;
}

bool IsFolderWritable(const std::string& folder) {
    // No folder at all is not the current folder: an unresolved special folder must fail here.
    if (folder.empty()) return false;
    std::string path = folder + "writetest.dat";
    std::replace(path.begin(), path.end(), '/', '\\');

    auto& os = platform::Os();
    const std::string resolved = os.ResolvePath(path);
    bool writable = false;
    if (std::FILE* file = std::fopen(resolved.c_str(), "wb")) {
        const char probe[5] = {'t', 'e', 's', 't', '\n'};
        const bool wrote = std::fwrite(probe, 1, sizeof probe, file) > 0;
        // Buffered bytes reach the disk at close, so a full or read-only disk shows there.
        const bool closed = std::fclose(file) == 0;
        writable = wrote && closed;
    }
    os.DeleteFile(resolved);
    return writable;
}

bool IsDisplayModeAvailable(int width, int height) {
    for (const platform::DisplayMode& mode : platform::Display().Modes()) {
        if (mode.width == width && mode.height == height) return true;
    }
    return false;
}

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

int CountLines(const std::u16string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

}  // namespace OstrinEngine
