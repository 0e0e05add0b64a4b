#pragma once
// The application: start-up sequence, screen-mode policy, custom cursor and the reactions to
// focus and session changes.
#include <memory>
#include <string>

#include "app/Engine.h"

namespace OstrinEngine {

class CCursor;

class CApplication : public CEngine {
public:
    CApplication();
    virtual ~CApplication();

    bool Update(float dt) override;
    bool Render() override;
    bool OnFocusLost() override;
    bool OnFocusGain() override;
    bool OnSessionUnlock() override;

    virtual bool Init();
    // A start-up that cannot go on: the reason as an Error entry and in a message (a message box
    // where there is a display, standard error without one). Answers false for Init to return.
    bool FailStartup(const std::string& reason);
    virtual void PerformExit() {}
    virtual void ShowMessage(const std::string& caption, const std::string& text);
    virtual void FullScreenChange() {}
    virtual void WideScreenChange() {}
    // The screen modes to start in, before the window exists; the arguments hold the defaults.
    virtual void ReadStartupScreenModes(bool& windowed, bool& widescreen) {}
    // How the cursor shows: 0 none, 1 the engine's custom cursor, 2 to 4 the system's.
    void SetCursorMode(int mode);
    int GetCursorMode() const { return cursorDisplayMode_; }

    // Runs the main loop until it ends.
    void Run();

    void SetFullScreen(bool fullScreen, bool quiet);
    bool CanSwitchMode();
    void ShowMessageBox(const std::string& caption, const std::string& text);
    bool IsResolutionSupported();
    bool IsFullScreenSupported();
    // The start-up checks of the requested modes against the work area and the display modes,
    // in order; false (with the message) when the resolution is not supported at all.
    bool CheckScreenModesAtStartup();
    void CheckForcedFullScreen();
    void SelectWideScreen();
    void SelectNonWideScreen();
    void CheckForcedWindow();
    // Windowed widescreen on a desktop narrower or lower than the widescreen window: the normal
    // window instead. Run after the other start-up checks, before the window exists.
    void CheckWindowFitsWorkArea();

    bool IsFullScreenForced() const { return fullScreenForced_; }

protected:
    // The text of a string-table key.
    static std::string Text(const std::string& key);

    bool fullScreenForced_ = false;
    bool modeCheckGuard_ = false;
    bool customCursorVisible_ = true;
    bool trackMouseNotOverWindow_ = true;
    int workAreaWidth_ = 0, workAreaHeight_ = 0;
    bool skipNextFocusCheck_ = false;
    std::shared_ptr<CCursor> currentCursor_;
    int cursorDisplayMode_ = 2;
    bool deviceLostAtFocusLoss_ = true;

private:
    void ReadWorkArea();
    // Full screen without a display mode of this size: the widescreen state := widescreen.
    void SelectWidescreenWithoutMode(float width, float height, bool widescreen);
    bool imageLibraryStarted_ = false;
};

}  // namespace OstrinEngine
