#include <string>

#include <luabind/luabind.hpp>

#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CGameManager* GetGameManager() { return &CGameManager::Instance(); }

// The text is copied into the callback: later changes of the Lua value do not matter.
void GTimerDoString(const std::string& text, float delay) {
    CGameManager::Instance().GetTimer().AddAction(delay, false, 0.0f, -1.0f,
                                                  [text]() { CScriptManager::Instance().DoString(text); });
}

void GTimerPause() { CGameManager::Instance().SetPaused(true); }
void GTimerContinue() { CGameManager::Instance().SetPaused(false); }
bool GTimerPaused() { return CGameManager::Instance().IsPaused(); }
void GTimerClear() { CGameManager::Instance().GetTimer().Clear(); }

}  // namespace

void RegisterGameManagerLua(lua_State* L) {
    using namespace luabind;
    // The player-option accessors ("GetMusicVolume" ... "SetShowCustomCursor",
    // "IsWidescreenModeSupported") join this class with the player profiles, the audio manager
    // and the application; the screen controller's class becomes its base.
    module(L)[
        class_<CGameManager>("CGameManager"),
        def("GetGameManager", &GetGameManager),
        def("GTimerDoString", &GTimerDoString),
        def("GTimerPause", &GTimerPause),
        def("GTimerContinue", &GTimerContinue),
        def("GTimerPaused", &GTimerPaused),
        def("GTimerClear", &GTimerClear)
    ];
}

}  // namespace OstrinEngine
