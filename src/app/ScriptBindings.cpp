#include "app/ScriptBindings.h"

#include "app/Engine.h"
#include "core/res/ResourceManager.h"
#include "gui/ButtonEntity.h"
#include "gui/ListboxEntity.h"
#include "media/VideoEntity.h"
#include "script/DeferredCallQueue.h"
#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Resources named by scripts (a video's mask texture, a button's sprites, a list box's font) are
// those of the engine's resource scripts, looked up when the script asks.
ostResourceManager* Resources() {
    CEngine* engine = CEngine::Current();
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

// A base class is always registered before the classes derived from it, and a later
// registration of a global name replaces the earlier one: the engine-level "Timer" function
// replaces the class's global, which stays the type of timer objects. Ownership across the
// boundary: the entity manager owns every entity, whoever made it (scripts hold handles that
// read nil once the entity is gone, see scene/EntityLua.cpp); a script owns what
// "CreateAnimation" made until "DeleteAnimation" (see scene/SceneAnimationLua.cpp). "GetGameApp"
// and the class "GameApp" are not queued: the application registers them in its own start-up
// (GameApp::Init), once it can be published as APP.
const std::vector<ScriptBindingGroup>& ScriptBindingGroups() {
    static const std::vector<ScriptBindingGroup> groups = {
        {"Timer", {&RegisterTimerLua}},
        {"CAnimation", {&RegisterSceneAnimationLua}},
        {"CEntity", {&RegisterEntityLua}},
        {"CRenderedEntity", {&RegisterRenderedEntityLua}},
        {"CCompositionElement", {&RegisterCompositionElementLua}},
        {"CCompositionSequence", {&RegisterCompositionSequenceLua}},
        {"CMouseHolder", {&RegisterMouseHolderLua}},
        {"CAnimationEffector", {&RegisterAnimationEffectorLua}},
        {"CAutoRegisterAnimationEffector", {&RegisterAutoRegAnimationEffectorLua}},
        {"CGUIControl", {&RegisterGUIControlLua}},
        {"CSlider", {&RegisterSliderLua}},
        {"CCheckBox", {&RegisterCheckBoxLua}},
        {"CTextField", {&RegisterTextFieldLua}},
        {"CTextEntity", {&RegisterTextEntityLua}},
        {"CButtonEntity", {&RegisterButtonEntity}},
        {"CListboxEntity", {&RegisterListboxEntity}},
        {"CScreenEntity", {&RegisterScreenEntityLua}},
        {"CScreenEx", {&RegisterScreenLua}},
        {"CConsole", {&RegisterConsoleLua}},
        {"CScreenController", {&RegisterScreenControllerLua}},
        {"PlayerProfile", {&RegisterPlayerProfileLua}},
        {"CGameScreen", {&RegisterGameScreenLua}},
        {"CScriptedGameScreen", {&RegisterScriptedGameScreenLua}},
        {"CLevelScreen", {&RegisterLevelScreenLua}},
        {"CGameState", {&RegisterGameStateLua}},
        {"CPlayField", {&RegisterPlayFieldLua}},
        {"CGameObject", {&RegisterGameObjectLua}},
        {"particle systems", {&RegisterParticleSystemLua, &RegisterParticleSystemEntityLua}},
        {"CSoundEntity", {&RegisterSoundEntityLua}},
        {"CMusicEntity", {&RegisterMusicEntityLua}},
        {"CVoiceEntity", {&RegisterVoiceEntityLua}},
        // The game manager's class, "Vector" and "Rect", the tool records, the containers with
        // "Engine", and the free functions (the script host's, the loader's, the audio's).
        {"engine-level functions",
         {&RegisterGameManagerLua, &RegisterVectorLua, &RegisterRectLua, &RegisterAssetFunctionsLua,
          &RegisterScriptLoaderLua, &RegisterEngineFunctionsLua, &RegisterScriptManagerLua,
          &RegisterAnimationResourceLua, &RegisterAudioManagerLua}},
        {"PlayerProfilesManager", {&RegisterPlayerProfilesManagerLua}},
        {"desktop functions", {&RegisterDesktopFunctionsLua}},
        {"CVideoEntity", {&RegisterVideoEntity}},
        {"Profiler", {&RegisterProfilerLua}},
    };
    return groups;
}

void QueueScriptBindings(CDeferredCallQueue& queue) {
    for (const ScriptBindingGroup& group : ScriptBindingGroups())
        for (void (*registration)(lua_State*) : group.registrations)
            queue.Push([registration] { registration(CScriptManager::Instance().GetState()); });
    queue.Push([] { LuaGuardHandleOperators(CScriptManager::Instance().GetState()); });
}

}  // namespace OstrinEngine
