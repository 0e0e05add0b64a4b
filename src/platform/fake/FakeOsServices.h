#pragma once
// Os services for tests: special folders are folders below a root the test owns, paths resolve
// on the real file system, and everything that would reach the desktop (message boxes, the
// registry, opening documents) is recorded instead.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/OsServices.h"

namespace OstrinEngine::platform {

class FakeOsServices : public IOsServices {
public:
    struct RecordedMessageBox {
        std::string caption, text;
        MessageBoxKind kind;
    };

    // Special folders default to root + "/RoamingAppData", "/CommonAppData", "/LocalAppData",
    // "/Documents", "/Music" and "/Pictures"; with an empty root they cannot be had.
    explicit FakeOsServices(const std::string& root = "") { SetRoot(root); }
    ~FakeOsServices() override;
    // Points all six special folders below root again (explicit paths set before are dropped).
    void SetRoot(const std::string& root);

    // An explicit path for one special folder; an empty path makes it unavailable.
    void SetSpecialFolder(SpecialFolder folder, std::string path) { specialFolders_[folder] = std::move(path); }

    std::string ModuleFileName(int* error) override {
        *error = moduleFileName.empty() ? moduleFileNameError : 0;
        return moduleFileName;
    }
    // The program file's folder, so tests set one name for both.
    std::string ApplicationFolder() override {
        const size_t slash = moduleFileName.find_last_of("/\\");
        return slash == std::string::npos ? std::string() : moduleFileName.substr(0, slash + 1);
    }
    // Made on request, like the real one; empty when it cannot be made.
    std::string SpecialFolderPath(SpecialFolder folder) override;

    std::string ResolvePath(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    bool ReplaceFile(const std::string& path, const std::string& content) override;
    std::vector<int> ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) override;
    std::FILE* OpenRegularFile(const std::string& path) override;
    int WriteTestFile(const std::string& folder) override;
    size_t FileNameLimit(const std::string& folder) override;
    // A real lock on the real file, so that two holders in one test process meet as two
    // processes would.
    FileLock HoldFileLock(const std::string& path, std::string* why) override;
    FileLock HoldFolderLock(const std::string& folder, std::string* why) override;

    std::string ComputerName() override { return computerName; }
    std::string SystemLanguage() override { return systemLanguage; }
    std::string OsDescription() override { return osDescription; }
    std::string CpuIdentifier() override { return cpuIdentifier; }
    int CpuMegahertz() override { return cpuMegahertz; }
    MemoryStatus Memory() override { return memory; }
    int PowerStatus() override { return powerStatus; }

    void MessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind) override {
        messageBoxes.push_back({caption, text, kind});
    }

    bool RegistrySetString(const std::string& subKey, const std::string& valueName, const std::string& value,
                           bool* created) override;

    bool Open(const std::string& target) override {
        openedTargets.push_back(target);
        return openSucceeds;
    }

    bool SetDesktopWallpaper(const std::string& path) override {
        wallpapers.push_back(path);
        return wallpaperSucceeds;
    }

    std::string moduleFileName = "/opt/game/ostrin";
    int moduleFileNameError = 2;  // told when the name is empty
    std::string computerName = "TESTBOX";
    std::string systemLanguage = "en_US.UTF-8";
    std::string osDescription = "Test OS 1.0";
    std::string cpuIdentifier = "Test CPU Family 6";
    int cpuMegahertz = 2400;
    MemoryStatus memory{8192.0 * 1048576, 4096.0 * 1048576, 2048.0 * 1048576};
    int powerStatus = -1;

    std::vector<RecordedMessageBox> messageBoxes;
    // (sub key, value name) -> value.
    std::map<std::pair<std::string, std::string>, std::string> registry;
    bool registryWritable = true;
    // A file service that fails: ReplaceFile fails with this errno, writing nothing, when it is
    // not 0; OpenRegularFile fails with the errno given for a real path.
    int replaceFileError = 0;
    std::map<std::string, int> openErrors;
    std::vector<std::string> openedTargets;
    bool openSucceeds = true;
    std::vector<std::string> wallpapers;
    bool wallpaperSucceeds = true;

private:
    std::map<SpecialFolder, std::string> specialFolders_;
    std::map<std::string, int> heldLocks_;
};

}  // namespace OstrinEngine::platform
