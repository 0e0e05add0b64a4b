#pragma once
// The game manager: the game's screen controller, the game-wide timer and its pause flag. Its
// start publishes it as the Lua global "GM", replaces "dofile" with the pack reader and runs
// "Data/Scripts/InitGame.lua".
#include "util/Timer.h"

namespace OstrinEngine {

// The screen-controller base (its screen list and current screen, with the Lua class that
// "CGameManager" derives from) joins here when the screens exist:
//     class CGameManager : public CScreenController
class CGameManager {
public:
    static constexpr const char* kFirstScript = "Data/Scripts/InitGame.lua";

    // The one game manager, created and started on first use (the script host must be usable);
    // destroyed by Destroy (the engine's teardown) or before the Lua state closes, whichever
    // comes first. The instance is
    // reachable while its first script runs, so that script may already ask for it.
    static CGameManager& Instance();
    static bool Exists();
    static void Destroy();

    virtual ~CGameManager();

    CGameManager(const CGameManager&) = delete;
    CGameManager& operator=(const CGameManager&) = delete;

    Timer& GetTimer() { return timer_; }
    bool IsPaused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

    // The frame's step of the global timer: advanced by dt unless paused.
    void UpdateTimer(float dt);

private:
    CGameManager() = default;
    void Start();

    Timer timer_;
    bool paused_ = false;
};

}  // namespace OstrinEngine
