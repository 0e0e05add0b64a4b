#pragma once
// The base of the application object: owns the core and the managers and supplies the core's
// frame and render callbacks.
#include <memory>
#include <string>

#include "core/CoreReference.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

class ostResourceManager;
class CEntityManager;
class CAudioManager;

// The process-wide objects, in the one order the engine owns. Built: the platform services,
// then the log, which holds its lines until the save folder is chosen, and the quit interrupt of
// the script host (SIGTERM and SIGINT end a script that runs); the script host, the game
// manager and the string table come into being where start-up first needs them. Destroyed, after
// the application object: the game manager, the script host (its Lua state), the bindings'
// queue, the log, and the platform last of all. The program holds one for its whole run.
class CEngineProcess {
public:
    CEngineProcess();
    ~CEngineProcess();
    CEngineProcess(const CEngineProcess&) = delete;
    CEngineProcess& operator=(const CEngineProcess&) = delete;

    // The program's status, 1 after a failed start or a failed exit save, kept for the end that
    // skips the platform's after a lost display. The failure (`exitSaveFailure`, why the
    // progress was not saved) is told in a box when the player ended the game, on standard error
    // when the desktop or a lost display did.
    int End(bool started, const std::string& exitSaveFailure);

private:
    int exitStatus_ = 0;
};

class CEngine : public CWeakTarget {
public:
    CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // The process-wide engine pointer: the application object while it lives, null before and
    // after, so nothing that outlives the application (at-exit singletons) can reach a dead one.
    static CEngine* Current();

    virtual bool Update(float dt);
    virtual bool Render();
    virtual bool OnGfxRestore();
    virtual bool OnFocusLost();
    virtual bool OnFocusGain();
    virtual bool OnExit();
    virtual bool OnSessionLock();
    virtual bool OnSessionUnlock();

    // The core's frame and render callbacks.
    static bool FrameFunc();
    static bool RenderFunc();

    std::string GetSaveFolder() const { return saveFolder_; }
    OST* GetOST() const { return ost_.Get(); }
    bool IsQuitting() const { return quit_; }
    void SetMousePos(float x, float y) {
        mouseX_ = x;
        mouseY_ = y;
    }
    // The resource sprite drawn as the engine's own cursor.
    const std::string& GetCursorSpriteName() const { return cursorSpriteName_; }
    void SetCursorSpriteName(const std::string& name) { cursorSpriteName_ = name; }
    // The desktop's size as measured at start-up.
    float GetDisplayWidth() const { return displayWidth_; }
    float GetDisplayHeight() const { return displayHeight_; }
    ostResourceManager* GetResourceManager() const { return resourceManager_.get(); }
    CEntityManager* GetEntityManager() const { return entityManager_.get(); }
    CAudioManager* GetAudioManager() const { return audioManager_.get(); }

protected:
    // Not virtual-destructible on purpose: CApplication adds the virtual destructor.
    ~CEngine();

    int iconId_ = 0;
    std::string logFileName_;
    std::string resourcePackName_;
    std::string cursorSpriteName_ = "Cursor";
    std::u16string windowTitle_ = u"Harwick Application";
    std::u16string versionText_;
    std::string saveFolder_;
    bool quit_ = false;
    bool drawCursorSprite_ = true;
    CoreReference ost_;
    float frameRate_ = 400.0f;
    float wideLogicalWidth_ = -1.0f, wideLogicalHeight_ = -1.0f;
    float logicalWidth_ = 1024.0f, logicalHeight_ = 768.0f;
    float displayWidth_ = 1024.0f, displayHeight_ = 768.0f;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
    // Every frame step is multiplied by it; no game changes it.
    static constexpr float kTimeScale = 1.0f;
    // Made by start-up; the destructor ends them in its own order.
    std::unique_ptr<ostResourceManager> resourceManager_;
    std::unique_ptr<CEntityManager> entityManager_;
    std::unique_ptr<CAudioManager> audioManager_;
};

}  // namespace OstrinEngine
