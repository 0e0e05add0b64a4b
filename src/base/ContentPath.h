#pragma once
// Paths as content writes them: backslashes or slashes alike, any letter case ("Data\\Strings.txt",
// "data/scripts"). These are text rules only; turning such a path into a real one is the os
// services' ResolvePath.
#include <string>

namespace OstrinEngine {

bool IsPathSeparator(char c);  // "/" or "\\"

// Paths split at "/" and "\\" alike.
std::string ExtractFileExtention(const std::string& path);  // "lua"
std::string ExtractFileName(const std::string& path);       // "InitGame"
std::string ExtractFilePath(const std::string& path);       // "Data/Scripts"
// Every "/" turned into "\\" and every letter lower-cased: a key that ignores letter case and
// separator style.
std::string ToLowerPath(const std::string& path);
// The packs' own rule for entry names: every "/" turned into "\\" and every letter upper-cased.
std::string PackEntryName(const std::string& name);

}  // namespace OstrinEngine
