// Decision: a profile whose name and check are intact is the player's progress, whichever list
// lost it (a list deleted or moved aside, a save cut between its renames, a run that saved apart).
// The name is the one inside the file, which may differ from the file's in letter case only (a
// player deleted and added again in other case). A start lists such a profile again, saying so
// once on standard error (no log line names it); a copy saved apart comes home into the saves
// folder. Of two intact copies of one player that differ, the one saved later (its "ModifyDate",
// else the file's modification time) is played and the other kept in "Damaged". A profile whose
// name differs from a listed player's only in letter case would share that player's file: it is
// kept in "Damaged" too. Each is named in the box at start.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "base/CaseFold.h"
#include "platform/Platform.h"
#include "profile/PlayerFiles.h"
#include "profile/PlayerProfilesManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

// The player a whole profile is of: it parses, its check holds and the name it holds is the
// file's but for letter case (a player added again in other letter case is saved in the file of
// the name deleted). Empty for any other file; *date gets its "ModifyDate", *pastRoot where it
// goes on past its root.
std::string IntactProfileName(const std::string& path, std::string* date = nullptr, std::string* pastRoot = nullptr) {
    XMLDocument document("");
    if (!document.Load(path) || IsXmlDocumentCorrupted(document, kXmlData)) return {};
    if (pastRoot) *pastRoot = document.ContentPastRoot();
    const XMLDocument::XMLElement* root = document.GetRootElement();
    const XMLDocument::XMLElement* named = root->FindElement("Name");
    if (root->GetName() != kXmlPlayerProfile || !named || !EqualIgnoringCase(named->GetText(), PlayerSaveFiles::NameOf(path)) ||
        !root->FindElement(kXmlData) || !root->FindElement("CRC") || !IsListedNameUsable(named->GetText(), nullptr))
        return {};
    const XMLDocument::XMLElement* modified = root->FindElement("ModifyDate");
    if (date) *date = modified ? modified->GetText() : "";
    return named->GetText();
}

// "DD.MM.YYYY HH:MM:SS" as a number that grows with the time; -1 for any other text.
long long DateKey(const std::string& text) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2d.%2d.%d %2d:%2d:%2d%c", &day, &month, &year, &hour, &minute, &second, &tail) != 6 ||
        day < 1 || day > 31 || month < 1 || month > 12 || year < 0 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return -1;
    return ((((year * 100LL + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

// The file's own clock, to its finest tick: two saves of one second are told apart.
fs::file_time_type WrittenAt(const std::string& path) {
    std::error_code error;
    const fs::file_time_type at = fs::last_write_time(path, error);
    return error ? fs::file_time_type::min() : at;
}

std::time_t ModifiedAt(const std::string& path) {
    std::error_code error;
    const fs::file_time_type at = fs::last_write_time(path, error);
    if (error) return 0;
    return std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        at - fs::file_time_type::clock::now() + std::chrono::system_clock::now()));
}

// The save date as the player reads it: the profile's own, else the file's.
std::string Shown(const std::string& date, const std::string& path) {
    if (DateKey(date) >= 0) return date;
    const std::time_t at = ModifiedAt(path);
    char text[64] = "";
    if (const std::tm* local = std::localtime(&at)) std::strftime(text, sizeof(text), "%d.%m.%Y %H:%M:%S", local);
    return text;
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::FILE* left = platform::Os().OpenRegularFile(a);
    std::FILE* right = platform::Os().OpenRegularFile(b);
    bool same = left && right;
    char x[8192], y[8192];
    while (same) {
        const size_t n = std::fread(x, 1, sizeof(x), left), m = std::fread(y, 1, sizeof(y), right);
        same = n == m && std::equal(x, x + n, y);
        if (n == 0) break;
    }
    if (left) std::fclose(left);
    if (right) std::fclose(right);
    return same;
}

}  // namespace

bool PlayerProfilesManager::KeepPastRoot(const std::string& file, const std::string& name, const std::string& pastRoot,
                                         std::string* what) {
    if (pastRoot.empty()) return true;
    const std::string said =
        "The profile of " + PrintableName(name) + " goes on past its end (" + pastRoot + "), which its next save does not keep";
    if (what) *what = said;
    return files_.CopyAside(file, said, files_.Folder() + "Damaged");
}

PlayerProfile* PlayerProfilesManager::AdoptProfile(const std::string& name) {
    PlayerProfile* player = MakeProfile(name);
    PlayerOptions::Load(player->options, ProfilePath(name));
    players_.push_back(player);
    return player;
}

void PlayerProfilesManager::RecoverProfiles() {
    for (const std::string& file : files_.Profiles()) {
        // A listed player's own file was read with the list.
        const PlayerProfile* listed = GetPlayer(PlayerSaveFiles::NameOf(file));
        if (listed && PlayerSaveFiles::IsSameFile(listed->gameState.GetPath(), file)) continue;
        std::string pastRoot;
        const std::string name = IntactProfileName(file, nullptr, &pastRoot);
        if (name.empty()) continue;
        if (listed) {
            KeepTwinAside(file, name, *listed);
            continue;
        }
        // Unlisted, it is saved over by no one.
        if (!KeepPastRoot(file, name, pastRoot)) continue;
        AdoptProfile(name);
        CLog::Instance().WarningToStandardErrorOnly("The player " + PrintableName(name) + ", whose intact profile " + file +
                                                    " no players list names, is listed again.");
    }
    for (const std::string& apart : files_.ApartFolders())
        for (const std::string& file : PlayerSaveFiles::ProfilesIn(apart)) RecoverApartProfile(file);
}

void PlayerProfilesManager::KeepTwinAside(const std::string& file, const std::string& name, const PlayerProfile& listed) {
    // Profile files are found without regard to letter case: the two cannot both be played.
    files_.MoveAside(file, "The profile of \"" + PrintableName(name) + "\" differs from the player \"" +
                               PrintableName(listed.name) + "\" only in letter case, and the two cannot both be listed",
                     nullptr, files_.Folder() + "Damaged");
}

void PlayerProfilesManager::RecoverApartProfile(const std::string& file) {
    std::string pastRoot;
    const std::string name = IntactProfileName(file, nullptr, &pastRoot);
    if (name.empty()) return;
    if (PlayerProfile* player = FindExact(name)) {
        SettleTwoCopies(*player, file, pastRoot);
        return;
    }
    if (const PlayerProfile* same = GetPlayer(name)) {
        KeepTwinAside(file, name, *same);
        return;
    }
    if (!KeepPastRoot(file, name, pastRoot)) return;
    // What lies at the player's place is no listed player's, and intact it would have been
    // listed: it is kept aside, as AddPlayer does.
    if (!files_.MoveAside(ProfilePath(name), "An unlisted damaged profile in the way of " + PrintableName(name) +
                                              " saved apart moved aside"))
        return;
    const std::string target = platform::Os().ResolvePath(ProfilePath(name));
    std::error_code error;
    fs::rename(file, target, error);
    if (error) {
        CLog::Instance().ErrorToStandardErrorOnly("The profile " + file + " could not be brought back to " + target + ": " + error.message());
        return;
    }
    AdoptProfile(name);
    CLog::Instance().WarningToStandardErrorOnly("The player " + PrintableName(name) + ", saved apart in " + file +
                              ", is listed again: the profile is now " + target + ".");
}

void PlayerProfilesManager::SettleTwoCopies(PlayerProfile& player, const std::string& apartFile,
                                            const std::string& apartPastRoot) {
    const std::string own = platform::Os().ResolvePath(player.gameState.GetPath());
    std::error_code error;
    if (SameBytes(own, apartFile)) {
        fs::remove(apartFile, error);
        return;
    }
    std::string ownDate, apartDate;
    IntactProfileName(own, &ownDate);
    IntactProfileName(apartFile, &apartDate);
    const long long ownKey = DateKey(ownDate), apartKey = DateKey(apartDate);
    const bool apartNewer = ownKey >= 0 && apartKey >= 0 && ownKey != apartKey
                                ? apartKey > ownKey
                                : WrittenAt(apartFile) > WrittenAt(own);
    if (apartNewer && !KeepPastRoot(apartFile, player.name, apartPastRoot)) return;
    const std::string newer = apartNewer ? apartFile : own, older = apartNewer ? own : apartFile;
    const std::string newerDate = Shown(apartNewer ? apartDate : ownDate, newer);
    const std::string olderDate = Shown(apartNewer ? ownDate : apartDate, older);
    std::string keptIn;
    if (!files_.MoveAside(older, "The older of two saves of " + PrintableName(player.name) + " moved aside", &keptIn,
                          files_.Folder() + "Damaged", false))
        return;
    if (apartNewer) {
        fs::rename(apartFile, own, error);
        if (error) {
            // The player plays on from memory, and the next save writes the profile again.
            CLog::Instance().ErrorToStandardErrorOnly("The profile " + apartFile + " could not be brought back to " + own + ": " +
                                   error.message());
            return;
        }
        player.gameState.Load(own);
        PlayerOptions::Load(player.options, own);
    }
    const std::string text = "Two saves of the player " + PrintableName(player.name) + " differ. The one saved " +
                             newerDate + " is played; the one saved " + olderDate + " is kept in " + keptIn + ".";
    CLog::Instance().WarningToStandardErrorOnly(text);
    files_.NoteSetAside(text);
}

}  // namespace OstrinEngine
