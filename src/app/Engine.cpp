// Decision: process-wide objects die in one explicit order, owned by CEngineProcess: the
// application object first (its screens hold references into the Lua state), then the game manager,
// the script host, the deferred-call queue and the log, and the platform last (SDL_Quit).
#include "app/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ScriptBindings.h"
#include "core/OST.h"
#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"
#include "core/res/CResourceManager.h"
#include "media/AudioManager.h"
#include "platform/Platform.h"
#include "platform/QuitSignals.h"
#include "script/DeferredCallQueue.h"
#include "script/GameManager.h"
#include "scene/EntityManager.h"
#include "scene/ParticleSystemEntity.h"
#include "script/ScriptManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {
CEngine* g_engine = nullptr;
}

CEngineProcess::CEngineProcess() {
    platform::Get();
    CLog::Instance().HoldUntilSaveFolder();
    // A quit request ends a script that runs at that moment, so the close path gets its turn.
    platform::SetQuitInterrupt(&CScriptManager::InterruptForQuit);
}

CEngineProcess::~CEngineProcess() {
    platform::SetQuitInterrupt(nullptr);
    CGameManager::Destroy();
    CScriptManager::Shutdown();
    CDeferredCallQueue::Destroy();
    CLog::Destroy();
    if (platform::DisplayLost()) {
        // The render thread and the window system's libraries may hold the dead connection's
        // locks: nothing more may reach them, static destructors included.
        std::fflush(nullptr);
        std::_Exit(exitStatus_);
    }
    platform::Shutdown();
}

int CEngineProcess::End(bool started, const std::string& exitSaveFailure) {
    exitStatus_ = started && exitSaveFailure.empty() ? 0 : 1;
    if (exitSaveFailure.empty()) return exitStatus_;
    const std::string text = exitSaveFailure + "\nWhat was done since the last save is lost.";
    // The log may be on the disk that failed. A desktop that is ending the session shows no box.
    if (platform::QuitAskedFromOutside())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        platform::Os().MessageBox("Error", text, platform::MessageBoxKind::Error);
    return exitStatus_;
}

CEngine* CEngine::Current() { return g_engine; }

CEngine::CEngine() {
    g_engine = this;
    CScriptManager::SetBindings(&QueueScriptBindings);
    CParticleSystemEntity::SetAnimationSource([](const std::string& name) -> const ostAnimation* {
        ostResourceManager* resources = g_engine ? g_engine->resourceManager_.get() : nullptr;
        return resources ? resources->GetAnimation(name) : nullptr;
    });
}

CEngine::~CEngine() {
    // Handles taken before read null from here on, while scripts run in the teardown below.
    CutLink();
    entityManager_.reset();
    // Entities made by a start-up that failed before the manager existed.
    CEntityManager::DeleteHeldEntities();
    CLog::Instance().Info("EntityManager is destroyed.");
    audioManager_.reset();
    CLog::Instance().Info("AudioManager is destroyed.");
    if (resourceManager_) {
        resourceManager_->Purge();
        resourceManager_.reset();
        CLog::Instance().Info("ResourceManager is destroyed.");
    }
    // The texture and font cache serves the whole process; what it holds belongs to this game,
    // and a cached font keeps the core (with this game's folder) alive.
    CResourceManager::Instance().Purge();
    ost_->System_Shutdown();
    CLog::Instance().Info("Graphic engine is shutdown.");
    g_engine = nullptr;
}

bool CEngine::Update(float) { return false; }
bool CEngine::Render() { return false; }
bool CEngine::OnGfxRestore() { return true; }
bool CEngine::OnFocusLost() { return false; }
bool CEngine::OnFocusGain() { return false; }
bool CEngine::OnExit() { return true; }
bool CEngine::OnSessionLock() { return true; }
bool CEngine::OnSessionUnlock() { return true; }

bool CEngine::FrameFunc() {
    CEngine* engine = g_engine;
    if (!engine) return true;
    OST* ost = engine->ost_.Get();
    const float dt = ost->Timer_GetDelta() * kTimeScale;
    ost->Input_GetMousePos(&engine->mouseX_, &engine->mouseY_);
    if (engine->entityManager_) engine->entityManager_->Update(dt);
    if (engine->audioManager_) engine->audioManager_->Update(dt);
    engine->Update(dt);
    return engine->quit_;
}

bool CEngine::RenderFunc() {
    CEngine* engine = g_engine;
    if (!engine) return false;
    OST* ost = engine->ost_.Get();
    if (!ost->Gfx_BeginScene()) return false;
    ost->Gfx_Clear(0xFF000000);
    if (engine->entityManager_) engine->entityManager_->Render();
    engine->Render();
    if (engine->drawCursorSprite_ && engine->resourceManager_ && ost->System_GetStateBool(OST_HIDEMOUSE) &&
        ost->Input_IsMouseOver()) {
        if (ostSprite* cursor = engine->resourceManager_->GetSprite(engine->cursorSpriteName_))
            cursor->Render(engine->mouseX_, engine->mouseY_);
    }
    ost->Gfx_EndScene();
    return false;
}

}  // namespace OstrinEngine
