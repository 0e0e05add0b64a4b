#pragma once
// The registry of the players: the ordered list, the current player and the player the players
// list names as current until it is applied. Applying a player pushes its options into the
// running engine through the installed environment. The files they are kept in belong to
// PlayerSaveFiles.
#include <memory>
#include <string>
#include <vector>

#include "profile/PlayerProfile.h"
#include "profile/PlayerSaveFiles.h"

namespace OstrinEngine {

class IPlayerEnvironment;

// Scripts hold the manager and its records through weak handles: finalizers run after they are gone.
class PlayerProfilesManager : public CWeakTarget {
public:
    // Created on first use (the script host must be usable: it publishes the Lua global
    // "PlayerProfilesManager"); destroyed by Destroy or before the Lua state closes, and never
    // made again while it closes (Instance throws std::runtime_error then).
    static PlayerProfilesManager& Instance();
    static bool Exists();
    static void Destroy();

    PlayerProfilesManager(const PlayerProfilesManager&) = delete;
    PlayerProfilesManager& operator=(const PlayerProfilesManager&) = delete;

    static constexpr const char* kPlayersFile = "Saves\\Players.xml";
    static constexpr const char* kInitComplete = "__InitComplete__";

    void SetEnvironment(IPlayerEnvironment* environment) { environment_ = environment; }
    IPlayerEnvironment* GetEnvironment() const { return environment_; }
    // The players list is the save folder (ending with a separator) + the name; profiles lie
    // beside it.
    void SetPlayersFile(const std::string& saveFolder, const std::string& name) { files_.SetPlayersFile(saveFolder, name); }
    // The engine's version, written into every profile.
    void SetVersionText(const std::string& version) { versionText_ = version; }
    std::string ProfilePath(const std::string& name) const { return files_.ProfilePath(name); }

    // Reads the players list and the profiles it names; damaged files are moved aside and
    // reported in last_players_load_result_. A list or a profile that is there but cannot be
    // read, or a damaged list that cannot be moved aside, is never saved over in this run: the
    // run starts without players, which are saved apart, in a folder of their own beside the list
    // (IsSavingApart). Otherwise every intact profile that no list names (a list that names
    // nobody included), in the saves folder or in a folder saved apart earlier, is listed again.
    // A file read past the end of its root is copied aside as it was. What is set aside is named
    // in one message box.
    bool LoadPlayers();
    // Writes every profile and then the list; false, with log lines, when a file cannot be
    // written (the old one then stays). GetLastSaveError then names the first file that failed
    // and why, which the environment is told.
    bool SavePlayers() const;
    const std::string& GetLastSaveError() const { return lastSaveError_; }
    bool IsSavingApart() const { return files_.IsSavingApart(); }

    void GetStartupScreenModes(bool& windowed, bool& widescreen) const;
    void InitCurrPlayer();
    bool SelectPlayer(const std::string& name, bool startup);

    // Without regard to ASCII letter case.
    PlayerProfile* GetPlayer(const std::string& name) const;
    PlayerProfile* GetCurrPlayer() const { return current_; }
    bool SetCurrPlayer(const std::string& name) { return SelectPlayer(name, false); }
    bool AddPlayer(const std::string& name);
    // The profile goes at the next save, with the list's entry: until then a kill leaves the
    // player as the last save had it.
    bool DeletePlayer(const std::string& name);
    int GetProfilesCount() const { return static_cast<int>(players_.size()); }
    std::vector<PlayerProfile*>& GetPlayers() { return players_; }
    const std::string& GetPendingName() const { return pendingName_; }

    bool IsWidescreenModeSupported(bool windowed) const;

    std::string last_players_load_result_;

private:
    PlayerProfilesManager() = default;
    PlayerProfile* FindExact(const std::string& name) const;
    PlayerProfile* MakeProfile(const std::string& name);
    // True when the name may become a file name in the saves folder; otherwise a line on
    // standard error says why.
    bool CheckName(const std::string& name) const;
    // The player's whole profile, holding the states of `states`.
    std::unique_ptr<XMLDocument> MakeProfileDocument(const PlayerProfile& player, const CGameState& states) const;
    // A script's save of a store to a player's own profile: that player's whole profile, with
    // its check (*handled); refused for the store of another player's record (one deleted and
    // added again under that name); other paths are the store's own.
    static bool SaveStatesToProfile(const CGameState& states, const std::string& path, bool* handled);
    // Reads the list and the profiles it names, as far as they can be read.
    void ReadList();
    // Lists again the intact profiles that no list names (see LoadPlayers).
    void RecoverProfiles();
    void RecoverApartProfile(const std::string& file);
    // An intact profile whose name differs from a listed player's only in letter case.
    void KeepTwinAside(const std::string& file, const std::string& name, const PlayerProfile& listed);
    // Two intact copies of one player's profile that differ: the newer stays the player's.
    void SettleTwoCopies(PlayerProfile& player, const std::string& apartFile, const std::string& apartPastRoot);
    // A copy of a profile that goes on past its root (where, in pastRoot), before anything saves
    // over it; false when it could not be made, *what then saying what was to be kept.
    bool KeepPastRoot(const std::string& file, const std::string& name, const std::string& pastRoot,
                      std::string* what = nullptr);
    PlayerProfile* AdoptProfile(const std::string& name);

    std::vector<PlayerProfile*> players_;
    PlayerProfile* current_ = nullptr;
    std::string pendingName_;
    std::string versionText_;
    mutable std::string lastSaveError_;
    // The longest file name the saves folder takes, and the folder it was asked of.
    mutable size_t nameLimit_ = 0;
    mutable std::string nameLimitFolder_;
    // A save finishes the deletions its list makes.
    mutable PlayerSaveFiles files_;
    IPlayerEnvironment* environment_ = nullptr;
    // Every record ever made: one dropped from the list stays valid for the scripts that still
    // hold it, until the manager goes.
    std::vector<std::unique_ptr<PlayerProfile>> records_;
};

}  // namespace OstrinEngine
