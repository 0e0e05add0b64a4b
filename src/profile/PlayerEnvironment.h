#pragma once
// What applying a player's options changes in the running engine. The application implements it
// and hands it to the players' manager; without one, options are only stored.
#include <string>

namespace OstrinEngine {

class IPlayerEnvironment {
public:
    virtual ~IPlayerEnvironment() = default;

    // The audio's category volumes; each is clamped to 0..1 there.
    virtual void SetMusicVolume(float volume) = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual void SetVoiceVolume(float volume) = 0;

    // Full screen or window; quiet switches without warning messages.
    virtual void SetFullScreen(bool fullScreen, bool quiet) = 0;
    virtual bool IsWindowed() const = 0;
    // The core's widescreen state, and the application's reaction to a change of it.
    virtual void SetWideScreen(bool wideScreen) = 0;
    virtual bool IsWideScreen() const = 0;
    virtual void WideScreenChange() = 0;
    // 1: the engine draws the custom cursor; 3: the system draws it.
    virtual void SetCursorMode(int mode) = 0;
    virtual int GetCursorMode() const = 0;
    // The desktop size measured at start-up.
    virtual float DesktopWidth() const = 0;
    virtual float DesktopHeight() const = 0;
    // A message to the player (caption and text already looked up).
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    // The text of a string-table key.
    virtual std::string Text(const std::string& key) const = 0;
    // A save of the players failed: the first file that failed and why.
    virtual void SaveFailed(const std::string& /*why*/) {}
};

}  // namespace OstrinEngine
