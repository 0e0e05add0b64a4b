#include "app/ScriptBindings.h"

#include "script/DeferredCallQueue.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {
namespace {

template <void (*Register)(lua_State*)>
void Run() {
    Register(CScriptManager::Instance().GetState());
}

}  // namespace

void QueueScriptBindings(CDeferredCallQueue& queue) {
    // "Timer" first of all: the engine-level function of that name replaces the class's global
    // later, leaving the class as the type of timer objects.
    queue.Push(&Run<&RegisterTimerLua>);
    // The scene classes (animation, entity, rendered entity, composition, mouse holder,
    // effectors), the GUI controls and the screens go here, in that order; then the console.
    queue.Push(&Run<&RegisterConsoleLua>);
    // Then the screen controller, the player profile, the game screens, the game state, the
    // play field, the game object, the particle systems and the sound, music and voice entities.
    //
    // The engine-level classes and functions: the game manager's class, the script host's and
    // the script loader's functions (with "vector_string"); "Vector", "Rect", "Engine", the
    // tool records and the other free functions join this group.
    queue.Push(&Run<&RegisterGameManagerLua>);
    queue.Push(&Run<&RegisterScriptManagerLua>);
    queue.Push(&Run<&RegisterScriptLoaderLua>);
    queue.Push(&Run<&RegisterVectorLua>);
    queue.Push(&Run<&RegisterRectLua>);
    // Then the player profiles manager, the desktop functions and the video entity.
    queue.Push(&Run<&RegisterProfilerLua>);
    queue.Push(&Run<&RegisterDesktopFunctionsLua>);
    // "GetGameApp" and the class "GameApp" are not queued: the application registers them in
    // its own start-up (GameApp::Init), once it can be published as APP.
}

}  // namespace OstrinEngine
