#pragma once
// How a picture becomes the wallpaper of the Linux desktops whose setting is known: the
// programs to start, each as an argument vector, never a command line.
#include <string>
#include <vector>

namespace OstrinEngine::platform::posix {

// The programs to run, in order, for the desktops named in currentDesktop ($XDG_CURRENT_DESKTOP,
// names separated by ":"); none when no named desktop is known.
std::vector<std::vector<std::string>> WallpaperCommands(const std::string& currentDesktop,
                                                        const std::string& picturePath);
// "file://" and the absolute path, every byte outside the unreserved set and "/" percent-encoded.
std::string FileUri(const std::string& path);

}  // namespace OstrinEngine::platform::posix
