#include "platform/posix/PosixFileSystem.h"
#include "platform/QuitSignals.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace OstrinEngine::platform::posix {

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolder(const std::string& path) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && IsFolder(path);
}

bool MakeFolderTree(const std::string& path) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        const std::string parent = path.substr(0, i);
        if (!IsFolder(parent) && !MakeFolder(parent)) return false;
    }
    return MakeFolder(path);
}

bool RemoveFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

std::FILE* OpenRegularFile(const std::string& path) {
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

int WriteTestFile(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    // No name, so nothing in the folder, nor another copy testing it at once, can clash with it;
    // where the file system has no unnamed files, a fresh name that nothing had.
    std::string named;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        named = folder + (folder.back() == '/' ? "" : "/") + "writetest-XXXXXX";
        fd = ::mkostemp(named.data(), O_CLOEXEC);
        if (fd < 0) named.clear();
    }
    if (fd < 0) return errno;
    int error = 0;
    static const char kProbe[5] = {'t', 'e', 's', 't', '\n'};
    struct stat info;
    if (::fstat(fd, &info) != 0) error = errno;
    ssize_t written = -1;
    while (!error && (written = ::write(fd, kProbe, sizeof kProbe)) < 0) {
        if (errno != EINTR) error = errno;
    }
    if (!error && written == 0) error = ENOSPC;
    if (::close(fd) != 0 && !error) error = errno;
    if (!named.empty()) ::unlink(named.c_str());
    return error;
}

size_t FileNameLimit(const std::string& folder) {
    std::string at = folder.empty() ? "." : folder;
    for (;;) {
        errno = 0;
        const long limit = ::pathconf(at.c_str(), _PC_NAME_MAX);
        if (limit > 0) return static_cast<size_t>(limit);
        if (errno != ENOENT || at == "/") return NAME_MAX;
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos) {
            if (at == ".") return NAME_MAX;
            at = ".";
        } else {
            at = slash == 0 ? "/" : at.substr(0, slash);
        }
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buffer(16384);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            out.append(buffer.data(), static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

namespace {

// The folder part of a real path.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside `path` holding `content`, left open in *fd; its name goes into
// *temporary. 0, or the first failing step's errno (the file is then closed and gone).
int WriteTemporary(const std::string& path, const std::string& content, std::string* temporary, int* fd) {
    std::string name = path + ".tmp-XXXXXX";
    *fd = ::mkstemp(name.data());
    if (*fd < 0) return errno;
    *temporary = name;
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(*fd, content.data() + written, content.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            const int error = errno;
            ::close(*fd);
            *fd = -1;
            ::unlink(name.c_str());
            return error;
        }
    }
    return 0;
}

// The renames themselves reach the disk with the folder's entries: 0, or the errno of a flush
// that failed, which leaves them as unsure as a file's failed flush leaves its content. A folder
// this process may not open, or a file system that flushes no folders (EINVAL), has nothing
// more to make last than it had before.
int FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        if (errno != EINVAL) error = errno;
        break;
    }
    ::close(fd);
    return error;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& content) {
    const int error = ReplaceFiles({{path, content}})[0];
    errno = error;
    return error == 0;
}

std::vector<int> ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    const SaveBeingWritten saving;
    // Every file is whole on disk before any replaces its old one; then one flush a folder
    // makes the renames last. A flush a file, not four, keeps a save of many files short.
    std::vector<int> errors(files.size(), 0);
    std::vector<std::string> temporaries(files.size());
    // Written in groups and only then flushed, so that the flushes of a group share the file
    // system's journal commits. Each file is flushed through the descriptor it was written
    // with, so that a write-back error cannot pass unseen.
    constexpr size_t kOpenAtOnce = 64;
    for (size_t start = 0; start < files.size(); start += kOpenAtOnce) {
        const size_t stop = std::min(files.size(), start + kOpenAtOnce);
        std::vector<int> fds(stop - start, -1);
        for (size_t i = start; i < stop; ++i)
            errors[i] = WriteTemporary(files[i].first, files[i].second, &temporaries[i], &fds[i - start]);
        for (size_t i = start; i < stop; ++i) {
            const int fd = fds[i - start];
            if (fd < 0) continue;
            if (::fsync(fd) != 0 && !errors[i]) errors[i] = errno;
            if (::close(fd) != 0 && !errors[i]) errors[i] = errno;
            if (errors[i]) ::unlink(temporaries[i].c_str());
        }
    }
    // Each renamed file's folder; a folder's failed flush fails every file renamed into it.
    std::vector<std::string> folders;
    std::vector<size_t> folderOf(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        if (errors[i]) continue;
        if (::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) {
            errors[i] = errno;
            ::unlink(temporaries[i].c_str());
            continue;
        }
        const std::string folder = FolderOf(files[i].first);
        folderOf[i] = static_cast<size_t>(std::find(folders.begin(), folders.end(), folder) - folders.begin());
        if (folderOf[i] == folders.size()) folders.push_back(folder);
    }
    std::vector<int> flushErrors(folders.size());
    for (size_t f = 0; f < folders.size(); ++f) flushErrors[f] = FlushFolder(folders[f]);
    for (size_t i = 0; i < files.size(); ++i)
        if (!errors[i] && flushErrors[folderOf[i]]) errors[i] = flushErrors[folderOf[i]];
    return errors;
}

namespace {

FileLock HoldLock(std::map<std::string, int>& held, const std::string& path, int openFlags, std::string* why) {
    if (held.count(path)) return FileLock::Taken;
    const int fd = ::open(path.c_str(), openFlags | O_CLOEXEC | O_NOCTTY, 0644);
    int error = fd < 0 ? errno : 0;
    while (!error && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) error = errno;
    }
    if (!error) {
        held[path] = fd;
        return FileLock::Taken;
    }
    if (fd >= 0) ::close(fd);
    if (why) *why = std::strerror(error);
    return error == EWOULDBLOCK ? FileLock::Busy : FileLock::Failed;
}

}  // namespace

FileLock HoldFileLock(std::map<std::string, int>& held, const std::string& path, std::string* why) {
    return HoldLock(held, path, O_RDWR | O_CREAT, why);
}

FileLock HoldFolderLock(std::map<std::string, int>& held, const std::string& path, std::string* why) {
    return HoldLock(held, path, O_RDONLY | O_DIRECTORY, why);
}

void ReleaseFileLocks(std::map<std::string, int>& held) {
    for (const auto& [path, fd] : held) ::close(fd);
    held.clear();
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace OstrinEngine::platform::posix
