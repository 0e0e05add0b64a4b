#include "profile/PlayerProfilesManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "base/CaseFold.h"
#include "platform/Platform.h"
#include "platform/QuitSignals.h"
#include "profile/PlayerEnvironment.h"
#include "profile/PlayerFiles.h"
#include "script/GameManager.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

PlayerProfilesManager* g_manager = nullptr;

const char* const kProfileSuffix = "_profile.xml";
const char* const kDeletedSuffix = ".deleted";

bool IsProfileFileName(const std::string& file) {
    const size_t suffix = std::strlen(kProfileSuffix);
    return file.size() > suffix && file.compare(file.size() - suffix, std::string::npos, kProfileSuffix) == 0;
}

std::string ModifyDate() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local) return "";
    char text[64];
    std::snprintf(text, sizeof(text), "%02d.%02d.%d %02d:%02d:%02d", local->tm_mday, local->tm_mon + 1,
                  local->tm_year + 1900, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

std::shared_ptr<XMLDocument::XMLElement> Leaf(const char* name, const std::string& text) {
    auto leaf = std::make_shared<XMLDocument::XMLElement>(name);
    leaf->SetText(text);
    return leaf;
}

}  // namespace

PlayerProfilesManager& PlayerProfilesManager::Instance() {
    if (!g_manager) {
        if (CScriptManager::IsClosing()) throw std::runtime_error("the players' manager is gone: the scripts are closing");
        CScriptManager& host = CScriptManager::Instance();
        g_manager = new PlayerProfilesManager();
        CGameState::SetProfileWriter(&PlayerProfilesManager::SaveStatesToProfile);
        // The records go with the manager, before the state closes; scripts hold handles.
        host.AddCloseHandler(&PlayerProfilesManager::Destroy);
        host.SetGlobal("PlayerProfilesManager", CWeakHandle<PlayerProfilesManager>(g_manager));
    }
    return *g_manager;
}

bool PlayerProfilesManager::Exists() { return g_manager != nullptr; }

void PlayerProfilesManager::Destroy() {
    PlayerProfilesManager* manager = g_manager;
    g_manager = nullptr;
    if (manager) CGameState::SetProfileWriter(nullptr);
    delete manager;
}

void PlayerProfilesManager::SetPlayersFile(const std::string& saveFolder, const std::string& name) {
    playersFile_ = saveFolder + name;
    const size_t separator = playersFile_.find_last_of("/\\");
    savesFolder_ = separator == std::string::npos ? std::string() : playersFile_.substr(0, separator + 1);
}

std::string PlayerProfilesManager::ProfilePath(const std::string& name) const {
    return savesFolder_ + name + kProfileSuffix;
}

bool PlayerProfilesManager::CheckName(const std::string& name) {
    std::string why;
    if (IsPlayerNameUsable(name, &why)) return true;
    CLog::Instance().Warning("Player name \"" + PrintableName(name) + "\" refused: " + why + ".");
    return false;
}

PlayerProfile* PlayerProfilesManager::MakeProfile(const std::string& name) {
    records_.push_back(std::make_unique<PlayerProfile>(name, ProfilePath(name)));
    return records_.back().get();
}

PlayerProfile* PlayerProfilesManager::FindExact(const std::string& name) const {
    for (PlayerProfile* player : players_)
        if (player->name == name) return player;
    return nullptr;
}

PlayerProfile* PlayerProfilesManager::GetPlayer(const std::string& name) const {
    for (PlayerProfile* player : players_)
        if (EqualIgnoringCase(player->name, name)) return player;
    return nullptr;
}

std::vector<std::string> PlayerProfilesManager::ProfileFiles() const {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_));
    std::vector<std::string> profiles;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (it->is_regular_file(error) && IsProfileFileName(file)) profiles.push_back(it->path().string());
    }
    std::sort(profiles.begin(), profiles.end());
    return profiles;
}

void PlayerProfilesManager::MoveAllProfilesAside() const {
    for (const std::string& profile : ProfileFiles()) MoveDamagedSave(profile);
}

void PlayerProfilesManager::RemoveUnfinishedSaves() const {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_));
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A save cut short leaves its temporary file: the target's name, ".tmp-" and six
        // letters or digits.
        const std::string file = it->path().filename().string();
        const size_t mark = file.rfind(".tmp-");
        if (mark == std::string::npos || file.size() - mark != 11 || !it->is_regular_file(error)) continue;
        const std::string target = file.substr(0, mark);
        const bool ours = target == "Players.xml" || IsProfileFileName(target);
        if (ours && std::all_of(file.begin() + mark + 5, file.end(),
                                [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            unfinished.push_back(it->path());
    }
    for (const fs::path& file : unfinished) fs::remove(file, error);
}

void PlayerProfilesManager::RemoveFinishedDeletions() const {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_));
    const size_t suffix = std::strlen(kDeletedSuffix);
    std::vector<fs::path> finished;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, kDeletedSuffix) != 0 ||
            !IsProfileFileName(file.substr(0, file.size() - suffix)))
            continue;
        const std::string profile = it->path().string().substr(0, it->path().string().size() - suffix);
        const bool listed = std::any_of(deletedProfiles_.begin(), deletedProfiles_.end(), [&](const std::string& path) {
            return platform::Os().ResolvePath(path) == profile;
        });
        if (!listed) finished.push_back(it->path());
    }
    for (const fs::path& file : finished) fs::remove(file, error);
}

bool PlayerProfilesManager::SaveStatesToProfile(const CGameState& states, const std::string& path, bool* handled) {
    *handled = false;
    if (!g_manager || path.empty()) return false;
    namespace fs = std::filesystem;
    const std::string real = platform::Os().ResolvePath(path);
    std::error_code error;
    for (const PlayerProfile* player : g_manager->players_) {
        const std::string own = platform::Os().ResolvePath(player->gameState.GetPath());
        if (own != real && !fs::equivalent(own, real, error)) continue;
        *handled = true;
        return g_manager->MakeProfileDocument(*player, states)->Save(player->gameState.GetPath());
    }
    return false;
}

bool PlayerProfilesManager::LoadPlayers() {
    last_players_load_result_.clear();
    RemoveUnfinishedSaves();
    XMLDocument list("");
    list.Load(playersFile_);
    if (list.GetErrorId() == XMLDocument::kErrorOpeningFile) {
        const std::vector<std::string> found = ProfileFiles();
        if (!found.empty())
            CLog::Instance().Warning("The players list " + platform::Os().ResolvePath(playersFile_) +
                                      " is missing while " +
                                      (found.size() == 1 ? std::string("a profile file lies")
                                                         : std::to_string(found.size()) + " profile files lie") +
                                      " beside it (" + found.front() + (found.size() > 1 ? ", ..." : "") + ").");
        RemoveFinishedDeletions();
        RecoverProfiles();
        return true;
    }
    if (list.GetErrorId() == XMLDocument::kErrorReadingFile) {
        SaveApartFrom("The players list " + platform::Os().ResolvePath(playersFile_) + " cannot be read (" +
                      list.GetErrorText() + ")");
        return true;
    }
    if (IsXmlDocumentCorrupted(list, "ProfilesList")) {
        last_players_load_result_ = "profiles list corrupted";
        const std::string why = list.GetErrorId() != 0 ? list.GetErrorText() : "its check does not match";
        CLog::Instance().Warning("The players list " + playersFile_ + " is damaged (" + why +
                                  "); the game starts without players.");
        // Kept for recovery rather than deleted; the profiles go with the list that named them.
        // A list that stays where it is must not be saved over either.
        if (!MoveDamagedSave(playersFile_)) {
            SaveApartFrom("The damaged players list " + platform::Os().ResolvePath(playersFile_) +
                          " cannot be moved aside");
            return true;
        }
        MoveAllProfilesAside();
        RemoveFinishedDeletions();
        RecoverProfiles();
        return true;
    }
    players_.clear();
    const std::shared_ptr<XMLDocument::XMLElement> profiles = list.GetRootElementPtr()->FindLastElement("ProfilesList");
    if (!profiles) {
        last_players_load_result_ = "profiles list corrupted";
        return true;
    }
    std::string pending;
    for (const XMLDocument::XMLElement* child : profiles->GetElements()) {
        if (child->GetName() == "CurrentProfile") {
            pending = child->GetAttributeValue("Key");
            continue;
        }
        if (child->GetName() != "Profile") continue;
        if (!child->HasAttribute("Key")) {
            CLog::Instance().Warning("A player without a name in " + playersFile_ + " is skipped.");
            continue;
        }
        const std::string name = child->GetAttributeValue("Key");
        // The rules for new names do not drop a player already listed; only a name that would
        // lead out of the saves folder is skipped.
        std::string unusable;
        if (!IsListedNameUsable(name, &unusable)) {
            CLog::Instance().WarningToStandardErrorOnly("Player name \"" + PrintableName(name) + "\" in " + platform::Os().ResolvePath(playersFile_) +
                                      " skipped: " + unusable + ".");
            continue;
        }
        // Profile files are found without regard to letter case: the second name would read,
        // move or write the first one's file.
        if (const PlayerProfile* same = GetPlayer(name)) {
            CLog::Instance().Warning("The players list names \"" + PrintableName(same->name) + "\" and \"" +
                                      PrintableName(name) + "\", which differ only in letter case; \"" +
                                      PrintableName(name) + "\" is skipped and no file of it is touched.");
            continue;
        }
        const std::string path = ProfilePath(name);
        XMLDocument profile("");
        profile.Load(path);
        const int error = profile.GetErrorId();
        if (error == XMLDocument::kErrorReadingFile) {
            // There, but not readable now (permission, a failing disk): not damaged, so as with
            // the list nothing is moved or saved over, and this run's players are saved apart.
            players_.clear();
            pending.clear();
            last_players_load_result_.clear();
            deletedProfiles_.clear();
            SaveApartFrom("the profile " + platform::Os().ResolvePath(path) + " cannot be read (" +
                          profile.GetErrorText() + ")");
            return true;
        }
        std::error_code status;
        if (error == XMLDocument::kErrorOpeningFile &&
            std::filesystem::exists(platform::Os().ResolvePath(path + kDeletedSuffix), status)) {
            // Deleted by a save cut short before its list was written: the deletion goes on.
            if (pending == name) pending.clear();
            deletedProfiles_.push_back(path);
            continue;
        }
        if (error == XMLDocument::kErrorOpeningFile || IsXmlDocumentCorrupted(profile, "Data")) {
            if (pending == name) pending.clear();
            last_players_load_result_ = "profile corrupted:" + name;
            const std::string why = error == XMLDocument::kErrorOpeningFile ? "missing"
                                    : error != 0 ? "damaged (" + profile.GetErrorText() + ")"
                                                 : "damaged (its check does not match)";
            CLog::Instance().Warning("The profile of " + name + " is " + why + "; the player is dropped.");
            MoveDamagedSave(path);
            continue;
        }
        PlayerProfile* player = MakeProfile(name);
        PlayerOptions::Load(player->options, path);
        players_.push_back(player);
    }
    if (!pending.empty()) pendingName_ = pending;
    RemoveFinishedDeletions();
    RecoverProfiles();
    return true;
}

void PlayerProfilesManager::SaveApartFrom(const std::string& why) {
    const std::string list = platform::Os().ResolvePath(playersFile_);
    const std::string base = savesFolder_ + "Apart-" + FileTimeStamp();
    std::string folder = base;
    std::error_code error;
    for (int copy = 2; std::filesystem::exists(platform::Os().ResolvePath(folder), error); ++copy)
        folder = base + "-" + std::to_string(copy);
    savesFolder_ = folder + "\\";
    playersFile_ = savesFolder_ + "Players.xml";
    savingApart_ = true;
    const std::string line = why + ". Nothing beside " + list +
                             " is moved or saved over; the players of this run are saved apart, in " +
                             platform::Os().ResolvePath(folder) + ".";
    CLog::Instance().Error(line);
    std::fputs((line + "\n").c_str(), stderr);
}

std::unique_ptr<XMLDocument> PlayerProfilesManager::MakeProfileDocument(const PlayerProfile& player,
                                                                         const CGameState& states) const {
    auto document = std::make_unique<XMLDocument>(kXmlPlayerProfile);
    XMLDocument::XMLElement& root = *document->GetRootElement();
    root.AppendElement(Leaf("Name", player.name));
    root.AppendElement(Leaf("Version", versionText_));
    root.AppendElement(Leaf("ModifyDate", ModifyDate()));
    states.SaveToElement(root);
    PlayerOptions::Save(player.options, root);
    root.AppendElement(Leaf("CRC", CrcToText(ComputeElementCrc(root.FindLastElement(kXmlData)))));
    return document;
}

bool PlayerProfilesManager::SavePlayers() const {
    const platform::SaveBeingWritten saving;
    lastSaveError_.clear();
    // Apart from an unreadable list, a run that has made no player yet has nothing to keep.
    std::error_code error;
    if (savingApart_ && players_.empty() && !std::filesystem::exists(platform::Os().ResolvePath(savesFolder_), error))
        return true;
    const auto failed = [this](const std::string& path, const std::string& why) {
        if (lastSaveError_.empty()) lastSaveError_ = platform::Os().ResolvePath(path) + ": " + why;
    };
    // The profiles first, all in one go; the list only after them.
    std::vector<std::unique_ptr<XMLDocument>> documents;
    std::vector<std::pair<const XMLDocument*, std::string>> files;
    for (const PlayerProfile* player : players_) {
        documents.push_back(MakeProfileDocument(*player, player->gameState));
        files.emplace_back(documents.back().get(), player->gameState.GetPath());
    }
    std::vector<std::string> whys(players_.size());
    std::vector<std::string*> whyOf;
    for (std::string& why : whys) whyOf.push_back(&why);
    const std::vector<bool> saved = XMLDocument::SaveAll(files, whyOf);

    // The list names no player whose profile is not on disk in full: one whose save failed stays
    // only when an earlier profile of it is there (the failed save left it as it was).
    std::vector<const PlayerProfile*> listed;
    for (size_t i = 0; i < players_.size(); ++i) {
        const std::string& path = players_[i]->gameState.GetPath();
        if (!saved[i]) {
            failed(path, whys[i]);
            if (!std::filesystem::is_regular_file(platform::Os().ResolvePath(path), error)) {
                CLog::Instance().Error("The player " + PrintableName(players_[i]->name) +
                                       " has no profile on disk and is left out of the players list.");
                continue;
            }
        }
        listed.push_back(players_[i]);
    }
    XMLDocument list("ProfilesMain");
    const auto profiles = std::make_shared<XMLDocument::XMLElement>("ProfilesList");
    const auto crc = std::make_shared<XMLDocument::XMLElement>("CRC");
    list.GetRootElement()->AppendElement(profiles);
    list.GetRootElement()->AppendElement(crc);
    if (current_ && std::find(listed.begin(), listed.end(), current_) != listed.end()) {
        auto entry = std::make_shared<XMLDocument::XMLElement>("CurrentProfile");
        entry->AddAttribute("Key", current_->name);
        profiles->AppendElement(entry);
    }
    for (const PlayerProfile* player : listed) {
        auto entry = std::make_shared<XMLDocument::XMLElement>("Profile");
        entry->AddAttribute("Key", player->name);
        profiles->AppendElement(entry);
    }
    crc->SetText(CrcToText(ComputeElementCrc(profiles)));
    // A deleted player's profile takes another name before the list forgets the player, and goes
    // once the list is written: no start finds a listed player without a profile, or a profile
    // to list again.
    for (const std::string& deleted : deletedProfiles_) {
        const std::string real = platform::Os().ResolvePath(deleted);
        if (std::filesystem::is_regular_file(real, error)) std::filesystem::rename(real, real + kDeletedSuffix, error);
    }
    std::string why;
    if (!list.Save(playersFile_, &why)) {
        failed(playersFile_, why);
    } else {
        for (const std::string& deleted : deletedProfiles_)
            std::filesystem::remove(platform::Os().ResolvePath(deleted + kDeletedSuffix), error);
        deletedProfiles_.clear();
    }
    if (lastSaveError_.empty()) return true;
    CLog::Instance().Error("The players could not all be saved.");
    if (environment_) environment_->SaveFailed(lastSaveError_);
    return false;
}

void PlayerProfilesManager::GetStartupScreenModes(bool& windowed, bool& widescreen) const {
    if (pendingName_.empty()) return;
    if (const PlayerProfile* player = GetPlayer(pendingName_)) {
        windowed = !player->options.FullScreenMode;
        widescreen = player->options.WideScreenMode;
    }
}

bool PlayerProfilesManager::IsWidescreenModeSupported(bool windowed) const {
    if (!environment_) return false;
    return CGameManager::IsWidescreenModeSupported(windowed, environment_->DesktopWidth(), environment_->DesktopHeight());
}

bool PlayerProfilesManager::SelectPlayer(const std::string& name, bool startup) {
    if (name.empty()) {
        current_ = nullptr;
        return false;
    }
    PlayerProfile* player = FindExact(name);
    if (!player) {
        CLog::Instance().Warning("No player named \"" + PrintableName(name) + "\" to select.");
        return false;
    }
    current_ = player;
    PlayerOptions& options = player->options;
    if (IPlayerEnvironment* env = environment_) {
        env->SetMusicVolume(options.VolumeMusic);
        env->SetSoundVolume(options.VolumeSfx);
        env->SetVoiceVolume(options.VolumeVoice);
        env->SetFullScreen(options.FullScreenMode, startup);
        env->SetWideScreen(options.WideScreenMode && IsWidescreenModeSupported(env->IsWindowed()));
        env->WideScreenChange();
        env->SetCursorMode(options.CustomCursorMode ? 1 : 3);
        options.FullScreenMode = !env->IsWindowed();
        options.WideScreenMode = env->IsWideScreen();
    }
    return false;
}

void PlayerProfilesManager::InitCurrPlayer() {
    if (!pendingName_.empty()) {
        if (pendingName_ == kInitComplete) return;
        SelectPlayer(pendingName_, true);
        pendingName_ = kInitComplete;
    }
    if (current_) return;
    if (IPlayerEnvironment* env = environment_) {
        env->SetMusicVolume(0.5f);
        env->SetSoundVolume(0.5f);
        env->SetVoiceVolume(0.5f);
        env->SetFullScreen(true, false);
        const float height = env->DesktopHeight();
        env->SetWideScreen(height > 0.0f && env->DesktopWidth() / height > 1.34f);
        env->WideScreenChange();
    }
}

bool PlayerProfilesManager::AddPlayer(const std::string& name) {
    if (FindExact(name)) return false;
    if (!CheckName(name)) return false;
    // Profile files are found without regard to letter case, so the two would share one file.
    if (const PlayerProfile* other = GetPlayer(name)) {
        CLog::Instance().Warning("Player name \"" + PrintableName(name) + "\" refused: the player \"" +
                                  PrintableName(other->name) +
                                  "\" has that name in other letter case, and the two would share one profile file.");
        return false;
    }
    // The profile of a player deleted since the last save is that player's, whom the list on
    // disk still names: it stays until the new player's save replaces it.
    const std::string real = platform::Os().ResolvePath(ProfilePath(name));
    const auto deleted = std::find_if(deletedProfiles_.begin(), deletedProfiles_.end(),
                                      [&](const std::string& path) { return platform::Os().ResolvePath(path) == real; });
    const bool replacesDeleted = deleted != deletedProfiles_.end();
    if (replacesDeleted) deletedProfiles_.erase(deleted);
    // The new player starts empty, and the old file may be someone's progress that a lost list
    // no longer names: it is kept aside, never deleted.
    if (!replacesDeleted &&
        !MoveSaveAside(ProfilePath(name), "An earlier profile of the new player " + PrintableName(name) + " moved aside"))
        return false;
    PlayerProfile* player = MakeProfile(name);
    player->gameState.Clear();
    if (const IPlayerEnvironment* env = environment_) {
        player->options.FullScreenMode = !env->IsWindowed();
        player->options.WideScreenMode = env->IsWideScreen();
        player->options.CustomCursorMode = env->GetCursorMode() == 1;
    }
    players_.push_back(player);
    return true;
}

bool PlayerProfilesManager::DeletePlayer(const std::string& name) {
    PlayerProfile* player = FindExact(name);
    if (!player) return false;
    players_.erase(std::find(players_.begin(), players_.end(), player));
    deletedProfiles_.push_back(player->gameState.GetPath());
    if (current_ && current_->name == name) SelectPlayer(players_.empty() ? std::string() : players_.back()->name, false);
    return true;
}

}  // namespace OstrinEngine
