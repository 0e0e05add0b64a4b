#pragma once
// Reading a content file whole (string tables, font descriptions). This is the one place that
// reads them: it moves to the core's Resource_Load (disk first, then the attached packs) as soon
// as the core offers it, and every caller follows without a change.
#include <string>

namespace OstrinEngine {

// The whole file named as content names it ("Data\\Strings.txt": backslashes, any letter case).
// False, with the core's Info line "Can't load resource: " + name, when it cannot be read.
bool ReadResourceFile(const std::string& name, std::string& data);

}  // namespace OstrinEngine
