/*
 * Serves OS calls from the real POSIX file system with test hooks. Special folders live under a
 * chosen root, most paths pass through ResolveCaseInsensitivePath first, and injected errno values
 * make replace and open calls fail. File and folder locks go into heldLocks_ through the posix
 * helpers, and the destructor releases any still held. The registry is an in-memory map keyed by
 * subkey and value name.
 */
#include "platform/fake/FakeOsServices.h"

#include <cerrno>

#include "platform/PathResolver.h"
#include "platform/posix/PosixFileSystem.h"

namespace OstrinEngine::platform {

void FakeOsServices::SetRoot(const std::string& root) {
    // Clearing first means an empty root leaves every special folder unset, so SpecialFolderPath
    // returns empty for all of them.
    specialFolders_.clear();
    if (root.empty()) return;
    specialFolders_[SpecialFolder::RoamingAppData] = root + "/RoamingAppData";
    specialFolders_[SpecialFolder::CommonAppData] = root + "/CommonAppData";
    specialFolders_[SpecialFolder::LocalAppData] = root + "/LocalAppData";
    specialFolders_[SpecialFolder::Documents] = root + "/Documents";
    specialFolders_[SpecialFolder::Music] = root + "/Music";
    specialFolders_[SpecialFolder::Pictures] = root + "/Pictures";
}

std::string FakeOsServices::SpecialFolderPath(SpecialFolder folder) {
    const auto found = specialFolders_.find(folder);
    if (found == specialFolders_.end() || found->second.empty()) return {};
    // The folder tree is created on every request; if that fails, the caller gets an empty path.
    if (!posix::MakeFolderTree(found->second)) return {};
    return found->second;
}

std::string FakeOsServices::ResolvePath(const std::string& path) { return ResolveCaseInsensitivePath(path); }

bool FakeOsServices::CreateFolder(const std::string& path) { return posix::MakeFolder(ResolvePath(path)); }

bool FakeOsServices::DeleteFile(const std::string& path) { return posix::RemoveFile(ResolvePath(path)); }

FakeOsServices::~FakeOsServices() { posix::ReleaseFileLocks(heldLocks_); }

bool FakeOsServices::ReplaceFile(const std::string& path, const std::string& content) {
    // A nonzero replaceFileError fails the call with that errno without touching the disk.
    if (replaceFileError) {
        errno = replaceFileError;
        return false;
    }
    return posix::ReplaceFile(ResolvePath(path), content);
}

// The folder is passed on unresolved.
int FakeOsServices::WriteTestFile(const std::string& folder) { return posix::WriteTestFile(folder); }

size_t FakeOsServices::FileNameLimit(const std::string& folder) { return posix::FileNameLimit(ResolvePath(folder)); }

std::FILE* FakeOsServices::OpenRegularFile(const std::string& path) {
    // Injected errors match the exact path given, and the path reaches the posix call unresolved.
    if (const auto injected = openErrors.find(path); injected != openErrors.end()) {
        errno = injected->second;
        return nullptr;
    }
    return posix::OpenRegularFile(path);
}

std::vector<int> FakeOsServices::ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    // Every file gets the injected error, and nothing is written.
    if (replaceFileError) return std::vector<int>(files.size(), replaceFileError);
    std::vector<std::pair<std::string, std::string>> resolved;
    resolved.reserve(files.size());
    for (const auto& [path, content] : files) resolved.emplace_back(ResolvePath(path), content);
    return posix::ReplaceFiles(resolved);
}

FileLock FakeOsServices::HoldFileLock(const std::string& path, std::string* why) {
    return posix::HoldFileLock(heldLocks_, ResolvePath(path), why);
}

FileLock FakeOsServices::HoldFolderLock(const std::string& folder, std::string* why) {
    return posix::HoldFolderLock(heldLocks_, ResolvePath(folder), why);
}

bool FakeOsServices::RegistrySetString(const std::string& subKey, const std::string& valueName,
                                       const std::string& value, bool* created) {
    // A read-only registry fails without changing anything.
    if (!registryWritable) return false;
    // created tells whether the subkey held no value before, so a new value name under an existing
    // subkey reports false; an existing value is overwritten.
    bool isNew = true;
    for (const auto& entry : registry) {
        if (entry.first.first == subKey) isNew = false;
    }
    registry[{subKey, valueName}] = value;
    if (created) *created = isNew;
    return true;
}

}  // namespace OstrinEngine::platform
