#pragma once
// Small file-system helpers shared by the real and the fake os services. Paths here are real
// paths (already resolved).
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/OsServices.h"

namespace OstrinEngine::platform::posix {

// mkdir of one level; a folder that exists already is success.
bool MakeFolder(const std::string& path);
// mkdir -p; a folder that exists already is success.
bool MakeFolderTree(const std::string& path);
bool IsFolder(const std::string& path);
bool RemoveFile(const std::string& path);
// Opened without blocking and checked on the open file, so nothing can swap a FIFO in between.
std::FILE* OpenRegularFile(const std::string& path);
// Creates a file in the folder under no name (else under a fresh one), writes a few bytes, closes
// it and leaves nothing behind: 0, or the first failing step's errno.
int WriteTestFile(const std::string& folder);
// pathconf's longest file name for the real folder or, while it is not made, the nearest folder
// above it; NAME_MAX when the file system does not tell.
size_t FileNameLimit(const std::string& folder);
// The whole file; false when it cannot be read. Reads /proc files, whose size stat cannot tell.
bool ReadWholeFile(const std::string& path, std::string& out);
// Writes through a temporary file in the same folder and renames it over the target, so a
// reader never sees half a file. On failure errno is the first failing step's.
bool ReplaceFile(const std::string& path, const std::string& content);
// The same for several files (path, content) at once: all are written and flushed, then renamed
// in order, then each folder is flushed once. One errno a file, 0 where it was replaced; a file
// that failed keeps its old content, unless only its folder's flush failed.
std::vector<int> ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files);
// An exclusive advisory lock on the file (created when missing), kept in `held` (real path ->
// descriptor). The descriptor is close-on-exec, so no program started later inherits the lock.
FileLock HoldFileLock(std::map<std::string, int>& held, const std::string& path, std::string* why);
// The same lock on a folder itself, which nothing in the folder can stand in for.
FileLock HoldFolderLock(std::map<std::string, int>& held, const std::string& path, std::string* why);
void ReleaseFileLocks(std::map<std::string, int>& held);
// $HOME, else the password database's home folder; empty when neither tells.
std::string HomeFolder();

}  // namespace OstrinEngine::platform::posix
