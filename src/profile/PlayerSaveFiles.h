#pragma once
// The save folder's own files: the players list, the profiles beside it, the deletion journal and
// the folder a run saves apart in. They are the only files the engine ever moves aside, copies
// aside or removes; what it sets aside while the players load is gathered for one message box.
#include <string>
#include <vector>

namespace OstrinEngine {

class PlayerSaveFiles {
public:
    static constexpr const char* kProfileSuffix = "_profile.xml";

    // The players list is the save folder (ending with a separator) + the name; profiles lie
    // beside it.
    void SetPlayersFile(const std::string& saveFolder, const std::string& name);
    const std::string& ListPath() const { return playersFile_; }
    // The folder of the list and the profiles, ending with a separator (empty: the current one).
    const std::string& Folder() const { return savesFolder_; }
    std::string ProfilePath(const std::string& name) const { return savesFolder_ + name + kProfileSuffix; }
    // The player a profile file is of: its file name less the suffix; empty for any other file.
    static std::string NameOf(const std::string& path);
    // The real paths of the profile files directly inside a real folder, sorted; by default the
    // saves folder.
    std::vector<std::string> Profiles() const;
    static std::vector<std::string> ProfilesIn(const std::string& realFolder);
    // True when the two paths (as the game names them or real) lead to one file.
    static bool IsSameFile(const std::string& a, const std::string& b);
    // The folders earlier runs saved apart in, sorted.
    std::vector<std::string> ApartFolders() const;

    // The list or a profile cannot be read (`why`, a sentence without its full stop): this run's
    // files go to a folder of their own beside the list, and nothing beside it is touched.
    void SaveApartFrom(const std::string& why);
    bool IsSavingApart() const { return savingApart_; }

    // The temporary files of saves that a crash or a kill cut short.
    void RemoveUnfinishedSaves() const;
    // The deleted players' profiles that no list names any more.
    void RemoveFinishedDeletions() const;

    // The deletion journal: a deleted player's profile goes with the save whose list forgets the
    // player. On the way it carries a suffix of its own, so no start reads it as damaged or as a
    // player to list again.
    void MarkDeleted(const std::string& profilePath) { deletedProfiles_.push_back(profilePath); }
    // A player added under the name of one deleted since the last save: the file stays, the new
    // player's save replaces it. False when no deletion of that file is waiting.
    bool TakeBackDeletion(const std::string& profilePath);
    // True when a save cut short renamed the profile for its deletion: the deletion goes on.
    bool IsBeingDeleted(const std::string& profilePath);
    void ForgetDeletions() { deletedProfiles_.clear(); }
    // Before the list that forgets them is written, and after (`listSaved`).
    void SetDeletedAside() const;
    void FinishDeletions(bool listSaved);

    // Moves a save into "Damaged" beside it (or into `damagedFolder`) under a name that keeps
    // earlier copies; `what` starts the line on standard error, and the note for the player's
    // box unless `noted` is false. False, said there too, when it cannot be moved (it then
    // stays). *movedTo gets the real path it went to.
    bool MoveAside(const std::string& path, const std::string& what, std::string* movedTo = nullptr,
                   const std::string& damagedFolder = "", bool noted = true);
    bool MoveDamagedAside(const std::string& path) { return MoveAside(path, "A damaged save was moved aside"); }
    void MoveAllProfilesAside();
    // A copy of a save as it is into "Damaged" beside it (or into `damagedFolder`), for what its
    // next save will not keep, on the disk before this returns. False, said on standard error,
    // when it cannot be made: the save must then not be written over.
    bool CopyAside(const std::string& path, const std::string& what, const std::string& damagedFolder = "");
    // From now until TakeSetAside, what is set aside is gathered, a sentence each, for one box.
    void StartNoting() { noting_ = true; }
    void NoteSetAside(const std::string& sentence) {
        if (noting_) setAside_.push_back(sentence);
    }
    std::vector<std::string> TakeSetAside();

private:
    std::string playersFile_;
    std::string savesFolder_;
    bool savingApart_ = false;
    // Profiles of deleted players, removed once a saved list no longer names them.
    std::vector<std::string> deletedProfiles_;
    std::vector<std::string> setAside_;
    bool noting_ = false;
};

}  // namespace OstrinEngine
