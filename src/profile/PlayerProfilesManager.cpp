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

bool PlayerProfilesManager::CheckName(const std::string& name) const {
    std::string why;
    // Asked once a folder: a player is added at a click, but a script may add many at once.
    if (nameLimitFolder_ != files_.Folder() || nameLimit_ == 0) {
        nameLimit_ = platform::Os().FileNameLimit(files_.Folder());
        nameLimitFolder_ = files_.Folder();
    }
    if (IsPlayerNameUsable(name, nameLimit_, &why)) return true;
    CLog::Instance().WarningToStandardErrorOnly("Player name \"" + PrintableName(name) + "\" refused: " + why + ".");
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

bool PlayerProfilesManager::SaveStatesToProfile(const CGameState& states, const std::string& path, bool* handled) {
    *handled = false;
    if (!g_manager || path.empty()) return false;
    // A player's own store, kept by a script after the player was deleted, is that record's.
    const auto owner = std::find_if(g_manager->records_.begin(), g_manager->records_.end(),
                                    [&](const std::unique_ptr<PlayerProfile>& record) { return &record->gameState == &states; });
    for (const PlayerProfile* player : g_manager->players_) {
        if (!PlayerSaveFiles::IsSameFile(player->gameState.GetPath(), path)) continue;
        *handled = true;
        if (owner != g_manager->records_.end() && owner->get() != player) {
            CLog::Instance().ErrorToStandardErrorOnly("A game state of the player " + PrintableName((*owner)->name) +
                                                      " is not saved into " + platform::Os().ResolvePath(path) +
                                                      ": that is the profile of another player, " +
                                                      PrintableName(player->name) + ".");
            return false;
        }
        return g_manager->MakeProfileDocument(*player, states)->Save(player->gameState.GetPath());
    }
    return false;
}

bool PlayerProfilesManager::LoadPlayers() {
    last_players_load_result_.clear();
    files_.StartNoting();
    files_.RemoveUnfinishedSaves();
    ReadList();
    // A run that saves apart touches nothing beside the list.
    if (!files_.IsSavingApart()) {
        files_.RemoveFinishedDeletions();
        RecoverProfiles();
    }
    // The player is told once what no longer lies where the game reads it.
    const std::vector<std::string> setAside = files_.TakeSetAside();
    if (!setAside.empty()) {
        std::string text;
        for (const std::string& sentence : setAside) text += (text.empty() ? "" : "\n") + sentence;
        platform::Os().MessageBox("Warning", text, platform::MessageBoxKind::Warning);
    }
    return true;
}

void PlayerProfilesManager::ReadList() {
    const std::string listPath = files_.ListPath();
    XMLDocument list("");
    list.Load(listPath);
    if (list.GetErrorId() == XMLDocument::kErrorOpeningFile) {
        const std::vector<std::string> found = files_.Profiles();
        if (!found.empty())
            CLog::Instance().WarningToStandardErrorOnly("The players list " + platform::Os().ResolvePath(listPath) +
                                      " is missing while " +
                                      (found.size() == 1 ? std::string("a profile file lies")
                                                         : std::to_string(found.size()) + " profile files lie") +
                                      " beside it (" + found.front() + (found.size() > 1 ? ", ..." : "") + ").");
        return;
    }
    if (list.GetErrorId() == XMLDocument::kErrorReadingFile) {
        files_.SaveApartFrom("The players list " + platform::Os().ResolvePath(listPath) + " cannot be read (" +
                             list.GetErrorText() + ")");
        return;
    }
    if (IsXmlDocumentCorrupted(list, "ProfilesList")) {
        last_players_load_result_ = "profiles list corrupted";
        const std::string why = list.GetErrorId() != 0 ? list.GetErrorText() : "its check does not match";
        CLog::Instance().WarningToStandardErrorOnly("The players list " + platform::Os().ResolvePath(listPath) +
                                                    " is damaged (" + why + "); the game starts without players.");
        // Kept for recovery rather than deleted; the profiles go with the list that named them.
        // A list that stays where it is must not be saved over either.
        if (!files_.MoveDamagedAside(listPath)) {
            files_.SaveApartFrom("The damaged players list " + platform::Os().ResolvePath(listPath) +
                                 " cannot be moved aside");
            return;
        }
        files_.MoveAllProfilesAside();
        return;
    }
    players_.clear();
    const std::shared_ptr<XMLDocument::XMLElement> profiles = list.GetRootElementPtr()->FindLastElement("ProfilesList");
    if (!profiles || list.GetRootElement()->GetName() != "ProfilesMain") {
        // It names nobody, or is some other file: the intact profiles beside it are listed
        // again, and the file as it is is kept.
        last_players_load_result_ = "profiles list corrupted";
        const std::string what = profiles ? "The players list is another file, its root not ProfilesMain"
                                          : "The players list names no players";
        if (!files_.MoveAside(listPath, what))
            files_.SaveApartFrom(what + " (" + platform::Os().ResolvePath(listPath) + "), and it cannot be moved aside");
        return;
    }
    if (!list.ContentPastRoot().empty()) {
        const std::string what = "The players list " + platform::Os().ResolvePath(listPath) + " goes on past its end (" +
                                 list.ContentPastRoot() + "), which its next save does not keep";
        if (!files_.CopyAside(listPath, what)) {
            files_.SaveApartFrom(what + ", and it cannot be copied aside");
            return;
        }
    }
    // A profile that cannot be read or kept as it is: nothing is moved or saved over, and this
    // run's players are saved apart.
    const auto saveApart = [this](const std::string& why) {
        players_.clear();
        last_players_load_result_.clear();
        files_.ForgetDeletions();
        files_.SaveApartFrom(why);
    };
    std::string pending;
    for (const XMLDocument::XMLElement* child : profiles->GetElements()) {
        if (child->GetName() == "CurrentProfile") {
            pending = child->GetAttributeValue("Key");
            continue;
        }
        if (child->GetName() != "Profile") continue;
        if (!child->HasAttribute("Key")) {
            CLog::Instance().WarningToStandardErrorOnly("A player without a name in " + platform::Os().ResolvePath(listPath) +
                                                        " is skipped.");
            continue;
        }
        const std::string name = child->GetAttributeValue("Key");
        // The rules for new names do not drop a player already listed; only a name that would
        // lead out of the saves folder is skipped.
        std::string unusable;
        if (!IsListedNameUsable(name, &unusable)) {
            CLog::Instance().WarningToStandardErrorOnly("Player name \"" + PrintableName(name) + "\" in " + platform::Os().ResolvePath(listPath) +
                                      " skipped: " + unusable + ".");
            continue;
        }
        // Profile files are found without regard to letter case: the second name would read,
        // move or write the first one's file. A file of its own is found as a twin below.
        if (const PlayerProfile* same = GetPlayer(name)) {
            CLog::Instance().WarningToStandardErrorOnly("The players list names \"" + PrintableName(same->name) +
                                                        "\" and \"" + PrintableName(name) +
                                                        "\", which differ only in letter case; \"" +
                                                        PrintableName(name) + "\" is skipped.");
            continue;
        }
        const std::string path = files_.ProfilePath(name);
        XMLDocument profile("");
        profile.Load(path);
        const int error = profile.GetErrorId();
        if (error == XMLDocument::kErrorReadingFile) {
            // There, but not readable now (permission, a failing disk): not damaged, so as with
            // the list nothing is moved or saved over.
            saveApart("the profile " + platform::Os().ResolvePath(path) + " cannot be read (" + profile.GetErrorText() +
                      ")");
            return;
        }
        // Deleted by a save cut short before its list was written: the deletion goes on.
        if (error == XMLDocument::kErrorOpeningFile && files_.IsBeingDeleted(path)) {
            if (pending == name) pending.clear();
            continue;
        }
        const std::string& root = profile.GetRootElement()->GetName();
        if (error == XMLDocument::kErrorOpeningFile || IsXmlDocumentCorrupted(profile, "Data") ||
            root != kXmlPlayerProfile) {
            if (pending == name) pending.clear();
            last_players_load_result_ = "profile corrupted:" + name;
            const std::string why = error == XMLDocument::kErrorOpeningFile ? "missing"
                                    : error != 0 ? "damaged (" + profile.GetErrorText() + ")"
                                    : root != kXmlPlayerProfile
                                        ? "damaged (its root is " + (root.empty() ? "missing" : PrintableName(root)) +
                                              ", not " + kXmlPlayerProfile + ")"
                                        : "damaged (its check does not match)";
            CLog::Instance().WarningToStandardErrorOnly("The profile of " + PrintableName(name) + " is " + why +
                                                        "; the player is dropped.");
            files_.MoveDamagedAside(path);
            continue;
        }
        if (std::string what; !KeepPastRoot(path, name, profile.ContentPastRoot(), &what)) {
            saveApart(what + ", and it cannot be copied aside");
            return;
        }
        PlayerProfile* player = MakeProfile(name);
        PlayerOptions::Load(player->options, path);
        players_.push_back(player);
    }
    if (!pending.empty()) pendingName_ = pending;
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
    if (files_.IsSavingApart() && players_.empty() &&
        !std::filesystem::exists(platform::Os().ResolvePath(files_.Folder()), error))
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
                CLog::Instance().ErrorToStandardErrorOnly("The player " + PrintableName(players_[i]->name) +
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
    files_.SetDeletedAside();
    std::string why;
    const bool listSaved = list.Save(files_.ListPath(), &why);
    if (!listSaved) failed(files_.ListPath(), why);
    files_.FinishDeletions(listSaved);
    if (lastSaveError_.empty()) return true;
    CLog::Instance().ErrorToStandardErrorOnly("The players could not all be saved.");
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
        CLog::Instance().WarningToStandardErrorOnly("No player named \"" + PrintableName(name) + "\" to select.");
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
        CLog::Instance().WarningToStandardErrorOnly("Player name \"" + PrintableName(name) + "\" refused: the player \"" +
                                  PrintableName(other->name) +
                                  "\" has that name in other letter case, and the two would share one profile file.");
        return false;
    }
    // The profile of a player deleted since the last save is that player's, whom the list on
    // disk still names: it stays until the new player's save replaces it.
    const bool replacesDeleted = files_.TakeBackDeletion(ProfilePath(name));
    // The new player starts empty, and the old file may be someone's progress that a lost list
    // no longer names: it is kept aside, never deleted.
    if (!replacesDeleted &&
        !files_.MoveAside(ProfilePath(name), "An earlier profile of the new player " + PrintableName(name) + " moved aside"))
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
    files_.MarkDeleted(player->gameState.GetPath());
    if (current_ && current_->name == name) SelectPlayer(players_.empty() ? std::string() : players_.back()->name, false);
    return true;
}

}  // namespace OstrinEngine
