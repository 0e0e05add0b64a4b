#include "util/SaveFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {

namespace {

// Why nothing can be saved in `folder`; empty when a file can be created, written and closed
// there (it is gone in every case).
std::string FolderWriteFault(const std::string& folder) {
    // No folder at all is not the current folder: an unresolved special folder must fail here.
    if (folder.empty()) return "no such folder";
    std::string path = folder;
    std::replace(path.begin(), path.end(), '/', '\\');

    auto& os = platform::Os();
    const int error = os.WriteTestFile(os.ResolvePath(path));
    return error ? std::strerror(error) : std::string();
}

// A folder as the person reading the log finds it on disk.
std::string Shown(const std::string& folder) { return platform::Os().ResolvePath(folder); }

const char* SpecialFolderName(platform::SpecialFolder folder) {
    switch (folder) {
    case platform::SpecialFolder::RoamingAppData: return "the roaming application-data folder";
    case platform::SpecialFolder::CommonAppData: return "the common application-data folder";
    case platform::SpecialFolder::LocalAppData: return "the local application-data folder";
    default: return "a special folder";
    }
}

}  // namespace

std::string FindSaveFolder(const std::string& subPath, const std::string& fallbackFolder) {
    std::string refused, first;
    // The players saved in the usual folder are not where this run looks: the player is told
    // where they see it, in a box at start, not only in a log that is now somewhere else too.
    const auto tellFallback = [&](const std::string& used) {
        const std::string line = "Cannot save data in " + refused + "; this run keeps its log and players in " + used +
                                 ", so the players saved in " + first + " are not there.";
        std::fputs((line + "\n").c_str(), stderr);
        platform::Os().MessageBox("Warning", line + " They are shown again once that folder can be written.",
                                  platform::MessageBoxKind::Warning);
    };
    for (platform::SpecialFolder candidate : {platform::SpecialFolder::RoamingAppData,
                                              platform::SpecialFolder::CommonAppData,
                                              platform::SpecialFolder::LocalAppData}) {
        const std::string folder = CreateSpecialSubFolder(candidate, subPath);
        const std::string fault = FolderWriteFault(folder);
        if (fault.empty()) {
            if (!refused.empty()) tellFallback(Shown(folder));
            return folder;
        }
        const std::string shown = folder.empty() ? SpecialFolderName(candidate) : Shown(folder);
        if (first.empty()) first = shown;
        refused += (refused.empty() ? "" : ", ") + shown + " (" + fault + ")";
    }
    const std::string fallback = fallbackFolder + "\\";
    const std::string fault = FolderWriteFault(fallback);
    CLog::Instance().Warning("Unable to find suitable folder to save data.");
    if (fault.empty()) tellFallback(Shown(fallback));
    if (!fault.empty()) {
        // Not even the log can be written: standard error is the only place left for the reason.
        const std::string line = "No folder is writable for the log and saved data: " + refused + ", " +
                                 Shown(fallback) + " (" + fault + ").\n";
        std::fputs(line.c_str(), stderr);
        platform::Os().MessageBox("Warning", line.substr(0, line.size() - 1) + " Nothing of this run can be saved.",
                                  platform::MessageBoxKind::Warning);
    }
    return fallback;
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

bool IsFolderWritable(const std::string& folder) { return FolderWriteFault(folder).empty(); }

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

int CountLines(const std::u16string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

}  // namespace OstrinEngine
