#pragma once
// Reading a content file whole (string tables, font descriptions) through the core's
// Resource_Load: disk first, then the attached packs.
#include <string>

namespace OstrinEngine {

// The whole file named as content names it ("Data\\Strings.txt": backslashes, any letter case).
// False, with the core's Info line "Can't load resource: " + name, when it cannot be read.
bool ReadResourceFile(const std::string& name, std::string& data);

}  // namespace OstrinEngine
