// The players list and the profiles it names: what loads, saved and loaded again, gives the same
// players, options, game states and current player, and the second load finds nothing damaged
// (unless the first saved apart, leaving the list as it was).
// The input's first part is "Saves/Players.xml"; further parts ("--8<-- NAME") are files of the
// saves folder, the profiles "NAME_profile.xml" among them. "<CRC>?</CRC>" in a file is signed.
#include "FuzzSaves.h"
#include "FuzzScript.h"
#include "profile/PlayerProfilesManager.h"

namespace {

using namespace OstrinEngine;

PlayerProfilesManager& StartManager() {
    PlayerProfilesManager::Destroy();
    PlayerProfilesManager& players = PlayerProfilesManager::Instance();
    players.SetVersionText("1.0");
    players.SetPlayersFile(fuzz::Environment::Get().Folder() + "/", PlayerProfilesManager::kPlayersFile);
    return players;
}

// Everything a load gives the game, as text.
std::string Snapshot(PlayerProfilesManager& players) {
    std::string text = "current=" + (players.GetCurrPlayer() ? players.GetCurrPlayer()->name : "(none)") + "\n";
    for (PlayerProfile* player : players.GetPlayers()) {
        const PlayerOptions& o = player->options;
        text += player->name + "\n" + FloatToText(o.VolumeMusic) + " " + FloatToText(o.VolumeSfx) + " " +
                FloatToText(o.VolumeVoice) + " " + (o.FullScreenMode ? "1" : "0") + (o.WideScreenMode ? "1" : "0") +
                (o.CustomCursorMode ? "1" : "0") + "\n" + fuzz::StatesText(player->gameState) + "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Environment::Get();
    fuzz::ScriptHost();
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
    fuzz::ScopedFiles files;
    fuzz::WriteSigned(files, "Saves/Players.xml", parts[0].bytes, "ProfilesList");
    for (size_t i = 1; i < parts.size(); ++i) fuzz::WriteSigned(files, "Saves/" + parts[i].name, parts[i].bytes, "Data");

    PlayerProfilesManager& loaded = StartManager();
    loaded.LoadPlayers();
    loaded.InitCurrPlayer();
    const std::string first = Snapshot(loaded);
    OSTRIN_FUZZ_CHECK(loaded.SavePlayers());
    // A list the run could not read or move aside stays as it was: the run saved apart.
    if (loaded.IsSavingApart()) {
        PlayerProfilesManager::Destroy();
        return 0;
    }

    PlayerProfilesManager& again = StartManager();
    again.LoadPlayers();
    OSTRIN_FUZZ_CHECK(again.last_players_load_result_.empty());
    again.InitCurrPlayer();
    OSTRIN_FUZZ_CHECK(Snapshot(again) == first);
    PlayerProfilesManager::Destroy();

    // The host keeps a close handler for every manager made; a fresh host now and then keeps a
    // long run's memory flat.
    static int runs = 0;
    if (++runs % 256 == 0) CScriptManager::Shutdown();
    return 0;
}
