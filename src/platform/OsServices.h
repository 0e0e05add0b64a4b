#pragma once
// Operating-system services: folders, paths, the system description, message boxes, the
// registry stand-in and opening documents. Real: POSIX, /proc, XDG. Fake: configured by tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace OstrinEngine::platform {

// The special folders the engine asks for, by their CSIDL numbers.
enum class SpecialFolder : int {
    Documents = 5,
    Music = 13,
    RoamingAppData = 26,
    LocalAppData = 28,
    CommonAppData = 35,
    Pictures = 39,
};

struct MemoryStatus {
    double totalPhysical = 0, availablePhysical = 0, totalPageFile = 0;  // bytes
};

enum class MessageBoxKind { Info, Warning, Error };

// Taken: this process holds the lock now; Busy: another process holds it.
enum class FileLock { Taken, Busy, Failed };

class IOsServices {
public:
    virtual ~IOsServices() = default;

    // The running program's file (GetModuleFileName); empty when it cannot be told, with the
    // system's error code in *error (0 when the name was told).
    virtual std::string ModuleFileName(int* error) = 0;
    // The folder the game's files are relative to, ending in a separator. Here it is the working
    // folder the program started in (the game folder), not the folder of the program's file.
    virtual std::string ApplicationFolder() = 0;
    // SHGetFolderPath with the create flag; empty when the folder cannot be had.
    virtual std::string SpecialFolderPath(SpecialFolder folder) = 0;

    // Turns a content path (backslashes, any letter case) into a real path: separators
    // normalised and, where the exact name is missing, each component matched without regard
    // to case. Every file the engine touches goes through here.
    virtual std::string ResolvePath(const std::string& path) = 0;
    virtual bool CreateFolder(const std::string& path) = 0;  // an existing folder is success
    virtual bool DeleteFile(const std::string& path) = 0;
    // Replaces a file's whole content so that a crash or a kill at any moment leaves either the
    // old file or the new one: a temporary file in the same folder, flushed to disk, renamed
    // over the old one. False when any step fails, errno telling why; the old file is then
    // untouched, unless the last step, the flush of the folder, failed: the new file is in place
    // then, but a crash may yet lose it. A kill in between leaves the temporary file: the path
    // followed by ".tmp-" and six letters or digits.
    virtual bool ReplaceFile(const std::string& path, const std::string& content) = 0;
    // ReplaceFile for several files (path, content), each as safe and with fewer flushes: every
    // file is whole on disk before the first replaces its old one. One errno a file, 0 where it
    // was replaced; a file that failed keeps its old content, but for a failed flush of its folder
    // (see ReplaceFile).
    virtual std::vector<int> ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) = 0;
    // An advisory lock on a file (created when missing) that this process holds until these
    // services end; the system drops it when the process ends in any way, so a crash never
    // leaves it held. Asking again for a lock already held here is Taken. *why says why not.
    virtual FileLock HoldFileLock(const std::string& path, std::string* why) = 0;
    // The same lock on a folder itself: no file or folder lying in it can stand in its way.
    virtual FileLock HoldFolderLock(const std::string& folder, std::string* why) = 0;
    // The save folder's write test (IsFolderWritable): a new file in the real folder, under no
    // name or one that nothing else has, written a few bytes, closed and gone. 0, or the errno of
    // the first step that failed.
    virtual int WriteTestFile(const std::string& folder) = 0;
    // The longest file name, in bytes, that the file system of a folder (a content path) takes;
    // a folder not made yet is asked of the nearest one above it that is.
    virtual size_t FileNameLimit(const std::string& folder) = 0;
    // Opens a real path for binary reading when it names a regular file (links followed): a
    // folder, FIFO, socket or device gives null, as a missing file does, and never blocks.
    virtual std::FILE* OpenRegularFile(const std::string& path) = 0;

    // System description for the log header.
    virtual std::string ComputerName() = 0;
    virtual std::string SystemLanguage() = 0;
    virtual std::string OsDescription() = 0;
    virtual std::string CpuIdentifier() = 0;
    virtual int CpuMegahertz() = 0;
    virtual MemoryStatus Memory() = 0;
    // -1 on mains power, 0-100 battery percent, -2 unknown.
    virtual int PowerStatus() = 0;

    // A modal message box; only logged when there is no display.
    virtual void MessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind) = 0;

    // The registry key under HKEY_CURRENT_USER: sets a text value; created tells whether the
    // key is new. False when the store cannot be written.
    virtual bool RegistrySetString(const std::string& subKey, const std::string& valueName,
                                   const std::string& value, bool* created) = 0;

    // "open" through the shell: the default program for a document or address.
    virtual bool Open(const std::string& target) = 0;

    // SPI_SETDESKWALLPAPER: hands a picture file (a real path) to the desktop. False when the
    // desktop is not one whose wallpaper setting is known, or its program could not be started.
    virtual bool SetDesktopWallpaper(const std::string& path) = 0;
};

}  // namespace OstrinEngine::platform
