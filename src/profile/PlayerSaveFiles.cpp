/*
 * Keeps the save folder's own files in order: it finds profile files and the folders of runs that
 * saved apart, removes the temporary files of saves cut short, runs the deletion journal and sets
 * saves aside into "Damaged". A deleted player's profile is renamed with ".deleted" before the
 * list that forgets it is written (SetDeletedAside), and removed once that list is saved
 * (FinishDeletions). A start that finds the ".deleted" file puts the profile back into the journal
 * through IsBeingDeleted. SaveApartFrom repoints savesFolder_ and playersFile_, so every path
 * built after it leads into the new folder. What MoveAside and CopyAside set aside is gathered
 * between StartNoting and TakeSetAside.
 */
#include "profile/PlayerSaveFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Platform.h"
#include "profile/PlayerFiles.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

const char* const kDeletedSuffix = ".deleted";
const char* const kApartPrefix = "Apart-";

// Strictly longer: a file named only "_profile.xml" matches no player, so NameOf never answers an
// empty name for a profile.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The entries directly inside a real folder that pass `take`, sorted.
template <typename Take>
std::vector<std::string> Entries(const std::string& realFolder, Take take) {
    std::vector<std::string> found;
    std::error_code error;
    // A folder that cannot be listed, or a step that fails, ends the walk with what was found so
    // far; nothing is thrown.
    for (fs::directory_iterator it(realFolder, error), end; !error && it != end; it.increment(error))
        if (take(*it)) found.push_back(it->path().string());
    // Sorted, so the same folder contents are always visited in the same order whatever the
    // directory yields.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void PlayerSaveFiles::SetPlayersFile(const std::string& saveFolder, const std::string& name) {
    playersFile_ = saveFolder + name;
    // Example: "Saves\\" and "Players.xml" give the folder "Saves\\"; an empty folder and a bare
    // name leave savesFolder_ empty, which the walkers below read as ".".
    const size_t separator = playersFile_.find_last_of("/\\");
    savesFolder_ = separator == std::string::npos ? std::string() : playersFile_.substr(0, separator + 1);
}

std::string PlayerSaveFiles::NameOf(const std::string& path) {
    // Only the file name counts: "Saves/Bob_profile.xml" gives "Bob", and "Players.xml" gives an
    // empty name.
    const std::string file = fs::path(path).filename().string();
    return EndsWith(file, kProfileSuffix) ? file.substr(0, file.size() - std::strlen(kProfileSuffix)) : std::string();
}

bool PlayerSaveFiles::IsSameFile(const std::string& a, const std::string& b) {
    const std::string realA = platform::Os().ResolvePath(a), realB = platform::Os().ResolvePath(b);
    std::error_code error;
    // The string test matches two spellings even of a missing file; the error_code overload of
    // equivalent answers false rather than throwing when either file is absent.
    return realA == realB || fs::equivalent(realA, realB, error);
}

std::vector<std::string> PlayerSaveFiles::ProfilesIn(const std::string& realFolder) {
    return Entries(realFolder, [](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_regular_file(error) && !NameOf(entry.path().string()).empty();
    });
}

std::vector<std::string> PlayerSaveFiles::Profiles() const {
    return ProfilesIn(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_));
}

std::vector<std::string> PlayerSaveFiles::ApartFolders() const {
    return Entries(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_),
                   [](const fs::directory_entry& entry) {
                       std::error_code error;
                       // is_directory follows links, so the symlink test is what keeps a link to a
                       // folder out.
                       return entry.path().filename().string().rfind(kApartPrefix, 0) == 0 &&
                              entry.is_directory(error) && !entry.is_symlink(error);
                   });
}

void PlayerSaveFiles::SaveApartFrom(const std::string& why) {
    // Resolved before playersFile_ is replaced, so the message names the list this run could not
    // use.
    const std::string list = platform::Os().ResolvePath(playersFile_);
    const std::string base = savesFolder_ + kApartPrefix + FileTimeStamp();
    std::string folder = base;
    std::error_code error;
    // When the stamped name is taken, "-2", then "-3" and so on are tried until one is free.
    for (int copy = 2; fs::exists(platform::Os().ResolvePath(folder), error); ++copy)
        folder = base + "-" + std::to_string(copy);
    // From here ProfilePath, Profiles and the list path all point into the new folder; nothing is
    // created on disk here.
    savesFolder_ = folder + "\\";
    playersFile_ = savesFolder_ + "Players.xml";
    savingApart_ = true;
    const std::string line = why + ". Nothing beside " + list +
                             " is moved or saved over; the players of this run are saved apart, in " +
                             platform::Os().ResolvePath(folder) + ".";
    CLog::Instance().ErrorToStandardErrorOnly(line);
    NoteSetAside(line);
}

void PlayerSaveFiles::RemoveUnfinishedSaves() const {
    const std::vector<std::string> unfinished =
        Entries(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_), [](const fs::directory_entry& entry) {
            // A save cut short leaves its temporary file: the target's name, ".tmp-" and six
            // letters or digits.
            const std::string file = entry.path().filename().string();
            const size_t mark = file.rfind(".tmp-");
            std::error_code error;
            // 11 is ".tmp-" (5) plus six letters or digits, as in "Bob_profile.xml.tmp-a1B2c3";
            // any other tail is left alone.
            if (mark == std::string::npos || file.size() - mark != 11 || !entry.is_regular_file(error)) return false;
            const std::string target = file.substr(0, mark);
            // Only temporaries of the list or of a profile are removed; other files with such a
            // tail stay.
            return (target == "Players.xml" || !NameOf(target).empty()) &&
                   std::all_of(file.begin() + mark + 5, file.end(),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        });
    std::error_code error;
    for (const std::string& file : unfinished) fs::remove(file, error);
}

void PlayerSaveFiles::RemoveFinishedDeletions() const {
    const std::vector<std::string> finished =
        Entries(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_), [&](const fs::directory_entry& entry) {
            const std::string path = entry.path().string();
            // "Bob_profile.xml.deleted" strips back to the profile's path, and NameOf then checks
            // that it names a player.
            if (!EndsWith(path, kDeletedSuffix)) return false;
            const std::string profile = path.substr(0, path.size() - std::strlen(kDeletedSuffix));
            if (NameOf(profile).empty()) return false;
            // A file still in the journal belongs to a deletion this run has yet to finish, so it
            // stays; only leftovers go.
            return std::none_of(deletedProfiles_.begin(), deletedProfiles_.end(), [&](const std::string& deleted) {
                return platform::Os().ResolvePath(deleted) == profile;
            });
        });
    std::error_code error;
    for (const std::string& file : finished) fs::remove(file, error);
}

bool PlayerSaveFiles::TakeBackDeletion(const std::string& profilePath) {
    const std::string real = platform::Os().ResolvePath(profilePath);
    // Compared resolved, so the entry matches however the path was spelled; only the first match
    // is dropped.
    const auto deleted = std::find_if(deletedProfiles_.begin(), deletedProfiles_.end(),
                                      [&](const std::string& path) { return platform::Os().ResolvePath(path) == real; });
    if (deleted == deletedProfiles_.end()) return false;
    deletedProfiles_.erase(deleted);
    return true;
}

bool PlayerSaveFiles::IsBeingDeleted(const std::string& profilePath) {
    std::error_code error;
    // The ".deleted" file is the mark SetDeletedAside leaves before the list is written; finding
    // it puts the profile back into the journal so that a later FinishDeletions removes it.
    if (!fs::exists(platform::Os().ResolvePath(profilePath + kDeletedSuffix), error)) return false;
    deletedProfiles_.push_back(profilePath);
    return true;
}

void PlayerSaveFiles::SetDeletedAside() const {
    std::error_code error;
    for (const std::string& deleted : deletedProfiles_) {
        const std::string real = platform::Os().ResolvePath(deleted);
        // An entry with no regular file behind it is skipped, and a failed rename goes unreported.
        if (fs::is_regular_file(real, error)) fs::rename(real, real + kDeletedSuffix, error);
    }
}

void PlayerSaveFiles::FinishDeletions(bool listSaved) {
    // When the list was not saved, the journal stays untouched for the next save to finish.
    if (!listSaved) return;
    std::error_code error;
    for (const std::string& deleted : deletedProfiles_)
        fs::remove(platform::Os().ResolvePath(deleted + kDeletedSuffix), error);
    deletedProfiles_.clear();
}

namespace {

// Where a save set aside goes: "Damaged" beside it or the given folder, under its name, the time
// and, when that is taken, a number.
fs::path AsideTarget(const fs::path& real, const std::string& damagedFolder) {
    std::error_code error;
    const fs::path folder = damagedFolder.empty() ? real.parent_path() / "Damaged"
                                                  : fs::path(platform::Os().ResolvePath(damagedFolder));
    fs::create_directories(folder, error);
    const std::string stamp = FileTimeStamp();
    // Example: "Bob_profile.xml" becomes "Bob_profile.xml.<stamp>", then "...<stamp>-2" when that
    // is taken, so no earlier copy is written over.
    fs::path target = folder / (real.filename().string() + "." + stamp);
    for (int copy = 2; fs::exists(target, error); ++copy)
        target = folder / (real.filename().string() + "." + stamp + "-" + std::to_string(copy));
    return target;
}

}  // namespace

bool PlayerSaveFiles::MoveAside(const std::string& path, const std::string& what, std::string* movedTo,
                                const std::string& damagedFolder, bool noted) {
    const fs::path real(platform::Os().ResolvePath(path));
    std::error_code error;
    // A save that does not exist has nothing to set aside and counts as moved.
    if (!fs::exists(real, error)) return true;
    const fs::path target = AsideTarget(real, damagedFolder);
    fs::rename(real, target, error);
    if (error) {
        CLog::Instance().ErrorToStandardErrorOnly("Save " + real.string() + " could not be moved aside: " + error.message());
        return false;
    }
    CLog::Instance().WarningToStandardErrorOnly(what + ": " + real.string() + " -> " + target.string());
    if (noted) NoteSetAside(what + ": " + real.string() + " is kept as " + target.string() + ".");
    if (movedTo) *movedTo = target.string();
    return true;
}

bool PlayerSaveFiles::CopyAside(const std::string& path, const std::string& what, const std::string& damagedFolder) {
    const fs::path real(platform::Os().ResolvePath(path));
    const fs::path target = AsideTarget(real, damagedFolder);
    // Written as a save is, so the copy and its name are on the disk before the save that drops
    // what it keeps.
    std::string bytes;
    // Cleared so that a failure which sets no errno is reported as EIO or ENOENT, never as an
    // older error.
    errno = 0;
    int error = 0;
    if (std::FILE* file = platform::Os().OpenRegularFile(real.string())) {
        char buffer[8192];
        for (size_t n = 0; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.append(buffer, n);
        if (std::ferror(file)) error = errno ? errno : EIO;
        std::fclose(file);
    } else {
        // Unlike MoveAside, a missing source is a failure here.
        error = errno ? errno : ENOENT;
    }
    // One file given, one error code answered: 0 when the copy was written.
    if (!error) error = platform::Os().ReplaceFiles({{target.string(), bytes}})[0];
    if (error) {
        CLog::Instance().ErrorToStandardErrorOnly(what + ", and it could not be copied aside to " + target.string() + ": " +
                                                  std::strerror(error));
        return false;
    }
    CLog::Instance().WarningToStandardErrorOnly(what + ": " + real.string() + " copied to " + target.string());
    NoteSetAside(what + ": " + real.string() + " as it was is kept as " + target.string() + ".");
    return true;
}

void PlayerSaveFiles::MoveAllProfilesAside() {
    // A move that fails leaves that profile in place, and the loop goes on to the next.
    for (const std::string& profile : Profiles()) MoveDamagedAside(profile);
}

std::vector<std::string> PlayerSaveFiles::TakeSetAside() {
    // Sentences set aside after this reach standard error only, until StartNoting is called again.
    noting_ = false;
    std::vector<std::string> taken;
    // The swap leaves setAside_ empty, so a second call answers nothing.
    taken.swap(setAside_);
    return taken;
}

}  // namespace OstrinEngine
