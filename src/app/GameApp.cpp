#include "app/GameApp.h"

#include <utf8.h>

#include <filesystem>
#include <iterator>

#include "app/Console.h"
#include "app/Cursor.h"
#include "app/EngineFunctions.h"
#include "app/ScriptBindings.h"
#include "core/OST.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringManager.h"
#include "gui/ScreenEx.h"
#include "media/AudioManager.h"
#include "platform/Platform.h"
#include "platform/QuitSignals.h"
#include "profile/PlayerEnvironment.h"
#include "profile/PlayerGameOptions.h"
#include "profile/PlayerProfile.h"
#include "profile/PlayerProfilesManager.h"
#include "scene/MouseHolder.h"
#include "scene/particles/ParticleFactory.h"
#include "script/DeferredCallQueue.h"
#include "script/GameManager.h"
#include "script/ScriptCalls.h"
#include "script/ScriptLoader.h"
#include "script/ScriptManager.h"
#include "script/ScriptPack.h"
#include "util/Log.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// "Timer" and "TimerDoString" without a timer of their own use the current screen's.
Timer* CurrentScreenTimer() {
    if (!CGameManager::Exists()) return nullptr;
    IControlledScreen* current = CGameManager::Instance().GetCurrentScreen();
    CScreenEx* screen = current ? current->AsScreen() : nullptr;
    return screen ? &screen->GetTimer() : nullptr;
}

// Why the script pack cannot run the game; empty when it opens, holds the first script and
// every entry reads and decrypts. The reader tells the reason of an entry that fails on
// standard error.
std::string ScriptPackFault() {
    const std::string pack = kScriptPackName;
    if (!IsFileExists(pack)) return "the script pack " + pack + " is missing";
    std::vector<std::string> names;
    {
        CScriptPack archive(platform::Os().ResolvePath(pack));
        if (!archive.IsOpen()) return "the script pack " + pack + " cannot be opened (damaged, or not a pack)";
        names = archive.GetEntryNames();
        // Found as dofile finds it: letter case and separators alike.
        const std::string first = CGameManager::kFirstScript;
        if (!archive.FindEntry(first.substr(0, first.size() - 3) + "asc"))
            return "the script pack " + pack + " holds no " + first;
    }
    std::string source;
    for (const std::string& name : names) {
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
        const bool read = ReadScriptFromPack(name, &source);
        std::fill(source.begin(), source.end(), '\0');
        if (!read) return "the script " + name + " in " + pack + " cannot be read (damaged, or packed with other keys)";
    }
    return {};
}

}  // namespace

// What applying a player changes: the audio volumes, the presentation and the cursor.
class GameAppPlayerEnvironment : public IPlayerEnvironment {
public:
    explicit GameAppPlayerEnvironment(GameApp& app) : app_(app) {}

    void SetMusicVolume(float volume) override {
        if (CAudioManager* audio = CAudioManager::Current()) audio->SetMusicVolume(volume);
    }
    void SetSoundVolume(float volume) override {
        if (CAudioManager* audio = CAudioManager::Current()) audio->SetSoundVolume(volume);
    }
    void SetVoiceVolume(float volume) override {
        if (CAudioManager* audio = CAudioManager::Current()) audio->SetVoiceVolume(volume);
    }
    void SetFullScreen(bool fullScreen, bool quiet) override { app_.SetFullScreen(fullScreen, quiet); }
    bool IsWindowed() const override { return app_.ost_->System_GetStateBool(OST_WINDOWED); }
    // A player's widescreen choice never makes a window wider than the desktop.
    // The caller tells the change (WideScreenChange) once it is made.
    void SetWideScreen(bool wideScreen) override {
        app_.ost_->System_SetStateBool(OST_WIDESCREEN, wideScreen);
        app_.CheckWindowFitsWorkArea(false);
    }
    bool IsWideScreen() const override { return app_.ost_->System_GetStateBool(OST_WIDESCREEN); }
    void WideScreenChange() override { app_.WideScreenChange(); }
    void SetCursorMode(int mode) override { app_.SetCursorMode(mode); }
    int GetCursorMode() const override { return app_.GetCursorMode(); }
    float DesktopWidth() const override { return app_.displayWidth_; }
    float DesktopHeight() const override { return app_.displayHeight_; }
    void ShowMessage(const std::string& caption, const std::string& text) override { app_.ShowMessage(caption, text); }
    std::string Text(const std::string& key) const override { return GameApp::Text(key); }
    void SaveFailed(const std::string& why) override { app_.NoteSaveFailure(why); }

private:
    GameApp& app_;
};

GameApp::GameApp() {
    logicalWidth_ = 1024.0f;
    logicalHeight_ = 768.0f;
    wideLogicalWidth_ = 1366.0f;
    wideLogicalHeight_ = 768.0f;
    displayWidth_ = static_cast<float>(platform::Display().ScreenWidth());
    displayHeight_ = static_cast<float>(platform::Display().ScreenHeight());
    // "Particle" entries of resource scripts become the core's particle systems.
    ostResourceManager::SetParticleFactory(&CParticleFactory::Instance());
    // The first access opens the Lua state with every binding, before any script runs.
    CScriptManager& scripts = CScriptManager::Instance();
    CDeferredCallQueue::Instance().RunAll();
    scripts.SetGlobalNumber("SCR_W", logicalWidth_);
    scripts.SetGlobalNumber("SCR_H", logicalHeight_);
    // A pack that cannot run the game fails the start-up instead of running what it can.
    const std::string fault = ScriptPackFault();
    if (!fault.empty()) {
        startupFailure_ = "The game cannot start: " + fault + ".";
        return;
    }
    // Publishes "GM", replaces "dofile" and runs "Data/Scripts/InitGame.lua".
    CGameManager::Instance();
}

GameApp::~GameApp() {
    // Scripts that run while the engine below is torn down (screens' destructors) find their
    // kept application refused, never a half-destroyed one.
    CutLink();
    SetCurrentScreenTimerSource(nullptr);
    // The entity manager deletes the screens left after this; none may report to the game manager.
    if (CGameManager::Exists()) CGameManager::Instance().ReleaseScreens();
    // Scripts that outlive the application find no application.
    if (initComplete_) CScriptManager::Instance().SetGlobal("APP", CWeakHandle<GameApp>());
    // The players' manager and the game manager outlive the application object.
    if (PlayerProfilesManager::Exists()) PlayerProfilesManager::Instance().SetEnvironment(nullptr);
    if (CGameManager::Exists()) CGameManager::Instance().SetOptions(nullptr);
}

void GameApp::ReadStartupScreenModes(bool& windowed, bool& widescreen) {
    PlayerProfilesManager& players = PlayerProfilesManager::Instance();
    playerEnvironment_ = std::make_unique<GameAppPlayerEnvironment>(*this);
    players.SetEnvironment(playerEnvironment_.get());
    gameOptions_ = std::make_unique<PlayerGameOptions>(players);
    if (CGameManager::Exists()) CGameManager::Instance().SetOptions(gameOptions_.get());
    std::string version;
    utf8::utf16to8(versionText_.begin(), versionText_.end(), std::back_inserter(version));
    players.SetVersionText(version);
    players.SetPlayersFile(saveFolder_, PlayerProfilesManager::kPlayersFile);
    players.LoadPlayers();
    players.GetStartupScreenModes(windowed, widescreen);
}

bool GameApp::Init() {
    if (!startupFailure_.empty()) return FailStartup(startupFailure_);
    CStringManager& strings = CStringManager::Instance();
    strings.AddDefaults();
    strings.Load("Data\\Strings.txt");
    const char* titleKey = CScriptManager::Instance().IsGlobalTrue("GILDED_EDITION") ? "GAMETITLE_GD" : "GAMETITLE";
    if (strings.HasString(titleKey)) {
        windowTitle_ = Utf8ToUtf16(strings.GetString(titleKey));
    }
    if (!CApplication::Init()) return false;

    SetCursorMode(CURSOR_CUSTOM);
    PlayerProfilesManager::Instance().InitCurrPlayer();
    initComplete_ = true;
    CScriptManager& scripts = CScriptManager::Instance();
    RegisterGameAppLua(scripts.GetState());
    LuaGuardHandleOperators(scripts.GetState());
    scripts.SetGlobal("APP", CWeakHandle<GameApp>(this));
    CConsole::Instance().Hide();
    CMouseHolder::SetMousePositionSink([](float x, float y) {
        if (CEngine* engine = CEngine::Current()) engine->SetMousePos(x, y);
    });
    PublishMouseHolder();
    SetCurrentScreenTimerSource(&CurrentScreenTimer);
    scripts.CallFunction("InitResources");
    ost_->System_SetStateBool(OST_DONTSUSPEND, true);
    ost_->System_SetStateBool(OST_TEXTURECLAMP, false);
    resourceManager_->Purge();
    resourceManager_->LoadScript(builtInResourceScript_, static_cast<uint32_t>(builtInResourceScriptLength_));
    // A game without a resource script of its own is normal: only a missing named one is news.
    if (!gameResourceScript_.empty() && std::filesystem::is_regular_file(platform::Os().ResolvePath(gameResourceScript_)))
        resourceManager_->LoadScript(gameResourceScript_.c_str());
    resourceManager_->Precache();
    drawCursorSprite_ = false;
    SetCustomCursor("CursorDefault");
    scripts.CallFunction("StartApplication");
    return true;
}

bool GameApp::Update(float dt) {
    TellSaveFailure();
    if (ost_->Input_KeyDown(192)) {
        if (CConsole* console = CConsole::Existing()) {
            if (console->IsVisible()) {
                console->Stop();
                console->SetVisible(false);
            } else {
                console->Go();
                console->SetVisible(true);
            }
        }
    }
    if (!pendingCursorName_.empty()) {
        const float remaining = pendingCursorDelay_ - dt;
        if (remaining > 0.0f) {
            pendingCursorDelay_ = remaining;
        } else {
            pendingCursorDelay_ = 0.0f;
            SetCustomCursor(pendingCursorName_);
            pendingCursorName_.clear();
        }
    }
    CGameManager::Instance().UpdateTimer(dt);
    return CApplication::Update(dt);
}

bool GameApp::Render() { return CApplication::Render(); }

bool GameApp::OnFocusLost() {
    CApplication::OnFocusLost();
    if (initComplete_) {
        CScriptManager::Instance().CallFunction("AppFocusLost");
        // The loop keeps running until the game manager's timer next runs, then sleeps while
        // the window is inactive.
        ost_->System_SetStateBool(OST_DONTSUSPEND, true);
        CGameManager::Instance().GetTimer().AddAction(0.0f, false, 0.0f, -1.0f, [] {
            if (CEngine* engine = CEngine::Current()) engine->GetOST()->System_SetStateBool(OST_DONTSUSPEND, false);
        });
    }
    return false;
}

bool GameApp::OnFocusGain() {
    CApplication::OnFocusGain();
    if (initComplete_) CScriptManager::Instance().CallFunction("AppFocusGain");
    return false;
}

bool GameApp::OnExit() {
    PerformExit();
    return false;
}

void GameApp::PerformExit() {
    // A script that asks to exit from inside "PerformExit" must not run it again.
    if (performingExit_) return;
    performingExit_ = true;
    quit_ = true;
    // The frame is still updated after the close and the scripts of the teardown run: when the
    // desktop ends the game, an event that loops there must end as the one that held the close up did.
    CScriptManager::KeepQuitRequest();
    CScriptManager::LiftMemoryCeiling();
    CScriptManager::Instance().CallFunction("PerformExit");
    if (PlayerProfilesManager::Exists()) {
        platform::SaveBeingWritten exitSave(platform::SaveBeingWritten::Kind::Exit);
        const PlayerProfilesManager& players = PlayerProfilesManager::Instance();
        exitSaveFailure_ = players.SavePlayers() ? std::string()
                                                 : "The players' progress could not be saved at exit: " +
                                                       players.GetLastSaveError() + ".";
        exitSave.Made(exitSaveFailure_.empty());
    }
    performingExit_ = false;
}

void GameApp::NoteSaveFailure(const std::string& why) {
    // The exit's own failure is told once the game is gone.
    if (!performingExit_ && !saveFailureTold_ && unsavedWhy_.empty()) unsavedWhy_ = why;
}

// Between frames, never inside the save: a save runs while a level is built or a play field
// dies, and a modal box there would hold the entity pass or the script that caused it.
void GameApp::TellSaveFailure() {
    if (unsavedWhy_.empty() || saveFailureTold_) return;
    saveFailureTold_ = true;
    platform::Os().MessageBox("Error",
                              "The players' progress could not be saved: " + unsavedWhy_ +
                                  ".\nWhat was done since the last save is lost if the game ends before a save succeeds.",
                              platform::MessageBoxKind::Error);
}

void GameApp::DisplayMessage(const std::string& caption, const std::string& text) {
    // Once the game runs, the scripts show the message in the game's own style.
    if (initComplete_)
        CScriptManager::Instance().CallFunction("DisplayMessage", caption, text);
    else
        ShowMessageBox(caption, text);
}

void GameApp::FullScreenChange() {
    // Leaving full screen in widescreen would otherwise open a window wider than the desktop;
    // the narrower window is told below, with the rest of the switch.
    CheckWindowFitsWorkArea(false);
    if (initComplete_) CScriptManager::Instance().CallFunction("FullScreenChange");
    WideScreenChange();
    if (PlayerProfile* player = CurrentPlayer())
        player->options.FullScreenMode = !ost_->System_GetStateBool(OST_WINDOWED);
}

void GameApp::WideScreenChange() {
    if (initComplete_) CScriptManager::Instance().CallFunction("WideScreenChange");
    if (PlayerProfile* player = CurrentPlayer())
        player->options.WideScreenMode = ost_->System_GetStateBool(OST_WIDESCREEN);
}

PlayerProfile* GameApp::CurrentPlayer() {
    return PlayerProfilesManager::Exists() ? PlayerProfilesManager::Instance().GetCurrPlayer() : nullptr;
}

}  // namespace OstrinEngine
