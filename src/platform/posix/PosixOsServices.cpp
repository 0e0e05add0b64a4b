// Decision: the application folder, against which the core resolves relative file names, is the
// working folder the program starts in (the game folder), not the folder of the program's file.
// Decision: a message box is shown by the box program (ostrin-box) where there is a display, and
// written to standard error when headless, where no box could be shown or where the desktop closed
// it by ending the game; the application writes its warnings to the log as well, so a headless run
// keeps them. A box is a process of its own, never a fork of the game: it holds none of the game's
// descriptors, the save folder's lock included, and ends with the game; a quit signal or a lost
// display closes it and the game goes on to its exit.
#include "platform/posix/PosixOsServices.h"

#include <SDL.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/QuitSignals.h"
#include "platform/posix/DesktopWallpaper.h"
#include "platform/posix/HelperProcess.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/RegistryStore.h"

extern char** environ;

namespace OstrinEngine::platform {
namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The values of every KEY=value line of a settings file, in file order, as written.
std::vector<std::string> KeyValues(const std::string& content, const std::string& key) {
    std::vector<std::string> values;
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        const std::string line = Trim(content.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        if (line.compare(0, key.size() + 1, key + "=") == 0) values.push_back(line.substr(key.size() + 1));
    }
    return values;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path (the XDG rules ignore
// relative ones), else the fallback below the home folder.
std::string XdgBaseFolder(const char* variable, const char* fallbackBelowHome) {
    const std::string value = Environment(variable);
    if (!value.empty() && value[0] == '/') return value;
    const std::string home = posix::HomeFolder();
    if (home.empty()) return {};
    return home + "/" + fallbackBelowHome;
}

// A user folder from $XDG_CONFIG_HOME/user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// else the usual name below the home folder.
std::string XdgUserFolder(const std::string& key, const char* fallbackName) {
    const std::string home = posix::HomeFolder();
    std::string content;
    if (posix::ReadWholeFile(XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", content)) {
        for (std::string value : KeyValues(content, key)) {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            if (value.compare(0, 5, "$HOME") == 0) {
                if (home.empty()) continue;
                value = home + value.substr(5);
            }
            if (!value.empty() && value[0] == '/') return value;
        }
    }
    if (home.empty()) return {};
    return home + "/" + fallbackName;
}

// The value of KEY=value in an os-release file, quotes and escapes removed.
std::string OsReleaseValue(const std::string& content, const std::string& key) {
    const std::vector<std::string> values = KeyValues(content, key);
    if (values.empty()) return {};
    const std::string& raw = values.front();
    if (raw.empty() || (raw[0] != '"' && raw[0] != '\'')) return raw;
    std::string value;
    for (size_t i = 1; i < raw.size() && raw[i] != raw[0]; ++i) {
        if (raw[0] == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

bool HasRealDisplay() {
    if (DisplayLost()) return false;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver) {
        const std::string name = driver;
        if (name == "offscreen" || name == "dummy") return false;
    }
    return !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
}

// Starts a program found on the PATH with an argument vector, never a command line, so no
// argument can become a command. The programs started here hand their work on and end soon;
// a thread reaps each so no zombie stays behind.
bool StartProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Shows the box from the box program and waits until it is closed, or until the desktop ends the
// game, which closes it; false where it could not be shown or was closed unread.
bool ShowBox(const std::string& caption, const std::string& text, MessageBoxKind kind) {
    const char* kindName = kind == MessageBoxKind::Error     ? "error"
                           : kind == MessageBoxKind::Warning ? "warning"
                                                             : "info";
    // A desktop that is ending the session gets no box to wait for.
    if (QuitAskedFromOutside()) return false;
    posix::HelperProcess box;
    const std::string program = posix::HelperProgram("ostrin-box", "message boxes are written here instead");
    if (!box.Start(program, {kindName, caption, text})) return false;
    constexpr int kQuitCheckMilliseconds = 50;
    while (!box.WaitEnded(kQuitCheckMilliseconds)) {
        if (QuitAskedFromOutside()) {
            box.Stop();
            return false;
        }
    }
    return box.Stop() == 0;
}

}  // namespace

PosixOsServices::PosixOsServices(std::string systemRoot) : systemRoot_(std::move(systemRoot)) {}

PosixOsServices::~PosixOsServices() { posix::ReleaseFileLocks(heldLocks_); }

std::string PosixOsServices::ApplicationFolder() {
    // Taken once per services object: later changes of the working folder do not move the game,
    // and a game started after these services were reset finds its own folder.
    std::call_once(applicationFolderTaken_, [this] {
        std::vector<char> buffer(4096);
        while (!::getcwd(buffer.data(), buffer.size())) {
            if (errno != ERANGE) return;
            buffer.resize(buffer.size() * 2);
        }
        const std::string path(buffer.data());
        applicationFolder_ = path.empty() || path.back() == '/' ? path : path + "/";
    });
    return applicationFolder_;
}

std::string PosixOsServices::ModuleFileName(int* error) {
    *error = 0;
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink((systemRoot_ + "/proc/self/exe").c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            *error = errno;
            return {};
        }
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= (1u << 20)) {
            *error = ENAMETOOLONG;
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string PosixOsServices::SpecialFolderPath(SpecialFolder folder) {
    std::string path;
    switch (folder) {
        case SpecialFolder::RoamingAppData: path = XdgBaseFolder("XDG_DATA_HOME", ".local/share"); break;
        case SpecialFolder::LocalAppData: path = XdgBaseFolder("XDG_STATE_HOME", ".local/state"); break;
        case SpecialFolder::CommonAppData: path = SystemFile("/var/lib/ostrin"); break;
        case SpecialFolder::Documents: path = XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents"); break;
        case SpecialFolder::Music: path = XdgUserFolder("XDG_MUSIC_DIR", "Music"); break;
        case SpecialFolder::Pictures: path = XdgUserFolder("XDG_PICTURES_DIR", "Pictures"); break;
    }
    // Asked for with the create flag: a folder that cannot be made is no folder.
    if (path.empty() || !posix::MakeFolderTree(path)) return {};
    return path;
}

std::string PosixOsServices::ResolvePath(const std::string& path) { return ResolveCaseInsensitivePath(path); }

bool PosixOsServices::CreateFolder(const std::string& path) { return posix::MakeFolder(ResolvePath(path)); }

bool PosixOsServices::DeleteFile(const std::string& path) { return posix::RemoveFile(ResolvePath(path)); }

bool PosixOsServices::ReplaceFile(const std::string& path, const std::string& content) {
    return posix::ReplaceFile(ResolvePath(path), content);
}

std::FILE* PosixOsServices::OpenRegularFile(const std::string& path) { return posix::OpenRegularFile(path); }

int PosixOsServices::WriteTestFile(const std::string& folder) { return posix::WriteTestFile(folder); }

size_t PosixOsServices::FileNameLimit(const std::string& folder) { return posix::FileNameLimit(ResolvePath(folder)); }

std::vector<int> PosixOsServices::ReplaceFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::pair<std::string, std::string>> resolved;
    resolved.reserve(files.size());
    for (const auto& [path, content] : files) resolved.emplace_back(ResolvePath(path), content);
    return posix::ReplaceFiles(resolved);
}

FileLock PosixOsServices::HoldFileLock(const std::string& path, std::string* why) {
    return posix::HoldFileLock(heldLocks_, ResolvePath(path), why);
}

FileLock PosixOsServices::HoldFolderLock(const std::string& folder, std::string* why) {
    return posix::HoldFolderLock(heldLocks_, ResolvePath(folder), why);
}

std::string PosixOsServices::ComputerName() {
    std::vector<char> buffer(256, '\0');
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    buffer.back() = '\0';
    return buffer.data();
}

std::string PosixOsServices::SystemLanguage() {
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const std::string value = Environment(variable);
        if (!value.empty()) return value;
    }
    return "C";
}

std::string PosixOsServices::OsDescription() {
    std::string kernel;
    utsname names;
    if (::uname(&names) == 0) {
        kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
    std::string prettyName;
    std::string content;
    if (posix::ReadWholeFile(SystemFile("/etc/os-release"), content) ||
        posix::ReadWholeFile(SystemFile("/usr/lib/os-release"), content)) {
        prettyName = OsReleaseValue(content, "PRETTY_NAME");
    }
    if (prettyName.empty()) return kernel;
    if (kernel.empty()) return prettyName;
    return prettyName + ", " + kernel;
}

std::string PosixOsServices::ProcField(const std::string& file, const std::string& key) const {
    std::string content;
    if (!posix::ReadWholeFile(SystemFile(file), content)) return {};
    size_t lineStart = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        const std::string line = content.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || Trim(line.substr(0, colon)) != key) continue;
        return Trim(line.substr(colon + 1));
    }
    return {};
}

std::string PosixOsServices::CpuIdentifier() {
    // x86 names the model; older ARM kernels name the processor or the board instead.
    for (const char* key : {"model name", "Processor", "Hardware"}) {
        const std::string value = ProcField("/proc/cpuinfo", key);
        if (!value.empty()) return value;
    }
    return {};
}

int PosixOsServices::CpuMegahertz() {
    const std::string mhz = ProcField("/proc/cpuinfo", "cpu MHz");
    if (!mhz.empty()) return static_cast<int>(std::lround(std::strtod(mhz.c_str(), nullptr)));
    std::string khz;
    if (posix::ReadWholeFile(SystemFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"), khz)) {
        return static_cast<int>(std::strtol(khz.c_str(), nullptr, 10) / 1000);
    }
    return 0;
}

MemoryStatus PosixOsServices::Memory() {
    const auto bytes = [this](const char* key) {
        return std::strtod(ProcField("/proc/meminfo", key).c_str(), nullptr) * 1024.0;  // given in kB
    };
    MemoryStatus status;
    status.totalPhysical = bytes("MemTotal");
    status.availablePhysical = ProcField("/proc/meminfo", "MemAvailable").empty() ? bytes("MemFree")
                                                                                   : bytes("MemAvailable");
    // The "virtual" figure is the commit limit of a paging system: memory plus the swap behind it.
    status.totalPageFile = status.totalPhysical + bytes("SwapTotal");
    return status;
}

int PosixOsServices::PowerStatus() {
    const std::string root = SystemFile("/sys/class/power_supply");
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return -2;
    std::vector<std::string> supplies;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') supplies.push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(supplies.begin(), supplies.end());

    const auto attribute = [&root](const std::string& supply, const char* name) {
        std::string value;
        posix::ReadWholeFile(root + "/" + supply + "/" + name, value);
        return Trim(value);
    };
    bool mainsKnown = false, onMains = false, batteryCharging = false;
    int batteries = 0, capacitySum = 0;
    for (const std::string& supply : supplies) {
        const std::string type = attribute(supply, "type");
        if (type == "Mains" || type == "USB") {
            mainsKnown = true;
            if (attribute(supply, "online") == "1") onMains = true;
        } else if (type == "Battery") {
            // A mouse's or headset's battery says nothing about the computer's power.
            if (attribute(supply, "scope") == "Device") continue;
            const std::string capacity = attribute(supply, "capacity");
            if (capacity.empty()) continue;
            ++batteries;
            capacitySum += std::clamp(static_cast<int>(std::strtol(capacity.c_str(), nullptr, 10)), 0, 100);
            const std::string status = attribute(supply, "status");
            if (status == "Charging" || status == "Full" || status == "Not charging") batteryCharging = true;
        }
    }
    if (onMains || (!mainsKnown && batteryCharging)) return -1;
    if (batteries == 0) return -2;
    return capacitySum / batteries;
}

void PosixOsServices::MessageBox(const std::string& caption, const std::string& text, MessageBoxKind kind) {
    if (HasRealDisplay() && ShowBox(caption, text, kind)) return;
    const std::string line = "Message box [" + caption + "]: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string PosixOsServices::RegistryFilePath() const {
    const std::string config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty()) return {};
    return config + "/ostrin/registry.ini";
}

bool PosixOsServices::RegistrySetString(const std::string& subKey, const std::string& valueName,
                                        const std::string& value, bool* created) {
    const std::string file = RegistryFilePath();
    if (file.empty()) return false;
    return posix::RegistryStore(file).SetString(subKey, valueName, value, created);
}

bool PosixOsServices::Open(const std::string& target) { return StartProgram({"xdg-open", target}); }

bool PosixOsServices::SetDesktopWallpaper(const std::string& path) {
    const auto commands = posix::WallpaperCommands(Environment("XDG_CURRENT_DESKTOP"), path);
    if (commands.empty()) return false;
    bool started = true;
    for (const auto& command : commands) started = StartProgram(command) && started;
    return started;
}

}  // namespace OstrinEngine::platform
