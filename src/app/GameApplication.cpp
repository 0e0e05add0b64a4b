// Decision: the built-in resource script holds only the engine's own resources (cursors, the
// particle picture); a game declares its own in "Data\Resources.res", read right after the built-in
// script when the game has one, before resource group 1 is pre-loaded. A game without one is normal
// and nothing is logged.
// Decision: a running copy holds an advisory lock on its save folder itself, which nothing lying
// in it can defeat ("Running.lock" in it only where the folder cannot be opened). A second copy,
// or one that can take no lock, ends with status 1 before it writes anything, the log included.
#include "app/GameApplication.h"

#include "app/BuildFlags.h"
#include "core/res/BuiltInResources.h"
#include "platform/Platform.h"
#include "script/ScriptManager.h"
#include "util/Log.h"
#include "util/SaveFolder.h"

namespace OstrinEngine {
namespace {
constexpr char kBuildDate[] = "16 July 2018";

struct CursorResource {
    const char* name;
    int id;
};
constexpr CursorResource kCursorResources[] = {
    {"CursorDown", 102},  {"CursorLeft", 103},    {"CursorLeftDown", 104}, {"CursorLeftUp", 105},
    {"CursorGlass", 106}, {"CursorRight", 107},   {"CursorRightDown", 108}, {"CursorRightUp", 109},
    {"CursorUp", 110},    {"CursorTalk", 111},    {"CursorApply", 112},    {"CursorEmpty", 113},
};
}  // namespace

std::string GameApplication::SaveSubPath(bool gildedEdition) {
    if (BuildFlags::kSurveyBuild) return "Harwick\\Duskvane_Thornquell_Survey\\";
    if (BuildFlags::kReleaseCandidateBuild)
        return gildedEdition ? "Harwick\\Duskvane_Thornquell_GD\\" : "Harwick\\Duskvane_Thornquell\\";
    return gildedEdition ? "Harwick\\Duskvane_Thornquell_GD_Beta\\" : "Harwick\\Duskvane_Thornquell_Beta\\";
}

GameApplication::GameApplication() {
    iconId_ = 101;
    for (const char* c = kBuildDate; *c; ++c) versionText_.push_back(static_cast<char16_t>(*c));
    for (const CursorResource& cursor : kCursorResources) cursorResourceIds_[cursor.name] = cursor.id;
    CScriptManager& scripts = CScriptManager::Instance();
    // Without the pack's "dofile" the name would be read from disk: no script runs then.
    if (startupFailure_.empty()) scripts.RunFile("Data/Scripts/Local/Settings.lua");
    gildedEdition_ = scripts.IsGlobalTrue("GILDED_EDITION");
    windowTitle_ = gildedEdition_ ? u"Duskvane: Thornquell Gilded Edition" : u"Duskvane: Thornquell";
    saveFolder_ = FindSaveFolder(SaveSubPath(gildedEdition_), ".");
    // Two copies on one save folder would write one log and one set of profiles, the later exit
    // over the other's progress. The lock is on the folder itself, which nothing lying in it can
    // defeat, and taken before the log has a file, so a second copy writes nothing at all.
    const std::string shown = platform::Os().ResolvePath(saveFolder_);
    std::string why;
    platform::FileLock lock = platform::Os().HoldFolderLock(saveFolder_, &why);
    if (lock == platform::FileLock::Failed) {
        // A folder that cannot be opened for reading can still hold a lock file.
        std::string fileWhy;
        lock = platform::Os().HoldFileLock(saveFolder_ + kSaveFolderLock, &fileWhy);
        if (lock == platform::FileLock::Failed) why += "; " + std::string(kSaveFolderLock) + ": " + fileWhy;
    }
    if (lock == platform::FileLock::Busy) {
        startupFailure_ = "The game is already running: another copy uses the save folder " + shown +
                          ". Close it before starting the game again.";
        return;
    }
    if (lock == platform::FileLock::Failed) {
        startupFailure_ = "The save folder " + shown + " cannot be locked (" + why +
                          "), so another copy of the game could write over this one's progress. The game does not start.";
        return;
    }
    // Lines held until now (the first scripts', the folder choice's) join the run's log here.
    CLog::Instance().SetSaveFolder(saveFolder_);
}

GameApplication::~GameApplication() = default;

bool GameApplication::Init() {
    builtInResourceScript_ = GetBuiltInResourceScript();
    builtInResourceScriptLength_ = static_cast<int>(GetBuiltInResourceScriptLength());
    gameResourceScript_ = "Data\\Resources.res";
    return GameApp::Init();
}

}  // namespace OstrinEngine
