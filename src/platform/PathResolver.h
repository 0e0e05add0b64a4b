#pragma once
// Content written for Windows names files with backslashes and in any letter case
// ("Data\\Strings.txt", "data\\scripts"). This turns such a text into a path that exists on a
// case-sensitive file system. Shared by the real and the fake os services.
#include <string>

namespace OstrinEngine::platform {

// Backslashes become "/", repeated separators collapse, "." and ".." stay as written. Each
// component is taken as written when that name exists, else the first (in byte order) entry of
// its folder that matches without regard to ASCII letter case. From the first component that
// matches nothing on, the rest is kept as written, so a file or folder about to be created gets
// its existing parent folders in their real case. A trailing separator is kept.
std::string ResolveCaseInsensitivePath(const std::string& path);

}  // namespace OstrinEngine::platform
