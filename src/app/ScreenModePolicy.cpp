#include "app/Application.h"

#include "app/DisplayModes.h"
#include "base/CaseFold.h"
#include "core/OST.h"
#include "platform/Platform.h"
#include "util/Log.h"

// The application's rules for windowed, full-screen and widescreen presentation: the start-up
// checks of the logical screen against the work area and the display modes, the one entry for a
// mode change, the answer to the core's mode-change query, and the warnings.
namespace OstrinEngine {

void CApplication::ShowMessage(const std::string& caption, const std::string& text) { ShowMessageBox(caption, text); }

void CApplication::ShowMessageBox(const std::string& caption, const std::string& text) {
    // Logged as well: a run without a display shows no box, and the reason must stay somewhere.
    // A caption that only repeats the entry's own kind is not written twice.
    const bool captionIsKind = EqualIgnoringCase(caption, "Warning");
    CLog::Instance().Warning(captionIsKind ? text : caption + ": " + text);
    platform::Os().MessageBox(caption, text, platform::MessageBoxKind::Warning);
}

bool CApplication::IsFullScreenSupported() {
    return IsDisplayModeAvailable(static_cast<int>(logicalWidth_), static_cast<int>(logicalHeight_)) ||
           IsDisplayModeAvailable(static_cast<int>(displayWidth_), static_cast<int>(displayHeight_));
}

bool CApplication::IsResolutionSupported() {
    if (logicalWidth_ <= workAreaWidth_ && logicalHeight_ <= workAreaHeight_) return true;
    if (IsFullScreenSupported()) return true;
    CLog::Instance().Error("Resolution is not supported.");
    return false;
}

bool CApplication::CheckScreenModesAtStartup() {
    if (!IsResolutionSupported()) {
        ShowMessageBox(Text("ERRORS"), Text("RESOLUTION_NOT_SUPPORTED"));
        return false;
    }
    CheckForcedFullScreen();
    SelectWideScreen();
    SelectNonWideScreen();
    CheckForcedWindow();
    CheckWindowFitsWorkArea();
    return true;
}

void CApplication::CheckForcedFullScreen() {
    if (modeCheckGuard_) return;
    fullScreenForced_ = logicalWidth_ > workAreaWidth_ || logicalHeight_ > workAreaHeight_;
    if (fullScreenForced_ && ost_->System_GetStateBool(OST_WINDOWED)) {
        modeCheckGuard_ = true;
        ShowMessageBox(Text("WARNING"), Text("FORCING_FULLSCREEN"));
        SetFullScreen(true, false);
        modeCheckGuard_ = false;
    }
}

void CApplication::SelectWideScreen() { SelectWidescreenWithoutMode(logicalWidth_, logicalHeight_, true); }

void CApplication::SelectNonWideScreen() { SelectWidescreenWithoutMode(displayWidth_, displayHeight_, false); }

void CApplication::SelectWidescreenWithoutMode(float width, float height, bool widescreen) {
    if (modeCheckGuard_ || ost_->System_GetStateBool(OST_WINDOWED) ||
        IsDisplayModeAvailable(static_cast<int>(width), static_cast<int>(height)))
        return;
    modeCheckGuard_ = true;
    ost_->System_SetStateBool(OST_WIDESCREEN, widescreen);
    WideScreenChange();
    modeCheckGuard_ = false;
}

void CApplication::CheckForcedWindow() {
    if (ost_->System_GetStateBool(OST_WINDOWED) || IsFullScreenSupported()) return;
    ShowMessageBox(Text("WARNING"), Text("FORCING_WINDOW"));
    SetFullScreen(false, false);
}

void CApplication::CheckWindowFitsWorkArea(bool notify) {
    if (!ost_->System_GetStateBool(OST_WINDOWED) || !ost_->System_GetStateBool(OST_WIDESCREEN)) return;
    // An unset widescreen size stands for the logical one, as it does in the core.
    const float wideWidth = wideLogicalWidth_ < 0 ? logicalWidth_ : wideLogicalWidth_;
    const float wideHeight = wideLogicalHeight_ < 0 ? logicalHeight_ : wideLogicalHeight_;
    if (wideWidth <= workAreaWidth_ && wideHeight <= workAreaHeight_) return;
    // A widescreen window wider than the desktop would put its own frame out of reach; the
    // normal window fits, since the checks before forced full screen when it does not.
    CLog::Instance().Info("The widescreen window does not fit the desktop; the normal window is used.");
    ost_->System_SetStateBool(OST_WIDESCREEN, false);
    if (notify) WideScreenChange();
}

void CApplication::SetFullScreen(bool fullScreen, bool quiet) {
    if (fullScreen == !ost_->System_GetStateBool(OST_WINDOWED)) return;
    if (!fullScreen && fullScreenForced_) {
        if (!quiet) ShowMessage(Text("WARNING"), Text("CANNOT_SWITCH_WINDOWED"));
        return;
    }
    if (fullScreen && !IsFullScreenSupported()) {
        if (!quiet) ShowMessage(Text("WARNING"), Text("FULLSCREEN_NOT_SUPPORTED"));
        return;
    }
    // The core does not hand out its mode-change query; the application registered this one.
    if (CanSwitchMode()) ost_->System_SetStateBool(OST_WINDOWED, !fullScreen);
}

bool CApplication::CanSwitchMode() {
    if (ost_->System_GetStateBool(OST_WINDOWED) || !fullScreenForced_) return true;
    ShowMessage(Text("WARNING"), Text("CANNOT_SWITCH_WINDOWED"));
    return false;
}

}  // namespace OstrinEngine
