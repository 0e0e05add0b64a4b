#pragma once
// Connects the application to the scripts: script host, game manager, application events
// forwarded to global Lua functions, and the named cursors.
#include <map>
#include <memory>
#include <string>

#include "app/Application.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

class IGameOptions;
class IPlayerEnvironment;
class PlayerProfile;

// Scripts hold the application (the global "APP") through a weak handle: teardown runs Lua after
// the application is gone.
class GameApp : public CApplication {
public:
    GameApp();
    ~GameApp() override;

    bool Update(float dt) override;
    bool Render() override;
    bool OnFocusLost() override;
    bool OnFocusGain() override;
    bool OnExit() override;
    bool Init() override;
    void PerformExit() override;
    void ShowMessage(const std::string& caption, const std::string& text) override { DisplayMessage(caption, text); }
    void FullScreenChange() override;
    void WideScreenChange() override;
    // Loads the players list; its current player chooses the modes to start in.
    void ReadStartupScreenModes(bool& windowed, bool& widescreen) override;

    void DisplayMessage(const std::string& caption, const std::string& text);
    // Makes the cursor of that name (an Animation resource) current, built on first use.
    void SetCustomCursor(const std::string& name);
    // The same once the delay (seconds of frame time) has run out; a later call replaces it.
    void SetCustomCursor(const std::string& name, float delay);
    using CApplication::RunFile;
    void RunFile(const std::string& file, const std::string& folder);
    // Why the players' progress was not saved at exit, naming the file; empty when it was (or
    // the game has not exited).
    const std::string& GetExitSaveFailure() const { return exitSaveFailure_; }

protected:
    std::string pendingCursorName_;
    float pendingCursorDelay_ = 0.0f;
    bool initComplete_ = false;
    std::map<std::string, std::shared_ptr<CCursor>> cursors_;
    std::map<std::string, int> cursorResourceIds_;
    const char* builtInResourceScript_ = nullptr;
    int builtInResourceScriptLength_ = 0;
    // The game's own resource script, read after the built-in one when the game has it.
    std::string gameResourceScript_;
    // Why the game cannot start, found while the object was built (the script pack); Init
    // reports it once the log has its folder.
    std::string startupFailure_;

private:
    friend class GameAppPlayerEnvironment;

    // The player whose options follow the mode switches; null when none is current.
    static PlayerProfile* CurrentPlayer();

    // A save of the players failed while playing: the player is told in a box between frames,
    // once a run.
    void NoteSaveFailure(const std::string& why);
    void TellSaveFailure();

    bool performingExit_ = false;
    std::string exitSaveFailure_;
    std::string unsavedWhy_;  // a failed save not told yet
    bool saveFailureTold_ = false;
    std::unique_ptr<IPlayerEnvironment> playerEnvironment_;
    std::unique_ptr<IGameOptions> gameOptions_;
};

}  // namespace OstrinEngine
