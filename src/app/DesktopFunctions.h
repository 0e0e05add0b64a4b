#pragma once
// What game scripts may ask of the user's desktop, typically from a bonus screen: a game
// picture as the wallpaper, a screen saver shipped with the game, copies of bonus files in the
// user's documents, music and pictures folders. Game files are named relative to the game
// folder; target names are plain file names.
#include <string>

#include "platform/OsServices.h"

namespace OstrinEngine {

// The folder game files are named relative to, ending in a separator.
std::string GetModuleFolder();
// The user's documents folder when it can be written, else the save folder; ends in "\\".
std::string GetDesktopTargetFolder();
// A name that stays inside the folder it is joined to: not empty, no "/" or "\\", not "." or "..".
bool IsPlainFileName(const std::string& name);
// Copies a game file into a special folder under targetName, overwriting a file of that name.
// A target name that is not a plain file name is refused with a warning; false when nothing
// was copied.
bool CopyResourceToSpecialFolder(const std::string& file, platform::SpecialFolder folder,
                                 const std::string& targetName);
// picture + ".jpg", copied into the desktop target folder and made the wallpaper.
void SetSystemWallpaper(const std::string& picture);
// The picture for 4:3 screens or the one for others, written as a bitmap into the desktop target
// folder and made the wallpaper. False when neither picture is there, the picture cannot be loaded or the
// bitmap cannot be written.
bool SetSystemWallpaper(const std::string& pictureForFourThree, const std::string& pictureForOthers);
// Records the file as the desktop's screen saver in the registry key "Control Panel\\Desktop"
// (value "SCRNSAVE.EXE"); the file is never started.
void SetSystemScreenSaver(const std::string& file);

}  // namespace OstrinEngine
