#pragma once
// The one Lua state of the process and the only door to it: runs chunks and script files, calls
// global Lua functions by name, publishes engine objects as Lua globals and reports script
// errors (console line, log entries). No operation lets a script error reach its caller.
// luabind itself stays out of this header: the call templates below are defined in
// script/ScriptCalls.h, which a file that uses them includes.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <luabind/lua_include.hpp>
#include <luabind/object_fwd.hpp>

#include "script/ScriptCallee.h"

namespace OstrinEngine {

class CDeferredCallQueue;

class BlockPool;

class CScriptManager {
public:
    using ConsolePrinter = std::function<void(const std::string&)>;

    // The host, created on first use (the Lua state opened with the standard libraries and
    // luabind, every binding queued); closed by Shutdown, which the engine's teardown calls.
    static CScriptManager& Instance();
    static bool Exists();
    // Runs the close handlers, closes the Lua state and drops the queued bindings; the next
    // Instance opens a fresh state. Exit does the same.
    static void Shutdown();
    // From the first close handler until the state has closed. Instance answers the closing
    // host then (finalizers run while the state closes), and the process-wide objects that the
    // close handlers destroyed refuse to be made again.
    static bool IsClosing();
    // The engine's ordered list of Lua bindings, queued on every new host; without one a host
    // opens with the standard libraries and luabind alone.
    static void SetBindings(void (*queueBindings)(CDeferredCallQueue& queue));

    CScriptManager(const CScriptManager&) = delete;
    CScriptManager& operator=(const CScriptManager&) = delete;

    // Every operation below first runs the deferred-call queue, so the bindings exist before
    // the first script runs.
    lua_State* GetState();

    // Runs a chunk (up to its first NUL). A chunk that fails to compile or raises an error is
    // reported and otherwise ignored; the answer says whether it ran through. The one-argument
    // form names the chunk by its own text.
    bool DoString(const std::string& text);
    bool DoString(const std::string& text, const std::string& chunkName);
    // The same for a chunk the engine runs on a script's behalf (a timer's): a failure also names
    // what the chunk was for.
    void DoString(const std::string& text, const ScriptCallee& callee);

    // Runs a script file by its script path ("Data/Scripts/Local/Settings.lua") through the
    // Lua global "dofile" of the moment (the game manager installs the one that reads the pack).
    // The path is handed over as a Lua string, never spliced into Lua source.
    void RunFile(const std::string& path);

    // Calls the global Lua function `name` with the given arguments (numbers, strings, engine
    // pointers as references, engine values as copies) and discards its results. A failed call
    // is reported (console line, log entries) and then named on standard error: "Lua call
    // failed: global function 'StartApplication'"; the callee forms name it as the caller knows it.
    template <class... Args>
    void CallFunction(const std::string& name, const Args&... args);
    template <class... Args>
    void CallFunction(const ScriptCallee& callee, const Args&... args);
    // The same, answering the first result; an empty (invalid) object when the call failed.
    template <class... Args>
    luabind::object CallFunctionWithResult(const std::string& name, const Args&... args);
    template <class... Args>
    luabind::object CallFunctionWithResult(const ScriptCallee& callee, const Args&... args);
    // The same, answering the result when it is a Lua string, else the empty text.
    template <class... Args>
    std::string CallStringFunction(const std::string& name, const Args&... args);

    // Sets a Lua global. An engine pointer becomes a reference typed as its most derived bound
    // class, which Lua never deletes; a null pointer becomes nil.
    template <class T>
    void SetGlobal(const std::string& name, const T& value);
    void SetGlobalNumber(const std::string& name, double value);
    void SetGlobalString(const std::string& name, const std::string& value);
    // The global's value (nil when unset), anchored to the main state; an empty (invalid) object
    // when reading it raised an error (reported).
    luabind::object GetGlobal(const std::string& name);
    // Lua truth of a global: nil and false are false, every other value true.
    bool IsGlobalTrue(const std::string& name);

    // Looks `key` up in `target` (target[key], metamethods included) without letting a failure
    // escape: indexing nil or a number is reported like a Lua error and answers false.
    bool LookUp(const luabind::object& target, const std::string& key, luabind::object* result);

    // Where the running script is: "Data/Scripts/Game.asc:40" for the innermost function with a
    // line on the main state; empty between scripts and without a host (none is made for it).
    // Engine calls that take a name to call back later keep it, so that a failed call names the
    // line that registered it.
    static std::string ScriptPosition();
    // A line for the author on standard error only (the log keeps its own texts):
    // "Data/Scripts/Game.asc:40: text", at `where`, else at the running script's line. Each line
    // is written once per host, so a call made every frame cannot flood the terminal.
    static void TellAuthor(const std::string& text, const std::string& where = std::string());
    // The line after a failed call into Lua: "Lua call failed: " and the callee, on standard
    // error only.
    static void ReportFailedCall(const ScriptCallee& callee);

    // Whether Lua code is running on the main state, so that an engine call in progress was
    // made by a script (a bound function on the stack) rather than by the engine's own loop.
    bool IsScriptRunning();

    // The desktop's quit request: the scripts running now (coroutines and the scripts that called
    // them through the engine included) get the quit grace to return on their own; one still
    // running after it, or past the quit's bound (platform/QuitSignals.h), ends with a Lua error,
    // raised again at each later instruction until the outermost script has returned to the
    // engine. The request stands until the host closes: each later script, until the close is
    // taken, runs under it with a grace of its own. Safe in a signal handler on the thread that
    // runs the scripts.
    static void InterruptForQuit();
    // The close is taken. When the desktop asked, every script from now on runs under its
    // request, the close's scripts with one grace anew for them all; the player's own quit leaves
    // them unbounded.
    static void KeepQuitRequest();
    // Once Lua has run out of memory it may hold no more than it held then, so that the room the
    // engine keeps for itself stays the engine's; the close lifts that bound, so that the game's
    // PerformExit can run and let go of what the game holds.
    static void LiftMemoryCeiling();
    // On the game thread's CPU time (platform::QuitGraceClock); kQuitScriptCpuSeconds unless set.
    static void SetQuitGrace(std::chrono::nanoseconds grace);

    // A copy of `value` whose reference belongs to the main Lua state. Script values handed to
    // the engine inside a coroutine must be anchored before they are stored: the coroutine's
    // own state dies with it.
    luabind::object Anchor(const luabind::object& value);

    // Reports the error value on top of the stack of `L` (left there): the message to the
    // console, then "Lua error: " with the traceback (or the message, "\nstack:\n" and the
    // traceback) to the log as an Error entry, and to standard error.
    void ReportError();
    static void ReportError(lua_State* L);
    // One console line and an Info entry in the log. Until a console printer is installed only
    // the log gets the line.
    void PrintToConsole(const std::string& text);
    void SetConsolePrinter(ConsolePrinter printer) { consolePrinter_ = std::move(printer); }

    // Runs before the Lua state closes, latest first: owners of Lua references (the game
    // manager's timer callbacks, for one) release them here.
    void AddCloseHandler(std::function<void()> handler);

    // luabind's pcall error callback: the message handler of every call luabind makes into Lua.
    static int OnPcallError(lua_State* L);

    // Runs `work()`, which pushes onto `L` (the host's state) and calls into Lua, inside a
    // protected call, so that Lua running out of memory while the engine pushes a name, an
    // argument or a reference is an error of this call rather than a panic of the process.
    // A Lua error raised by the work itself (the work's own pushes, or an error it raises with
    // lua_error) is reported and thrown as luabind::error with the error value on top of `L`;
    // an exception thrown by the work is thrown again as it was. Values the work pushes are gone
    // after it; it keeps what it needs as objects. A luabind::error the work throws keeps its
    // error value on top of `L`.
    template <class Work>
    static void Shielded(lua_State* L, Work&& work) {
        RunShielded(L, [](void* w) { (*static_cast<std::remove_reference_t<Work>*>(w))(); }, &work);
    }

    // GetGlobal and LookUp inside a work of Shielded, which protects them already: false when the
    // look-up raised an error (reported), and the stack as it was.
    static bool GetGlobalInShield(lua_State* L, const std::string& name, luabind::object* result);
    static bool LookUpInShield(lua_State* L, const luabind::object& target, const std::string& key,
                               luabind::object* result);

    // The thread of the host's state that runs now: the main thread, or the coroutine a script
    // resumed. A bound function that passes an error on raises it there.
    static lua_State* RunningThread();

private:
    CScriptManager();
    ~CScriptManager();

    // Assigns through the global table's metamethods, protected: a strict-globals script
    // cannot panic the state.
    void SetGlobalObject(const std::string& name, const luabind::object& value);

    static void Destroy(bool dropQueuedCalls);
    static void RunShielded(lua_State* L, void (*run)(void*), void* work);
    // The console line and the report of the error on top of the stack of `L`.
    void ReportFailure(lua_State* L);
    // An exception other than luabind's two (an unregistered class, memory) is logged.
    static void LogCallFailure(const std::string& what, const std::exception& e);

    // The state's memory (util/BlockPool.h), so that a game's tables lie together and apart
    // from the engine's objects. The destructor closes the state before the pool goes.
    std::unique_ptr<BlockPool> memory_;
    lua_State* state_ = nullptr;
    ConsolePrinter consolePrinter_;
    std::vector<std::function<void()>> closeHandlers_;
};

// Marks a call into Lua on the host's state for as long as it lives (runs nest), so that a quit
// request reaches the script that runs and gives each outermost one its grace, and `L` as the
// thread that runs until the thread that ran before takes over again. Every call the engine makes
// into Lua holds one.
class CScriptRun {
public:
    explicit CScriptRun(lua_State* L);
    ~CScriptRun();
    CScriptRun(const CScriptRun&) = delete;
    CScriptRun& operator=(const CScriptRun&) = delete;

private:
    lua_State* previous_;
};

// Restores the stack top of a Lua state when it goes out of scope: a failed luabind call
// leaves its error message behind.
class CLuaStackGuard {
public:
    explicit CLuaStackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~CLuaStackGuard() { lua_settop(L_, top_); }
    CLuaStackGuard(const CLuaStackGuard&) = delete;
    CLuaStackGuard& operator=(const CLuaStackGuard&) = delete;

private:
    lua_State* L_;
    int top_;
};

}  // namespace OstrinEngine
