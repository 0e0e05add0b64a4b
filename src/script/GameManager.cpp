/*
 * Makes the game manager on the script host's first request and registers its teardown as a close
 * handler. It then starts it: Start publishes it to Lua as GM and runs the first script.
 */
#include "script/GameManager.h"

#include <stdexcept>
#include <string>

#include "script/ScriptLoader.h"
#include "script/ScriptCalls.h"

namespace OstrinEngine {
namespace {
CGameManager* g_gameManager = nullptr;
}  // namespace

CGameManager& CGameManager::Instance() {
    if (!g_gameManager) {
        if (CScriptManager::IsClosing()) throw std::runtime_error("the game manager is gone: the scripts are closing");
        CScriptManager& host = CScriptManager::Instance();
        // Set before Start runs the first script, so a call to Instance from that script finds
        // this object instead of making a second one.
        g_gameManager = new CGameManager();
        // The timer's callbacks may hold Lua references: they go before the state closes.
        host.AddCloseHandler(&CGameManager::Destroy);
        g_gameManager->Start();
    }
    return *g_gameManager;
}

bool CGameManager::Exists() { return g_gameManager != nullptr; }

void CGameManager::Destroy() {
    // Clearing the global before the delete keeps a Destroy reached from the destructor from
    // deleting the same object twice.
    CGameManager* gameManager = g_gameManager;
    g_gameManager = nullptr;
    delete gameManager;
}

void CGameManager::Start() {
    CScriptManager& host = CScriptManager::Instance();
    host.SetGlobal("GM", CWeakHandle<CGameManager>(this));
    // Named by its own text, as every chunk run by DoString.
    host.DoString(GetDofileReplacementChunk() + "dofile('" + std::string(kFirstScript) + "')\n");
}

CGameManager::~CGameManager() = default;

void CGameManager::UpdateTimer(float dt) {
    if (!paused_) timer_.Update(dt);
}

bool CGameManager::IsWidescreenModeSupported(bool windowed, float desktopWidth, float desktopHeight, float wideWidth) {
    // Windowed, a 1400-wide desktop fails the default 1366 width, which needs 1396; full screen,
    // 1920x1080 gives 1.78 and passes.
    if (windowed) return desktopWidth >= wideWidth + 30.0f;
    return desktopHeight > 0.0f && desktopWidth / desktopHeight > 1.34f;
}

}  // namespace OstrinEngine
