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
    // "spr", "Animation" and "CAnimation" with their picture functions. Ownership across the
    // boundary: a script owns what "CreateAnimation" made until "DeleteAnimation" (the memory
    // stays with its Lua value, as for "CreateAnimationByTextureName" and "CloneAnimation"); a
    // game object owns its own; a composition element shares one; resources stay the resource
    // manager's. See scene/SceneAnimationLua.cpp.
    queue.Push(&Run<&RegisterSceneAnimationLua>);
    // Entities: the entity manager owns every entity, whoever made it; scripts hold them only
    // through handles that read nil once the entity is gone. See scene/EntityLua.cpp.
    queue.Push(&Run<&RegisterEntityLua>);
    queue.Push(&Run<&RegisterRenderedEntityLua>);
    queue.Push(&Run<&RegisterMouseHolderLua>);
    // The other scene classes (composition, effectors), the GUI controls and the screens go
    // here, in that order; then the console.
    queue.Push(&Run<&RegisterGUIControlLua>);
    queue.Push(&Run<&RegisterScreenLua>);
    queue.Push(&Run<&RegisterConsoleLua>);
    // Then the screen controller, the player profile, the game screens, the game state, the
    // play field, the game object, the particle systems and the sound, music and voice entities.
    queue.Push(&Run<&RegisterScreenControllerLua>);
    queue.Push(&Run<&RegisterPlayerProfileLua>);
    queue.Push(&Run<&RegisterGameScreenLua>);
    queue.Push(&Run<&RegisterGameStateLua>);
    queue.Push(&Run<&RegisterParticleSystemLua>);
    //
    // The engine-level classes and functions: the game manager's class, the script host's and
    // the script loader's functions (with "vector_string"); "Vector", "Rect", "Engine", the
    // tool records and the other free functions join this group.
    queue.Push(&Run<&RegisterGameManagerLua>);
    queue.Push(&Run<&RegisterScriptManagerLua>);
    queue.Push(&Run<&RegisterScriptLoaderLua>);
    queue.Push(&Run<&RegisterVectorLua>);
    queue.Push(&Run<&RegisterRectLua>);
    queue.Push(&Run<&RegisterAssetFunctionsLua>);
    queue.Push(&Run<&RegisterAnimationResourceLua>);
    queue.Push(&Run<&RegisterAudioManagerLua>);
    // Then the player profiles manager, the desktop functions and the video entity.
    queue.Push(&Run<&RegisterPlayerProfilesManagerLua>);
    queue.Push(&Run<&RegisterProfilerLua>);
    queue.Push(&Run<&RegisterDesktopFunctionsLua>);
}

}  // namespace OstrinEngine
