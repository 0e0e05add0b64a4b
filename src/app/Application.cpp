/*
 * Starts the application and reacts to its frames and focus changes. Init checks for a display,
 * starts FreeImage, reads the work area and the start-up modes, and registers core callbacks that
 * find the application again through CEngine::Current(). It then gives the core its state values,
 * checks the screen modes, opens the log and audio, initiates the core and creates the managers
 * and the render context; Run then starts the loop. Focus loss mutes audio, stops videos and
 * records whether the device was lost, and focus gain uses that flag, and the one OnSessionUnlock
 * sets, to decide whether to check the resolution again.
 */
#include "app/Application.h"

#include <cmath>
#include <FreeImage.h>

#include <utf8.h>

#include "app/Cursor.h"
#include "core/OST.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringManager.h"
#include "media/AudioManager.h"
#include "media/VideoEntity.h"
#include "platform/Platform.h"
#include "platform/WindowMessages.h"
#include "scene/EntityManager.h"
#include "util/Log.h"
#include "util/RenderContext.h"
#include "util/Settings.h"

namespace OstrinEngine {

CApplication::CApplication() = default;

// The render context is unregistered before it is destroyed, so nothing global keeps pointing at
// it; FreeImage is shut down only if Init got as far as starting it.
CApplication::~CApplication() {
    SetRenderContext(nullptr);
    renderContext_.reset();
    if (imageLibraryStarted_) FreeImage_DeInitialise();
    currentCursor_.reset();
}

std::string CApplication::Text(const std::string& key) { return CStringManager::Instance().GetString(key); }

// Re-read on each focus gain that checks the resolution, as well as at start-up.
void CApplication::ReadWorkArea() {
    workAreaWidth_ = platform::Display().FullScreenClientWidth();
    workAreaHeight_ = platform::Display().FullScreenClientHeight();
}

// Always answers false, so callers can write return FailStartup(...).
bool CApplication::FailStartup(const std::string& reason) {
    CLog::Instance().Error(reason);
    platform::Os().MessageBox("Error", reason, platform::MessageBoxKind::Error);
    return false;
}

bool CApplication::Init() {
    // Without a desktop every size below would be a stand-in, and the resolution checks would
    // blame the screen for what is a missing display.
    std::string noDisplay;
    if (!platform::Display().Available(&noDisplay)) return FailStartup("Can't open a window: " + noDisplay + ".");

    FreeImage_Initialise(FALSE);
    imageLibraryStarted_ = true;
    ReadWorkArea();

    // Without a players list the game asks for full screen with widescreen on.
    bool windowed = false, widescreen = true;
    ReadStartupScreenModes(windowed, widescreen);

    // The callbacks capture nothing and look up the application on every call, so they do nothing
    // when no engine is current or it is not a CApplication. With no engine, the mode query
    // refuses while the exit callback (below) allows the exit.
    ost_->System_SetStateFunc(OST_MODECHANGEDFUNC, [] {
        if (auto* app = dynamic_cast<CApplication*>(CEngine::Current())) app->FullScreenChange();
        return false;
    });
    ost_->System_SetStateFunc(OST_MODEQUERYFUNC, [] {
        auto* app = dynamic_cast<CApplication*>(CEngine::Current());
        return app && app->CanSwitchMode();
    });
    ost_->System_SetStateFunc(OST_FRAMEFUNC, &CEngine::FrameFunc);
    ost_->System_SetStateFunc(OST_RENDERFUNC, &CEngine::RenderFunc);
    ost_->System_SetStateFunc(OST_GFXRESTOREFUNC, [] { return CEngine::Current() && CEngine::Current()->OnGfxRestore(); });
    ost_->System_SetStateFunc(OST_FOCUSLOSTFUNC, [] { return CEngine::Current() && CEngine::Current()->OnFocusLost(); });
    ost_->System_SetStateFunc(OST_FOCUSGAINFUNC, [] { return CEngine::Current() && CEngine::Current()->OnFocusGain(); });
    ost_->System_SetStateFunc(OST_EXITFUNC, [] { return !CEngine::Current() || CEngine::Current()->OnExit(); });
    ost_->System_SetStateFunc(OST_SESSIONLOCKFUNC, [] { return CEngine::Current() && CEngine::Current()->OnSessionLock(); });
    ost_->System_SetStateFunc(OST_SESSIONUNLOCKFUNC, [] { return CEngine::Current() && CEngine::Current()->OnSessionUnlock(); });

    // Joined as plain strings, so any path separator must already end saveFolder_; the same holds
    // for Log.txt below.
    const std::string logFile = saveFolder_ + logFileName_;
    ost_->System_SetStateString(OST_LOGFILE, logFile.c_str());
    ost_->System_SetStateString(OST_ICON, std::to_string(iconId_).c_str());
    ost_->System_SetStateTitle(windowTitle_);

    // Rounded to the nearest whole number: an unset widescreen size (-1) stays -1, which the
    // core replaces by the screen's size.
    const auto rounded = [](float value) { return static_cast<int>(std::lround(value)); };
    // For example, 1023.6 becomes 1024, and -1 stays -1.
    ost_->System_SetStateInt(OST_SCREENWIDTH, rounded(logicalWidth_));
    ost_->System_SetStateInt(OST_SCREENHEIGHT, rounded(logicalHeight_));
    ost_->System_SetStateInt(OST_DISPLAYWIDTH, rounded(displayWidth_));
    ost_->System_SetStateInt(OST_DISPLAYHEIGHT, rounded(displayHeight_));
    ost_->System_SetStateInt(OST_WIDEWIDTH, rounded(wideLogicalWidth_));
    ost_->System_SetStateInt(OST_WIDEHEIGHT, rounded(wideLogicalHeight_));

    ost_->System_SetStateBool(OST_WINDOWED, windowed);
    ost_->System_SetStateBool(OST_WIDESCREEN, widescreen);
    ost_->System_SetStateBool(OST_HIDEMOUSE, false);
    // Truncated rather than rounded: 59.9 becomes 59.
    ost_->System_SetStateInt(OST_FPS, static_cast<int>(frameRate_));
    ost_->System_SetStateBool(OST_BOOLSTATE7, false);
    ost_->System_SetStateBool(OST_USESOUND, false);
    ost_->System_SetStateBool(OST_ZBUFFER, false);

    // Run after all the state values are set and before the log, audio or core start, so a
    // rejected resolution leaves nothing to undo.
    if (!CheckScreenModesAtStartup()) return false;

    CLog& log = CLog::Instance();
    log.StartRun(saveFolder_ + "Log.txt");

    int moduleError = 0;
    const std::string module = platform::Os().ModuleFileName(&moduleError);
    if (!module.empty())
        log.Info("Executable file: " + module);
    else
        log.Info("Error checking filename. Returns " + std::to_string(moduleError));
    std::string title, version;
    // The title and version are UTF-16 and are converted to UTF-8 for the log line.
    utf8::utf16to8(windowTitle_.begin(), windowTitle_.end(), std::back_inserter(title));
    utf8::utf16to8(versionText_.begin(), versionText_.end(), std::back_inserter(version));
    log.Info("Application name: " + title + " (version: " + version + " Release)");

    audioManager_ = std::make_unique<CAudioManager>();
    // A missing sound device is not fatal: the player is warned and the game goes on, and volumes
    // are set only on an opened device.
    const bool audioOpened = audioManager_->Init();
    if (!audioOpened)
        platform::Os().MessageBox("Warning", "Sound Card is not detected.\nThe game will start without audio.",
                                  platform::MessageBoxKind::Warning);
    log.Info("Audiosystem is initialised.");
    if (audioOpened) {
        audioManager_->SetSoundVolume(1.0f);
        audioManager_->SetMusicVolume(0.8f);
        log.Info("Audio device successfully created.");
    } else {
        log.Warning("Audio device was not created. Complete without audio.");
    }

    log.Info("Try to init in windowed mode = " + std::to_string(windowed ? 1 : 0) +
              " and widescreen mode = " + std::to_string(widescreen ? 1 : 0));
    // The core starts with the state set above and may change it, so the windowed and widescreen
    // flags are logged again from the core afterwards.
    if (!ost_->System_Initiate()) {
        log.Error("Error while graphic engine init.");
        return false;
    }
    log.Info("Graphic engine init complete in windowed = " +
              std::to_string(ost_->System_GetStateBool(OST_WINDOWED) ? 1 : 0) +
              " and widescreen = " + std::to_string(ost_->System_GetStateBool(OST_WIDESCREEN) ? 1 : 0));
    log.Info("Resolution selected: " + std::to_string(static_cast<int>(displayWidth_)) + " x " +
              std::to_string(static_cast<int>(displayHeight_)));

    // The pack is optional: with an empty name nothing is attached, and if attaching fails the
    // game uses the loose resource files.
    if (!resourcePackName_.empty() &&
        !ost_->Resource_AttachPack(resourcePackName_.c_str(), GetResourcePackPassword().c_str()))
        log.Info("Resources pack not found. External resources is used.");
    // The managers are created only once the core is initiated; the entity manager gets the raw
    // core pointer.
    resourceManager_ = std::make_unique<ostResourceManager>();
    entityManager_ = std::make_unique<CEntityManager>(ost_.Get());
    renderContext_ = std::make_unique<CRenderContext>();
    SetRenderContext(renderContext_.get());
    log.Info("Initialization completed.");
    return true;
}

void CApplication::Run() {
    // Seed 0 on every run, so the random sequence repeats from one run to the next.
    ost_->Random_Seed(0);
    ost_->System_Start();
}

bool CApplication::Update(float dt) {
    if (currentCursor_) currentCursor_->Update(dt);
    if (trackMouseNotOverWindow_) UpdateCursorOutsideWindow();
    // Alt+Enter switches between the window and the full screen.
    if (ost_->Input_GetKeyState(platform::VK_MENU) && ost_->Input_KeyDown(platform::VK_RETURN)) ost_->System_ToggleWindowed();
    return false;
}

bool CApplication::Render() {
    if (CRenderContext* context = GetRenderContext()) context->NextFrame();
    // customCursorVisible_ is cleared on focus loss and set again on focus gain.
    if (currentCursor_ && customCursorVisible_) currentCursor_->Render(cursorDisplayMode_, mouseX_, mouseY_);
    return false;
}

void CApplication::PauseVideos(bool pause) {
    if (!entityManager_) return;
    // A copy: stopping or resuming a video may add entities to the manager.
    const std::vector<CEntity*> entities = entityManager_->GetEntities();
    for (CEntity* entity : entities) {
        auto* video = dynamic_cast<CVideoEntity*>(entity);
        // Videos without a parent or with a paused parent are skipped both ways, so a video whose
        // parent is paused is neither stopped nor resumed here.
        if (!video || !video->GetParent() || video->GetParent()->IsPaused()) continue;
        if (pause)
            video->Stop();
        else
            video->Go();
    }
}

bool CApplication::OnFocusLost() {
    customCursorVisible_ = false;
    if (audioManager_) {
        audioManager_->PauseMusic();
        audioManager_->SetMuted(true);
    }
    PauseVideos(true);
    // Read by OnFocusGain: if the device was lost at this point, the next focus gain skips the
    // resolution check.
    deviceLostAtFocusLoss_ = ost_->Gfx_CheckDeviceLost();
    return false;
}

bool CApplication::OnFocusGain() {
    customCursorVisible_ = true;
    // Set by OnSessionUnlock, this is used up by one focus gain: lock, unlock, then gain skips the
    // check, and the gain after that checks again.
    if (skipNextFocusCheck_) {
        skipNextFocusCheck_ = false;
    } else if (!deviceLostAtFocusLoss_ && !quit_) {
        ReadWorkArea();
        if (IsResolutionSupported()) {
            CheckForcedFullScreen();
            CheckForcedWindow();
        } else {
            // The exit is started first and the message is shown after it.
            PerformExit();
            ShowMessageBox(Text("ERRORS"), Text("RESOLUTION_NOT_SUPPORTED"));
        }
    }
    if (audioManager_) {
        audioManager_->ResumeMusic();
        audioManager_->SetMuted(false);
    }
    PauseVideos(false);
    return false;
}

// Answers true, unlike the other focus handlers, which answer false.
bool CApplication::OnSessionUnlock() {
    skipNextFocusCheck_ = true;
    return true;
}

}  // namespace OstrinEngine
