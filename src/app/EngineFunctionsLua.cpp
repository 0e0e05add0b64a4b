// The scripts' engine-level functions: build flags, delayed chunks on a screen's timer, the
// log, the engine object "Engine", input, random numbers, the device size, input focus and the
// string table. The script host's, the game manager's and the audio manager's own functions are
// bound beside those classes.
#include <stdexcept>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "app/BuildFlags.h"
#include "app/Engine.h"
#include "app/EngineFunctions.h"
#include "core/OST.h"
#include "core/gfx/Vector.h"
#include "core/res/StringManager.h"
#include "scene/Entity.h"
#include "scene/EntityManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptMethodCallback.h"
#include "util/LuaBinding.h"
#include "util/Log.h"
#include "util/TextSplit.h"
#include "util/Timer.h"

namespace OstrinEngine {
namespace {

bool IsDebugMode() { return BuildFlags::kDebugMode; }
bool IsMacOSX() { return BuildFlags::kMacOSX; }
bool IsSurveyBuild() { return BuildFlags::kSurveyBuild; }
bool IsBuildForCustomerMode() { return BuildFlags::kBuildForCustomerMode; }
bool IsReleaseCandidateBuild() { return BuildFlags::kReleaseCandidateBuild; }

// Without a timer the current screen's; with no screen either the call is a Lua error in the
// calling script, which names the function, instead of an action that would never run.
Timer& TimerOrCurrentScreen(Timer* timer, const char* function) {
    if (timer) return *timer;
    if (Timer* screenTimer = GetCurrentScreenTimer()) return *screenTimer;
    throw std::runtime_error(std::string(function) + ": no timer given and no current screen");
}

// Text and name are copied into the callback: later changes of the Lua values do not matter.
void TimerDoString(const std::string& text, float delay, Timer* timer) {
    const ScriptCallee callee =
        ScriptCallee("timer chunk", ScriptCallee::ChunkName(text)).RegisteredAt(CScriptManager::ScriptPosition());
    TimerOrCurrentScreen(timer, "TimerDoString").AddAction(delay, false, 0.0f, -1.0f, [text, callee]() {
        const std::string chunk = text;  // the chunk may clear the timer that holds this callback
        const ScriptCallee named = callee;
        CScriptManager::Instance().DoString(chunk, named);
    });
}

void TimerCallFunction(const std::string& function, float delay, Timer* timer) {
    const ScriptCallee callee = ScriptCallee("timer callback", function).RegisteredAt(CScriptManager::ScriptPosition());
    TimerOrCurrentScreen(timer, "Timer").AddAction(delay, false, 0.0f, -1.0f, MakeScriptFunctionCallback(callee));
}

void LogText(const std::string& text) { CLog::Instance().Info("Lua: " + text); }
void LogInt(int value) { CLog::Instance().Info("Lua: " + std::to_string(value)); }
void LogFloat(float value) { CLog::Instance().Info("Lua: " + FormatLogFloat(value)); }

OST* Core() {
    CEngine* engine = CEngine::Current();
    return engine ? engine->GetOST() : nullptr;
}

CWeakHandle<CEngine> GetEngine() { return CEngine::Current(); }

// The methods act on the living engine, never through the script's object: the Lua state
// outlives the application object, so a kept object may name an engine that is gone.
void EngineSetCursor(const CEngine&, const std::string& name) {
    if (CEngine* engine = CEngine::Current()) engine->SetCursorSpriteName(name);
}
std::string EngineGetCursor(const CEngine&) {
    const CEngine* engine = CEngine::Current();
    return engine ? engine->GetCursorSpriteName() : std::string();
}

ostVector GetMousePos() {
    ostVector position;
    if (OST* core = Core()) core->Input_GetMousePos(&position.x, &position.y);
    return position;
}

bool InputGetKeyState(int key) {
    OST* core = Core();
    return core && core->Input_GetKeyState(key);
}

float GetRandomFloat(float min, float max) {
    OST* core = Core();
    return core ? core->Random_Float(min, max) : min;
}

float GetDeviceWidth() { return GetDeviceSize().width; }
float GetDeviceHeight() { return GetDeviceSize().height; }

// A dead or missing entity arrives as null; without an entity manager there is no focus.
void SetFocusTo(CEntity* entity) {
    if (CEntityManager* manager = CEntityManager::Current()) manager->SetFocusTo(entity);
}
void ReleaseFocus(CEntity* entity) {
    if (CEntityManager* manager = CEntityManager::Current()) manager->ReleaseFocus(entity);
}

std::string GetString(const std::string& key) { return CStringManager::Instance().GetString(key); }
bool HasString(const std::string& key) { return CStringManager::Instance().HasString(key); }

}  // namespace

void RegisterEngineFunctionsLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<CEngine>("Engine")
            .def("SetCursor", &EngineSetCursor)
            .def("GetCursor", &EngineGetCursor),
        def("IsDebugMode", &IsDebugMode),
        def("IsMacOSX", &IsMacOSX),
        def("IsSurveyBuild", &IsSurveyBuild),
        def("IsBuildForCustomerMode", &IsBuildForCustomerMode),
        def("IsReleaseCandidateBuild", &IsReleaseCandidateBuild),
        def("TimerDoString", &TimerDoString),
        def("Timer", &TimerCallFunction),
        def("Log", &LogText),
        def("LogInt", &LogInt),
        def("LogFloat", &LogFloat),
        def("GetEngine", &GetEngine),
        def("GetMousePos", &GetMousePos),
        def("Input_GetKeyState", &InputGetKeyState),
        def("GetRandomFloat", &GetRandomFloat),
        def("GetDeviceWidth", &GetDeviceWidth),
        def("GetDeviceHeight", &GetDeviceHeight),
        def("SetFocusTo", &SetFocusTo),
        def("ReleaseFocus", &ReleaseFocus),
        def("GetString", &GetString),
        def("HasString", &HasString),
        def("ExplodeString", &ExplodeString)
    ];
}

}  // namespace OstrinEngine
