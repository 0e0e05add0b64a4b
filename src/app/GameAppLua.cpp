/*
 * Binds the application class to Lua as "GameApp", with free wrappers that pass each script call
 * on to the GameApp object. GetGameApp gives scripts a weak handle to the current engine, cast to
 * GameApp. GameApp::Init calls RegisterGameAppLua only after CApplication::Init has succeeded, so
 * the class and "APP" appear in Lua only for a started application.
 */
#include <luabind/luabind.hpp>

#include "app/GameApp.h"
#include "core/OST.h"
#include "platform/Platform.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Nil when no application runs.
CWeakHandle<GameApp> GetGameApp() { return dynamic_cast<GameApp*>(CEngine::Current()); }

// Both are bound under the one Lua name SetCustomCursor, and luabind chooses between them by
// argument count: a third argument delays the change.
void SetCustomCursor(GameApp& app, const std::string& name) { app.SetCustomCursor(name); }
void SetCustomCursorAfter(GameApp& app, const std::string& name, float delay) { app.SetCustomCursor(name, delay); }
void SetCursorMode(GameApp& app, int mode) { app.SetCursorMode(mode); }
int GetCursorMode(GameApp& app) { return app.GetCursorMode(); }
float GetCurrentTime(GameApp& app) { return app.GetOST()->Timer_GetTime(); }
// Exit goes through OnExit, which runs PerformExit; a nested call made while PerformExit runs
// returns at once.
void Exit(GameApp& app) { app.OnExit(); }
void PerformExit(GameApp& app) { app.PerformExit(); }
// Clears OST_DONTSUSPEND, so the core may suspend the loop while the window is inactive.
void SuspendExecution(GameApp& app) { app.GetOST()->System_SetStateBool(OST_DONTSUSPEND, false); }
bool IsFullScreen(GameApp& app) { return !app.GetOST()->System_GetStateBool(OST_WINDOWED); }
bool IsWideScreen(GameApp& app) { return app.GetOST()->System_GetStateBool(OST_WIDESCREEN); }
void OpenUrlFromFile(GameApp& app, const std::string& file) { app.OpenUrlFromFile(file); }
void RunFile(GameApp& app, const std::string& file) { app.RunFile(file); }
// Shares the Lua name RunFile with the wrapper above; the extra folder argument selects this one.
void RunFileIn(GameApp& app, const std::string& file, const std::string& folder) { app.RunFile(file, folder); }
void Minimize(GameApp&) { platform::Window().Minimize(); }
void SetTrackMouseNotOverWindow(GameApp& app, bool track) { app.SetTrackMouseNotOverWindow(track); }

}  // namespace

void RegisterGameAppLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        def("GetGameApp", &GetGameApp),
        class_<GameApp>("GameApp")
            .def("SetCustomCursor", &SetCustomCursor)
            .def("SetCustomCursor", &SetCustomCursorAfter)
            .def("SetCursorMode", &SetCursorMode)
            .def("GetCursorMode", &GetCursorMode)
            .def("GetCurrentTime", &GetCurrentTime)
            .def("Exit", &Exit)
            .def("PerformExit", &PerformExit)
            .def("SuspendExecution", &SuspendExecution)
            .def("IsFullScreen", &IsFullScreen)
            .def("IsWideScreen", &IsWideScreen)
            .def("OpenUrlFromFile", &OpenUrlFromFile)
            .def("RunFile", &RunFile)
            .def("RunFile", &RunFileIn)
            .def("Minimize", &Minimize)
            .def("SetTrackMouseNotOverWindow", &SetTrackMouseNotOverWindow)
    ];
}

}  // namespace OstrinEngine
