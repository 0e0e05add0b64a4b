#include "app/ScriptBindings.h"

#include "app/Engine.h"
#include "core/res/ResourceManager.h"
#include "gui/ButtonEntity.h"
#include "gui/ListboxEntity.h"
#include "media/VideoEntity.h"
#include "script/DeferredCallQueue.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {
namespace {

template <void (*Register)(lua_State*)>
void Run() {
    Register(CScriptManager::Instance().GetState());
}

// Resources named by scripts (a video's mask texture, a button's sprites, a list box's font) are
// those of the engine's resource scripts, looked up when the script asks.
ostResourceManager* Resources() {
    CEngine* engine = CEngine::Instance();
    return engine ? engine->GetResourceManager() : nullptr;
}

ostTexture FindVideoMaskTexture(const std::string& name) {
    ostResourceManager* resources = Resources();
    return resources ? resources->GetTexture(name, 0) : ostTexture();
}

ostSprite* FindButtonSprite(const std::string& name) {
    ostResourceManager* resources = Resources();
    return resources ? resources->GetSprite(name) : nullptr;
}

void RegisterButtonEntity(lua_State* L) {
    CButtonEntity::SetSpriteFinder(&FindButtonSprite);
    RegisterButtonEntityLua(L);
}

// A list box's line height comes from the font resource of its font's name.
ostFont* FindListboxFontResource(const std::string& name) {
    ostResourceManager* resources = Resources();
    return resources ? resources->GetFont(name) : nullptr;
}

void RegisterListboxEntity(lua_State* L) {
    CListboxEntity::SetFontResourceFinder(&FindListboxFontResource);
    RegisterListboxEntityLua(L);
}

void RegisterVideoEntity(lua_State* L) {
    CVideoEntity::SetTextureFinder(&FindVideoMaskTexture);
    RegisterVideoEntityLua(L);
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
    // Compositions, then effectors: the entity manager owns both, as every entity; scripts hold
    // handles (a script-constructed effector included). See scene/EffectorLua.cpp.
    queue.Push(&Run<&RegisterCompositionLua>);
    queue.Push(&Run<&RegisterEffectorLua>);
    // The other scene classes, the GUI controls and the screens go
    // here, in that order; then the console.
    queue.Push(&Run<&RegisterGUIControlLua>);
    queue.Push(&Run<&RegisterTextEntityLua>);
    queue.Push(&Run<&RegisterButtonEntity>);
    queue.Push(&Run<&RegisterCheckBoxLua>);
    queue.Push(&Run<&RegisterSliderLua>);
    queue.Push(&Run<&RegisterTextFieldLua>);
    queue.Push(&Run<&RegisterListboxEntity>);
    queue.Push(&Run<&RegisterScreenLua>);
    queue.Push(&Run<&RegisterConsoleLua>);
    // Then the screen controller, the player profile, the game screens (the scripted screens
    // and the level screens after their base), the game state, the play field, the game
    // object, the particle systems and the sound, music and voice entities. A level screen, its
    // overlays and its play field are the entity manager's like every entity, whether a script
    // or "load_level" built them; scripts hold handles.
    queue.Push(&Run<&RegisterScreenControllerLua>);
    queue.Push(&Run<&RegisterPlayerProfileLua>);
    queue.Push(&Run<&RegisterGameScreenLua>);
    queue.Push(&Run<&RegisterScriptedGameScreenLua>);
    queue.Push(&Run<&RegisterLevelScreenLua>);
    queue.Push(&Run<&RegisterGameStateLua>);
    queue.Push(&Run<&RegisterPlayFieldLua>);
    queue.Push(&Run<&RegisterGameObjectLua>);
    queue.Push(&Run<&RegisterParticleSystemLua>);
    queue.Push(&Run<&RegisterParticleSystemEntityLua>);
    queue.Push(&Run<&RegisterSoundEntityLua>);
    queue.Push(&Run<&RegisterMusicEntityLua>);
    queue.Push(&Run<&RegisterVoiceEntityLua>);
    //
    // The engine-level classes and functions: the game manager's class, the script host's and
    // the script loader's functions (with "vector_string"); "Vector", "Rect"; "Engine" with the
    // other free functions (its "Timer" replaces the class's global); the tool records.
    queue.Push(&Run<&RegisterGameManagerLua>);
    queue.Push(&Run<&RegisterScriptManagerLua>);
    queue.Push(&Run<&RegisterScriptLoaderLua>);
    queue.Push(&Run<&RegisterVectorLua>);
    queue.Push(&Run<&RegisterRectLua>);
    queue.Push(&Run<&RegisterEngineFunctionsLua>);
    queue.Push(&Run<&RegisterAssetFunctionsLua>);
    queue.Push(&Run<&RegisterAnimationResourceLua>);
    queue.Push(&Run<&RegisterAudioManagerLua>);
    // Then the player profiles manager, the desktop functions and the video entity.
    queue.Push(&Run<&RegisterPlayerProfilesManagerLua>);
    queue.Push(&Run<&RegisterProfilerLua>);
    queue.Push(&Run<&RegisterDesktopFunctionsLua>);
    // "GetGameApp" and the class "GameApp" are not queued: the application registers them in
    // its own start-up (GameApp::Init), once it can be published as APP.
    queue.Push(&Run<&RegisterVideoEntity>);
}

}  // namespace OstrinEngine
