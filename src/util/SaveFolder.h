#pragma once
// Where the engine writes (the per-user save folder), and line counting. Folder texts keep the engine's backslash form and end with a
// backslash; the os services turn them into real paths when files are touched.
#include <string>

#include "platform/OsServices.h"

namespace OstrinEngine {

// The first writable of the roaming, common and local application-data folders, each with
// subPath below it (created); else a warning and fallbackFolder + "\\".
std::string FindSaveFolder(const std::string& subPath, const std::string& fallbackFolder);
// The special folder + "\\" + subPath (completed with a trailing backslash), each level of
// subPath created; empty when the special folder cannot be had.
std::string CreateSpecialSubFolder(platform::SpecialFolder folder, const std::string& subPath);
// Creates, writes and deletes folder + "writetest.dat".
bool IsFolderWritable(const std::string& folder);
// Line breaks + 1: an empty text has one line, and a final line break opens another.
int CountLines(const std::string& text);
int CountLines(const std::u16string& text);

}  // namespace OstrinEngine
