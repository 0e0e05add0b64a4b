#pragma once
// The game manager: the game's screen controller, the game-wide timer and its pause flag. Its
// start publishes it as the Lua global "GM", replaces "dofile" with the pack reader and runs
// "Data/Scripts/InitGame.lua".
#include "script/ScreenController.h"
#include "util/Timer.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

// The player's options that the game manager's Lua methods read and set, with what setting them
// does to the running engine. They live above this layer (the current player, the application),
// so the application installs them at start-up.
class IGameOptions {
public:
    virtual ~IGameOptions() = default;
    virtual float GetMusicVolume() = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float GetSoundVolume() = 0;
    virtual void SetSoundVolume(float volume) = 0;
    virtual float GetVoiceVolume() = 0;
    virtual void SetVoiceVolume(float volume) = 0;
    virtual bool GetFullScreen() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool GetWideScreen() = 0;
    virtual void SetWideScreen(bool on) = 0;
    virtual bool GetShowCustomCursor() = 0;
    virtual void SetShowCustomCursor(bool on) = 0;
    // For the current presentation, or for the windowed or full-screen one.
    virtual bool IsWidescreenModeSupported() = 0;
    virtual bool IsWidescreenModeSupported(bool windowed) = 0;
};

// The game's one screen controller. Scripts hold it ("GM") through weak handles: finalizers run
// after it is gone.
class CGameManager : public CScreenController, public CWeakTarget {
public:
    static constexpr const char* kFirstScript = "Data/Scripts/InitGame.lua";

    // The one game manager, created and started on first use (the script host must be usable);
    // destroyed by Destroy (the engine's teardown) or before the Lua state closes, whichever
    // comes first. The instance is
    // reachable while its first script runs, so that script may already ask for it. Once the
    // script host closes it is never made again: Instance throws std::runtime_error then.
    static CGameManager& Instance();
    static bool Exists();
    static void Destroy();

    ~CGameManager() override;

    CGameManager(const CGameManager&) = delete;
    CGameManager& operator=(const CGameManager&) = delete;

    Timer& GetTimer() { return timer_; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

    // The frame's step of the global timer: advanced by dt unless paused.
    void UpdateTimer(float dt);

    // What the option methods act on; null (the default) answers the default options and sets
    // nothing.
    void SetOptions(IGameOptions* options) { options_ = options; }
    IGameOptions* GetOptions() const { return options_; }

    // Whether a widescreen presentation fits a desktop of that size: windowed, the widescreen
    // width with a margin of 30 pixels; full screen, a desktop wider than 4:3.
    static bool IsWidescreenModeSupported(bool windowed, float desktopWidth, float desktopHeight,
                                          float wideWidth = 1366.0f);

private:
    CGameManager() = default;
    void Start();

    Timer timer_;
    bool paused_ = false;
    IGameOptions* options_ = nullptr;
};

}  // namespace OstrinEngine
