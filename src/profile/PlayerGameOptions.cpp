/*
 * Carries option changes from scripts to both the engine and the current player. Getters read the
 * current player's options or, when there is no player, a shared default set. Each setter first
 * hands the value to the manager's environment, if one is installed, and then stores it on the
 * current player, if any. Without a player the engine still changes but nothing is kept. The two
 * screen setters also warn when full screen and widescreen are both stored while the environment
 * does not report the new mode.
 */
#include "profile/PlayerGameOptions.h"

#include "profile/PlayerEnvironment.h"
#include "profile/PlayerProfilesManager.h"

namespace OstrinEngine {
namespace {

// Without a current player the getters answer a new player's defaults and the setters still
// reach the engine.
const PlayerOptions kDefaults;

}  // namespace

const PlayerOptions& PlayerGameOptions::Read() const {
    // With no current player this returns a reference to the shared defaults, which are const and
    // so never change.
    return players_.GetCurrPlayer() ? players_.GetCurrPlayer()->options : kDefaults;
}

PlayerOptions* PlayerGameOptions::Current() const {
    return players_.GetCurrPlayer() ? &players_.GetCurrPlayer()->options : nullptr;
}

float PlayerGameOptions::GetMusicVolume() { return Read().VolumeMusic; }
float PlayerGameOptions::GetSoundVolume() { return Read().VolumeSfx; }
float PlayerGameOptions::GetVoiceVolume() { return Read().VolumeVoice; }
bool PlayerGameOptions::GetFullScreen() { return Read().FullScreenMode; }
bool PlayerGameOptions::GetWideScreen() { return Read().WideScreenMode; }
bool PlayerGameOptions::GetShowCustomCursor() { return Read().CustomCursorMode; }

void PlayerGameOptions::SetMusicVolume(float volume) {
    if (IPlayerEnvironment* env = players_.GetEnvironment()) env->SetMusicVolume(volume);
    if (PlayerOptions* options = Current()) options->VolumeMusic = volume;
}

void PlayerGameOptions::SetSoundVolume(float volume) {
    if (IPlayerEnvironment* env = players_.GetEnvironment()) env->SetSoundVolume(volume);
    if (PlayerOptions* options = Current()) options->VolumeSfx = volume;
}

void PlayerGameOptions::SetVoiceVolume(float volume) {
    if (IPlayerEnvironment* env = players_.GetEnvironment()) env->SetVoiceVolume(volume);
    if (PlayerOptions* options = Current()) options->VolumeVoice = volume;
}

void PlayerGameOptions::SetFullScreen(bool on) {
    IPlayerEnvironment* env = players_.GetEnvironment();
    if (env) env->SetFullScreen(on, false);
    if (PlayerOptions* options = Current()) options->FullScreenMode = on;
    // The check runs after storing. It warns only when full screen was asked for, the player keeps
    // widescreen, and the environment still reports a window after SetFullScreen.
    if (on && env && Current() && Current()->WideScreenMode && env->IsWindowed())
        WarnWideFullScreen();
}

void PlayerGameOptions::SetWideScreen(bool on) {
    IPlayerEnvironment* env = players_.GetEnvironment();
    if (env) {
        env->SetWideScreen(on);
        env->WideScreenChange();
    }
    if (PlayerOptions* options = Current()) options->WideScreenMode = on;
    // This is the same check from the other side: widescreen was asked for with full screen
    // stored, yet the environment reports no widescreen after WideScreenChange.
    if (on && env && Current() && Current()->FullScreenMode && !env->IsWideScreen())
        WarnWideFullScreen();
}

void PlayerGameOptions::SetShowCustomCursor(bool on) {
    if (IPlayerEnvironment* env = players_.GetEnvironment()) env->SetCursorMode(on ? 1 : 3);
    if (PlayerOptions* options = Current()) options->CustomCursorMode = on;
}

bool PlayerGameOptions::IsWidescreenModeSupported() {
    const IPlayerEnvironment* env = players_.GetEnvironment();
    // Without an environment the window state is unknown, so the answer is false.
    return env && players_.IsWidescreenModeSupported(env->IsWindowed());
}

bool PlayerGameOptions::IsWidescreenModeSupported(bool windowed) { return players_.IsWidescreenModeSupported(windowed); }

void PlayerGameOptions::WarnWideFullScreen() {
    // Both callers check env before calling this, and the caption and text come through the
    // environment's string table.
    IPlayerEnvironment* env = players_.GetEnvironment();
    env->ShowMessage(env->Text("WARNING"), env->Text("WIDEFULLSCREEN_NOT_SUPPORTED"));
}

}  // namespace OstrinEngine
