// Decision: the desktop is told about a wallpaper only through the setting program of a desktop
// that is known (GNOME and its relatives, Cinnamon, MATE, KDE Plasma; $XDG_CURRENT_DESKTOP),
// started with an argument vector, never a shell; elsewhere the picture is written and the log says
// the desktop was not changed. A screen saver is recorded in the registry stand-in, never started.
#include "platform/posix/DesktopWallpaper.h"

#include <cstdio>

#include "base/CaseFold.h"

namespace OstrinEngine::platform::posix {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

std::vector<std::vector<std::string>> WallpaperCommands(const std::string& currentDesktop,
                                                        const std::string& picturePath) {
    for (const std::string& name : Split(currentDesktop, ':')) {
        const std::string desktop = FoldCase(name);
        if (desktop == "gnome" || desktop == "unity" || desktop == "budgie") {
            const std::string uri = FileUri(picturePath);
            // Newer GNOME shows a second picture under its dark style; older ones lack the key,
            // and that run simply fails.
            return {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
                    {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri}};
        }
        if (desktop == "x-cinnamon" || desktop == "cinnamon")
            return {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", FileUri(picturePath)}};
        if (desktop == "mate") return {{"gsettings", "set", "org.mate.background", "picture-filename", picturePath}};
        if (desktop == "kde") return {{"plasma-apply-wallpaperimage", picturePath}};
    }
    return {};
}

}  // namespace OstrinEngine::platform::posix
