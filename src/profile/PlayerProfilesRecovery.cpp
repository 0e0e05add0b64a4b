// Decision: a profile whose name and check are intact is the player's progress, whichever list
// lost it (a list deleted or moved aside, a save cut between its renames, a run that saved apart).
// A start lists such a profile again, saying so once on standard error (no log line names it); a
// copy saved apart comes home into the saves folder. Of two intact copies of one player that differ, the one saved later (its
// "ModifyDate", else the file's modification time) is played and the other kept in "Damaged",
// named in a box.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/Platform.h"
#include "profile/PlayerFiles.h"
#include "profile/PlayerProfilesManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

const std::string kSuffix = "_profile.xml";
const std::string kApartPrefix = "Apart-";

// The player a profile file is of; empty for any other file.
std::string NameOf(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return {};
    return name.substr(0, name.size() - kSuffix.size());
}

std::vector<fs::path> ProfilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && !NameOf(it->path()).empty()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// True when the file is a whole profile of that player: it parses, its check holds and it names
// the player. *date gets its "ModifyDate".
bool IsIntactProfile(const std::string& path, const std::string& name, std::string* date) {
    XMLDocument document("");
    if (!document.Load(path) || IsXmlDocumentCorrupted(document, kXmlData)) return false;
    const XMLDocument::XMLElement* root = document.GetRootElement();
    const XMLDocument::XMLElement* named = root->FindElement("Name");
    if (root->GetName() != kXmlPlayerProfile || !named || named->GetText() != name || !root->FindElement(kXmlData) ||
        !root->FindElement("CRC"))
        return false;
    const XMLDocument::XMLElement* modified = root->FindElement("ModifyDate");
    if (date) *date = modified ? modified->GetText() : "";
    return true;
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

PlayerProfile* PlayerProfilesManager::AdoptProfile(const std::string& name) {
    PlayerProfile* player = MakeProfile(name);
    PlayerOptions::Load(player->options, ProfilePath(name));
    players_.push_back(player);
    return player;
}

void PlayerProfilesManager::RecoverProfiles() {
    if (savingApart_) return;
    const fs::path folder(platform::Os().ResolvePath(savesFolder_.empty() ? "." : savesFolder_));
    for (const fs::path& file : ProfilesIn(folder)) {
        const std::string name = NameOf(file);
        // One listed in other letter case reads this very file, or would share it.
        if (GetPlayer(name) || !IsListedNameUsable(name, nullptr) || !IsIntactProfile(file.string(), name, nullptr))
            continue;
        AdoptProfile(name);
        CLog::Instance().WarningToStandardErrorOnly("The player " + PrintableName(name) + ", whose intact profile " + file.string() +
                                  " no players list names, is listed again.");
    }
    std::vector<fs::path> aparts;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().rfind(kApartPrefix, 0) == 0 && it->is_directory(error) &&
            !it->is_symlink(error))
            aparts.push_back(it->path());
    std::sort(aparts.begin(), aparts.end());
    for (const fs::path& apart : aparts)
        for (const fs::path& file : ProfilesIn(apart)) RecoverApartProfile(file.string(), NameOf(file));
}

void PlayerProfilesManager::RecoverApartProfile(const std::string& file, const std::string& name) {
    if (!IsListedNameUsable(name, nullptr) || !IsIntactProfile(file, name, nullptr)) return;
    if (PlayerProfile* player = FindExact(name)) {
        SettleTwoCopies(*player, file);
        return;
    }
    if (GetPlayer(name)) return;
    // What lies at the player's place is no listed player's, and intact it would have been
    // listed: it is kept aside, as AddPlayer does.
    if (!MoveSaveAside(ProfilePath(name), "An unlisted damaged profile in the way of " + PrintableName(name) +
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

void PlayerProfilesManager::SettleTwoCopies(PlayerProfile& player, const std::string& apartFile) {
    const std::string own = platform::Os().ResolvePath(player.gameState.GetPath());
    std::error_code error;
    if (SameBytes(own, apartFile)) {
        fs::remove(apartFile, error);
        return;
    }
    std::string ownDate, apartDate;
    IsIntactProfile(own, player.name, &ownDate);
    IsIntactProfile(apartFile, player.name, &apartDate);
    const long long ownKey = DateKey(ownDate), apartKey = DateKey(apartDate);
    const bool apartNewer = ownKey >= 0 && apartKey >= 0 && ownKey != apartKey
                                ? apartKey > ownKey
                                : ModifiedAt(apartFile) > ModifiedAt(own);
    const std::string newer = apartNewer ? apartFile : own, older = apartNewer ? own : apartFile;
    const std::string newerDate = Shown(apartNewer ? apartDate : ownDate, newer);
    const std::string olderDate = Shown(apartNewer ? ownDate : apartDate, older);
    std::string keptIn;
    if (!MoveSaveAside(older, "The older of two saves of " + PrintableName(player.name) + " moved aside", &keptIn,
                       savesFolder_ + "Damaged"))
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
    platform::Os().MessageBox("Warning", text, platform::MessageBoxKind::Warning);
}

}  // namespace OstrinEngine
