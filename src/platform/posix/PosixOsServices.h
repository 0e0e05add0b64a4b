#pragma once
// The real os services: XDG folders, /proc and /sys for the system description, a text file
// for the registry key, SDL for message boxes, xdg-open for documents.
#include <map>
#include <mutex>
#include <string>

#include "platform/OsServices.h"

namespace OstrinEngine::platform {

class PosixOsServices : public IOsServices {
public:
    // systemRoot is put in front of /proc, /sys, /etc and /var paths, so tests can point the
    // description at a tree of their own; empty in the program.
    explicit PosixOsServices(std::string systemRoot = "");
    ~PosixOsServices() override;

    std::string ModuleFileName(int* error) override;
    std::string ApplicationFolder() override;
    std::string SpecialFolderPath(SpecialFolder folder) override;

    std::string ResolvePath(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    bool ReplaceFile(const std::string& path, const std::string& content) override;
    std::vector<int> ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) override;
    std::FILE* OpenRegularFile(const std::string& path) override;
    int WriteTestFile(const std::string& folder) override;
    size_t FileNameLimit(const std::string& folder) override;
    FileLock HoldFileLock(const std::string& path, std::string* why) override;
    FileLock HoldFolderLock(const std::string& folder, std::string* why) override;

    std::string ComputerName() override;
    std::string SystemLanguage() override;
    std::string OsDescription() override;
    std::string CpuIdentifier() override;
    int CpuMegahertz() override;
    MemoryStatus Memory() override;
    int PowerStatus() override;

    void MessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind) override;

    bool RegistrySetString(const std::string& subKey, const std::string& valueName,
                           const std::string& value, bool* created) override;
    // The file the registry stand-in lives in.
    std::string RegistryFilePath() const;

    bool Open(const std::string& target) override;
    bool SetDesktopWallpaper(const std::string& path) override;

private:
    std::string SystemFile(const std::string& path) const { return systemRoot_ + path; }
    // The first "key : value" line of a /proc file whose key is the given one.
    std::string ProcField(const std::string& file, const std::string& key) const;

    std::string systemRoot_;
    std::once_flag applicationFolderTaken_;
    std::string applicationFolder_;
    // Real path -> the descriptor that holds its lock.
    std::map<std::string, int> heldLocks_;
};

}  // namespace OstrinEngine::platform
