#pragma once
// The application: start-up sequence, screen-mode policy, custom cursor and the reactions to
// focus and session changes.
#include <memory>
#include <string>

#include "app/Engine.h"
#include "platform/Window.h"

namespace OstrinEngine {

class CCursor;
class CRenderContext;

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
    // window instead. With `notify` the change is told as a WideScreenChange.
    void CheckWindowFitsWorkArea(bool notify = true);

    bool IsFullScreenForced() const { return fullScreenForced_; }

    // The custom cursor and the display modes (ECursorDisplayMode); nothing changes for the
    // cursor or mode already current.
    void SetCurrentCursor(const std::shared_ptr<CCursor>& cursor);
    const std::shared_ptr<CCursor>& GetCurrentCursor() const { return currentCursor_; }
    void SetCursorMode(int mode);
    int GetCursorMode() const { return cursorDisplayMode_; }
    // While the mouse is off the client area the game's cursor is hidden and the arrow shows;
    // the mode returns, with its cursor, once the mouse is back. Run every frame while tracking.
    void UpdateCursorOutsideWindow();
    void SetTrackMouseNotOverWindow(bool track) { trackMouseNotOverWindow_ = track; }
    // "open" through the desktop: the address that is the first word of a text file (relative
    // to the working folder), or a file of the game folder.
    void OpenUrlFromFile(const std::string& file);
    void RunFile(const std::string& file);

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
    // Stops (or resumes) every video whose parent exists and is not paused.
    void PauseVideos(bool pause);
    // The hide-mouse state and the system cursor of a display mode, whatever the stored mode.
    void ApplyCursorMode(int mode);
    bool cursorModeSaved_ = false;
    int savedCursorMode_ = 0;
    bool savedHideMouse_ = false;
    platform::CursorHandle savedSystemCursor_ = platform::kArrowCursor;
    // Full screen without a display mode of this size: the widescreen state := widescreen.
    void SelectWidescreenWithoutMode(float width, float height, bool widescreen);
    bool imageLibraryStarted_ = false;
    // Installed with SetRenderContext while the application lives.
    std::unique_ptr<CRenderContext> renderContext_;
};

}  // namespace OstrinEngine
