/*
 * Binds the game manager to Lua through luabind. CGameManager is registered as a class under the
 * screen controller, and its option getters and setters forward to the installed IGameOptions.
 * Free functions reach the singleton and its global timer. Each free function goes through
 * Instance, so a script's first call may create and start the manager.
 */
#include <string>

#include <luabind/luabind.hpp>

#include "script/GameManager.h"
#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// A weak handle, so a Lua value that outlives the manager does not point at a deleted object.
CWeakHandle<CGameManager> GetGameManager() { return &CGameManager::Instance(); }

// The text is copied into the callback: later changes of the Lua value do not matter.
void GTimerDoString(const std::string& text, float delay) {
    // Records the chunk's shortened first line and the script position at scheduling time, so a
    // failure in the later run names where GTimerDoString was called.
    ScriptCallee callee = ScriptCallee("game timer chunk", ScriptCallee::ChunkName(text))
                              .RegisteredAt(CScriptManager::ScriptPosition());
    // Queued on the manager's timer, which advances only in UpdateTimer while not paused, so
    // GTimerPause also holds back these chunks.
    CGameManager::Instance().GetTimer().AddAction(delay, false, 0.0f, -1.0f, [text, callee]() {
        const std::string chunk = text;  // the chunk may clear the timer that holds this callback
        // Copied like the text, because the captures die with the lambda if the chunk clears the
        // timer.
        const ScriptCallee named = callee;
        CScriptManager::Instance().DoString(chunk, named);
    });
}

void GTimerPause() { CGameManager::Instance().SetPaused(true); }
void GTimerContinue() { CGameManager::Instance().SetPaused(false); }
bool GTimerPaused() { return CGameManager::Instance().IsPaused(); }
void GTimerClear() { CGameManager::Instance().GetTimer().Clear(); }

// The option methods; without installed options the getters answer a new player's defaults.
float GetMusicVolume(CGameManager& gm) { return gm.GetOptions() ? gm.GetOptions()->GetMusicVolume() : 0.5f; }
// With no options installed, each setter does nothing, so a script's change is dropped rather than
// kept.
void SetMusicVolume(CGameManager& gm, float v) { if (gm.GetOptions()) gm.GetOptions()->SetMusicVolume(v); }
float GetSoundVolume(CGameManager& gm) { return gm.GetOptions() ? gm.GetOptions()->GetSoundVolume() : 0.5f; }
void SetSoundVolume(CGameManager& gm, float v) { if (gm.GetOptions()) gm.GetOptions()->SetSoundVolume(v); }
float GetVoiceVolume(CGameManager& gm) { return gm.GetOptions() ? gm.GetOptions()->GetVoiceVolume() : 0.5f; }
void SetVoiceVolume(CGameManager& gm, float v) { if (gm.GetOptions()) gm.GetOptions()->SetVoiceVolume(v); }
// Without options the boolean getters answer true, while the volume getters answer 0.5.
bool GetFullScreen(CGameManager& gm) { return !gm.GetOptions() || gm.GetOptions()->GetFullScreen(); }
void SetFullScreen(CGameManager& gm, bool on) { if (gm.GetOptions()) gm.GetOptions()->SetFullScreen(on); }
bool GetWideScreen(CGameManager& gm) { return !gm.GetOptions() || gm.GetOptions()->GetWideScreen(); }
void SetWideScreen(CGameManager& gm, bool on) { if (gm.GetOptions()) gm.GetOptions()->SetWideScreen(on); }
bool GetShowCustomCursor(CGameManager& gm) { return !gm.GetOptions() || gm.GetOptions()->GetShowCustomCursor(); }
void SetShowCustomCursor(CGameManager& gm, bool on) { if (gm.GetOptions()) gm.GetOptions()->SetShowCustomCursor(on); }
// Both widescreen checks answer false without options, unlike the other boolean getters.
bool IsWidescreenSupportedNow(CGameManager& gm) {
    return gm.GetOptions() && gm.GetOptions()->IsWidescreenModeSupported();
}
bool IsWidescreenSupported(CGameManager& gm, bool windowed) {
    return gm.GetOptions() && gm.GetOptions()->IsWidescreenModeSupported(windowed);
}

}  // namespace

// The two IsWidescreenModeSupported entries share one Lua name, and luabind chooses between them
// by whether the script passes a windowed flag.
void RegisterGameManagerLua(lua_State* L) {
    using namespace luabind;
    // "ScreentController" is registered before, with the screens.
    module(L)[
        class_<CGameManager, CScreenController>("CGameManager")
            .def("GetMusicVolume", &GetMusicVolume)
            .def("SetMusicVolume", &SetMusicVolume)
            .def("GetSoundVolume", &GetSoundVolume)
            .def("SetSoundVolume", &SetSoundVolume)
            .def("GetVoiceVolume", &GetVoiceVolume)
            .def("SetVoiceVolume", &SetVoiceVolume)
            .def("GetFullScreen", &GetFullScreen)
            .def("SetFullScreen", &SetFullScreen)
            .def("GetWideScreen", &GetWideScreen)
            .def("SetWideScreen", &SetWideScreen)
            .def("GetShowCustomCursor", &GetShowCustomCursor)
            .def("SetShowCustomCursor", &SetShowCustomCursor)
            .def("IsWidescreenModeSupported", &IsWidescreenSupportedNow)
            .def("IsWidescreenModeSupported", &IsWidescreenSupported),
        def("GetGameManager", &GetGameManager),
        def("GTimerDoString", &GTimerDoString),
        def("GTimerPause", &GTimerPause),
        def("GTimerContinue", &GTimerContinue),
        def("GTimerPaused", &GTimerPaused),
        def("GTimerClear", &GTimerClear)
    ];
}

}  // namespace OstrinEngine
