#pragma once
// The game manager's option methods over the current player: reading answers the player's
// options, setting applies the value to the engine and stores it in the player.
#include "script/GameManager.h"

namespace OstrinEngine {

class PlayerProfilesManager;
struct PlayerOptions;

class PlayerGameOptions : public IGameOptions {
public:
    explicit PlayerGameOptions(PlayerProfilesManager& players) : players_(players) {}

    float GetMusicVolume() override;
    void SetMusicVolume(float volume) override;
    float GetSoundVolume() override;
    void SetSoundVolume(float volume) override;
    float GetVoiceVolume() override;
    void SetVoiceVolume(float volume) override;
    bool GetFullScreen() override;
    void SetFullScreen(bool on) override;
    bool GetWideScreen() override;
    void SetWideScreen(bool on) override;
    bool GetShowCustomCursor() override;
    void SetShowCustomCursor(bool on) override;
    bool IsWidescreenModeSupported() override;
    bool IsWidescreenModeSupported(bool windowed) override;

private:
    // The current player's options, or a new player's defaults when none is current.
    const PlayerOptions& Read() const;
    PlayerOptions* Current() const;
    // "WIDEFULLSCREEN_NOT_SUPPORTED" under the caption "WARNING".
    void WarnWideFullScreen();

    PlayerProfilesManager& players_;
};

}  // namespace OstrinEngine
