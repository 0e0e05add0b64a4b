#pragma once
// One player: the name, the saved game state and the options.
#include <string>

#include "profile/GameState.h"
#include "profile/XMLDocument.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

struct PlayerOptions {
    float VolumeMusic = 0.5f;
    float VolumeSfx = 0.5f;
    float VolumeVoice = 0.5f;
    bool FullScreenMode = true;
    bool WideScreenMode = true;
    bool CustomCursorMode = true;

    // Reads the "Options" of a profile file; options whose element is missing, or a file that
    // cannot be read, keep their values.
    static void Load(PlayerOptions& options, const std::string& profilePath);
    // Appends "Options" with its six children to the parent.
    static void Save(const PlayerOptions& options, XMLDocument::XMLElement& parent);
};

// Scripts hold a record through a weak handle: the players' manager deletes it.
class PlayerProfile : public CWeakTarget {
public:
    // Loads the game state from the profile path; options start at their defaults.
    PlayerProfile(const std::string& name, const std::string& profilePath) : name(name), gameState(profilePath) {}

    // The states of another store; the profile keeps saving where it loads from.
    void SetGameState(const CGameState& state) { gameState.CopyStatesFrom(state); }
    CGameState& GetGameState() { return gameState; }
    const std::string& GetName() const { return name; }

    std::string name;
    CGameState gameState;
    PlayerOptions options;
};

// The float, bool and integer forms of the player files.
std::string FloatToText(float value);

}  // namespace OstrinEngine
