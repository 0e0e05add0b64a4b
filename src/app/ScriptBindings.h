#pragma once
// The Lua bindings of the engine, registered in one fixed order from QueueScriptBindings:
// base classes before the classes derived from them, and a later registration of a global name
// replaces an earlier one. Each binding file (FooLua.cpp beside Foo.cpp, at any layer) offers
// one function that registers everything of its class into the global table (see
// util/LuaBinding.h); add it to the declarations below and at its place in ScriptBindings.cpp.
// The list sits at the top layer so that it can name the bindings of every layer; the engine
// hands it to the script host (CScriptManager::SetBindings).
#include <luabind/lua_state_fwd.hpp>

#include <vector>

namespace OstrinEngine {

class CDeferredCallQueue;

// One place of the fixed order: the engine class (or family) it registers and the binding
// functions that do it, run in this order.
struct ScriptBindingGroup {
    const char* name;
    std::vector<void (*)(lua_State*)> registrations;
};

// The 36 groups in the order they are registered.
const std::vector<ScriptBindingGroup>& ScriptBindingGroups();

// Pushes every registration, in order, on the queue; the script host runs them at its first use.
void QueueScriptBindings(CDeferredCallQueue& queue);

void RegisterTimerLua(lua_State* L);
void RegisterGameManagerLua(lua_State* L);
void RegisterScriptManagerLua(lua_State* L);
void RegisterScriptLoaderLua(lua_State* L);
void RegisterProfilerLua(lua_State* L);
void RegisterVectorLua(lua_State* L);
void RegisterRectLua(lua_State* L);
void RegisterEngineFunctionsLua(lua_State* L);
void RegisterConsoleLua(lua_State* L);
void RegisterDesktopFunctionsLua(lua_State* L);
void RegisterVideoEntityLua(lua_State* L);
void RegisterSceneAnimationLua(lua_State* L);
void RegisterAssetFunctionsLua(lua_State* L);
void RegisterAnimationResourceLua(lua_State* L);
void RegisterAudioManagerLua(lua_State* L);
void RegisterEntityLua(lua_State* L);
void RegisterRenderedEntityLua(lua_State* L);
void RegisterMouseHolderLua(lua_State* L);
void RegisterCompositionElementLua(lua_State* L);
void RegisterCompositionSequenceLua(lua_State* L);
void RegisterAnimationEffectorLua(lua_State* L);
void RegisterAutoRegAnimationEffectorLua(lua_State* L);
void RegisterPlayerProfileLua(lua_State* L);
void RegisterGameStateLua(lua_State* L);
void RegisterPlayerProfilesManagerLua(lua_State* L);
void RegisterGameObjectLua(lua_State* L);
void RegisterParticleSystemLua(lua_State* L);
// Not queued: the application registers "GetGameApp" and the class "GameApp" itself once its
// start-up has come that far, and publishes itself as APP.
void RegisterGameAppLua(lua_State* L);
void RegisterSoundEntityLua(lua_State* L);
void RegisterMusicEntityLua(lua_State* L);
void RegisterVoiceEntityLua(lua_State* L);
void RegisterParticleSystemEntityLua(lua_State* L);
void RegisterGUIControlLua(lua_State* L);
void RegisterTextEntityLua(lua_State* L);
void RegisterButtonEntityLua(lua_State* L);
void RegisterCheckBoxLua(lua_State* L);
void RegisterSliderLua(lua_State* L);
void RegisterTextFieldLua(lua_State* L);
void RegisterListboxEntityLua(lua_State* L);
void RegisterScreenEntityLua(lua_State* L);
void RegisterScreenLua(lua_State* L);
void RegisterScreenControllerLua(lua_State* L);
void RegisterGameScreenLua(lua_State* L);
void RegisterScriptedGameScreenLua(lua_State* L);
void RegisterLevelScreenLua(lua_State* L);
void RegisterPlayFieldLua(lua_State* L);

}  // namespace OstrinEngine
