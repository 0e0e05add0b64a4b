/*
 * Carries out game scripts' desktop requests. Game files are copied from the game folder into a
 * user folder or the desktop target folder, overwriting any file there, and a picture placed there
 * is passed to the platform as wallpaper. Failures are logged or answered as false, and the screen
 * saver is only written to the registry.
 */
#include "app/DesktopFunctions.h"

#include <filesystem>

#include "app/Engine.h"
#include "base/ContentPath.h"
#include "core/OST.h"
#include "platform/BitmapFile.h"
#include "platform/Platform.h"
#include "script/ScriptLoader.h"
#include "util/Log.h"
#include "util/SaveFolder.h"

namespace OstrinEngine {
namespace {

// The registry key and value the desktop reads its screen saver from.
const char* const kDesktopKey = "Control Panel\\Desktop";
const char* const kScreenSaverValue = "SCRNSAVE.EXE";

// Errors come back through the error code instead of exceptions, so false means nothing was
// copied.
bool CopyGameFile(const std::string& file, const std::string& destination) {
    auto& os = platform::Os();
    std::error_code error;
    std::filesystem::copy_file(os.ResolvePath(GetModuleFolder() + file), os.ResolvePath(destination),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// Hands a written picture to the desktop; where the desktop cannot be told, the picture stays
// where it was written and the log says so.
void HandToDesktop(const std::string& picture) {
    // The resolved path is both what the desktop receives and what the log reports when the
    // desktop refuses it.
    const std::string path = platform::Os().ResolvePath(picture);
    if (!platform::Os().SetDesktopWallpaper(path))
        CLog::Instance().Info("The desktop wallpaper was not changed; the picture is " + path);
}

}  // namespace

std::string GetModuleFolder() { return platform::Os().ApplicationFolder(); }

std::string GetDesktopTargetFolder() {
    const std::string documents = platform::Os().SpecialFolderPath(platform::SpecialFolder::Documents);
    // The separator is added before the writability test, so the folder tested is the one
    // returned; with no engine the answer is empty and targets become bare names.
    if (!documents.empty() && IsFolderWritable(documents + "\\")) return documents + "\\";
    CEngine* engine = CEngine::Current();
    return engine ? engine->GetSaveFolder() : std::string();
}

bool IsPlainFileName(const std::string& name) {
    // "." and ".." are refused because, joined to a folder, they name that folder or its parent.
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (IsPathSeparator(c) || c == '\0') return false;
    }
    return true;
}

bool CopyResourceToSpecialFolder(const std::string& file, platform::SpecialFolder folder,
                                 const std::string& targetName) {
    if (!IsPlainFileName(targetName)) {
        CLog::Instance().Warning("Resource is not saved: \"" + targetName + "\" is not a plain file name.");
        return false;
    }
    // An empty path means the platform could not name the folder, and nothing is copied.
    const std::string path = platform::Os().SpecialFolderPath(folder);
    if (path.empty()) return false;
    return CopyGameFile(file, path + "\\" + targetName);
}

void SetSystemWallpaper(const std::string& picture) {
    const std::string source = picture + ".jpg";
    const std::string target = GetDesktopTargetFolder() + ExtractFileName(source) + ".jpg";
    // The desktop is pointed at the copy made here, never at a file that was not written.
    if (!CopyGameFile(source, target)) {
        CLog::Instance().Warning("The desktop wallpaper was not changed: " + source + " could not be copied.");
        return;
    }
    HandToDesktop(target);
}

bool SetSystemWallpaper(const std::string& pictureForFourThree, const std::string& pictureForOthers) {
    // One existing picture is enough to go on; the one chosen below may still be missing, and the
    // texture check then answers false.
    if (!IsFileExists(pictureForFourThree) && !IsFileExists(pictureForOthers)) return false;
    const int width = platform::Display().ScreenWidth(), height = platform::Display().ScreenHeight();
    // The ratio is compared exactly, so 1024 by 768 or 800 by 600 count as 4:3 but 1280 by 1024
    // does not; a zero height counts as not 4:3 instead of dividing by zero.
    const bool fourThree = height != 0 && static_cast<double>(width) / height == 4.0 / 3.0;
    const std::string& picture = fourThree ? pictureForFourThree : pictureForOthers;
    const std::string target = GetDesktopTargetFolder() + ExtractFileName(picture) + ".bmp";

    CEngine* engine = CEngine::Current();
    if (!engine || !engine->GetOST()) return false;
    OST* ost = engine->GetOST();
    const ostTexture texture = ost->Texture_Load(picture.c_str());
    if (!texture) return false;
    bool written = false;
    if (const uint32_t* pixels = ost->Texture_Lock(texture, true)) {
        written = platform::WriteBitmapFile(platform::Os().ResolvePath(target), pixels,
                                            ost->Texture_GetWidth(texture, true), ost->Texture_GetHeight(texture, true),
                                            ost->Texture_GetWidth(texture));
        ost->Texture_Unlock(texture);
    }
    // The texture is freed whether or not the bitmap was written; the desktop is told only
    // afterwards and reads the bitmap file.
    ost->Texture_Free(texture);
    if (!written) return false;
    HandToDesktop(target);
    return true;
}

void SetSystemScreenSaver(const std::string& file) {
    // Only a file that exists is recorded, as only such a file has a short name to record.
    const std::string path = platform::Os().ResolvePath(GetModuleFolder() + file);
    std::error_code error;
    // A missing file, or one that cannot be examined, ends the call without a word.
    if (!std::filesystem::is_regular_file(path, error)) return;
    bool created = false;
    platform::Os().RegistrySetString(kDesktopKey, kScreenSaverValue, path, &created);
}

}  // namespace OstrinEngine
