// Decision: the desktop's quit request (SIGTERM, SIGINT, SIGHUP, a lost display) that comes while
// scripts run gives them a grace to return on their own, so a script is not cut halfway through the
// state that the close then saves. The grace is the game thread's CPU time (platform/QuitSignals.h),
// so a busy machine does not shorten it. A script still running after that ends with a Lua error,
// reported like any script error, raised again at each later instruction until the outermost script
// has returned, so a pcall cannot keep it; past the grace a coroutine raises at its first
// instruction. The request stands for every later script, each with a grace of its own until the
// close is taken, so a long script that follows an interrupted one (StartApplication after
// InitResources, a timer's chunk after an update) cannot hold the close off; once it is taken, the
// close's scripts share one grace, so an event raised again after it ends at once. The player's own
// quit asks nothing of scripts: the close and the teardown run to their end.
// Only the thread that runs is watched, and only while a request stands: entering and leaving a
// coroutine (coroutine.resume and the functions coroutine.wrap makes, replaced for that) and each
// call of the engine into Lua keep the running thread where the signal handler finds it, so an
// idle script pays nothing.
// Decision: running out of memory ends the script, never the process. Lua's own exhaustion and an
// engine object's (std::bad_alloc in a binding, turned into the same "not enough memory" error,
// which Lua keeps and so pushes without allocating) are a Lua error. 8 MiB of address space are
// kept aside and given back at the first failed allocation, so the report, the log and the rest of
// the frame find room. No exception crosses Lua's C frames: the block pools answer null, and the
// message handler drops a report that found no memory. Every call of the engine into Lua runs its
// pushes (names, arguments, references) inside a protected call of its own (Shielded), whose
// function and message handler are made once and pushed from the registry: a Lua at its limit
// fails that call with "not enough memory" instead of ending the process in Lua's panic. Once Lua
// itself found no memory it may hold no more than it held then, so that the room kept aside serves
// the engine and its exit save rather than the script that filled the memory; the close lifts that
// bound, so that PerformExit runs.
#include "script/ScriptManager.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <new>
#include <set>
#include <utility>

#include <lua.hpp>
#include <luabind/error.hpp>
#include <luabind/exception_handler.hpp>

#include "platform/QuitSignals.h"
#include "script/ChunkNames.h"
#include "script/DeferredCallQueue.h"
#include "script/ScriptCalls.h"
#include "util/BlockPool.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

CScriptManager* g_host = nullptr;
// The lines told to the author by this host (TellAuthor), and how many it tells at most.
std::set<std::string> g_toldAuthor;
// The last error reported, for the note on the call that failed with it.
std::string g_lastReport;
constexpr size_t kMostToldLines = 1000;
bool g_closing = false;
void (*g_queueBindings)(CDeferredCallQueue&) = nullptr;

// The error value as text. A value that is neither a string nor a number (a table handed to
// `error`, for one) is described instead of being read as a null string. Numbers are converted
// as Lua writes them, without making a Lua string: converting in place would change the error
// value the caller gets back, and a copy could find no memory outside a protected call.
std::string ErrorValueText(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    if (type == LUA_TNUMBER) {
        char text[LUAI_MAXNUMBER2STR];
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return text;
    }
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

// debug.traceback(<first value of the current frame>, 2) when that value is a string or a
// number and the debug library is there; answers whether a value was pushed. Raw accesses and a
// protected call: reporting an error must not raise another one.
bool PushTraceback(lua_State* L) {
    int first = lua_type(L, 1);
    if (first != LUA_TSTRING && first != LUA_TNUMBER) return false;
    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushliteral(L, "traceback");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Quit requests. A request gives the scripts that run the grace to return on their own; past it the
// thread that runs raises, and from then on raises at each instruction (a pcall cannot keep it),
// and every thread that starts or goes on running raises at its first, until the outermost script
// has returned to the engine. The request stands until the host closes: each later outermost
// script has the grace anew until the close is taken, and the close's scripts share the one it
// starts. Threads are watched through a count hook that looks every kQuitCheckInstructions
// instructions, set only once a request came: by the signal handler on the main thread and on the
// thread that runs, and on each thread that starts or goes on running from then on (a hook costs
// each instruction of its thread a count, so no thread carries one before).
constexpr int kQuitCheckInstructions = 1000;
std::atomic<lua_State*> g_mainThread{nullptr};
// The thread that runs: the main thread, or the coroutine it resumed, or the one that resumed...
std::atomic<lua_State*> g_runningThread{nullptr};
std::atomic<int> g_runDepth{0};
std::atomic<bool> g_quitAsked{false};
static_assert(std::atomic<lua_State*>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "read from a signal handler");
// The close was taken: its scripts share one grace.
std::atomic<bool> g_quitKept{false};
// The grace is over: a thread raises at its first instruction.
bool g_pastDeadline = false;
std::chrono::nanoseconds g_quitGrace = std::chrono::seconds(platform::kQuitScriptCpuSeconds);
// On platform::QuitGraceClock.
std::optional<std::chrono::nanoseconds> g_quitDeadline;

void QuitHook(lua_State* L, lua_Debug*);

// Calls are watched too: a loop over slow C functions runs few instructions between them.
void SetQuitChecks(lua_State* L, int instructions) {
    lua_sethook(L, &QuitHook, LUA_MASKCOUNT | LUA_MASKCALL, instructions);
}

void Watch(lua_State* L) {
    const int instructions = g_pastDeadline ? 1 : kQuitCheckInstructions;
    if (lua_gethook(L) != &QuitHook || lua_gethookcount(L) != instructions) SetQuitChecks(L, instructions);
}

// `L` runs from now on. Marked first, then the request read: a request that comes in between
// finds the thread marked, one that came before is read here.
void Running(lua_State* L) {
    g_runningThread.store(L);
    if (g_quitAsked.load()) Watch(L);
}

// Calls the library's function (upvalue 1) on the arguments, with `co` marked as the running
// thread until it returns; answers lua_pcall's status, with the results or the error on the stack.
int CallWatched(lua_State* L, lua_State* co) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    Running(co);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    Running(L);
    return status;
}

// coroutine.resume: the thread is checked here, so a bad one is refused with the library's
// message under the caller's name for it; the library's own errors are raised again as they are.
int CoroutineResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    if (CallWatched(L, co) != 0) lua_error(L);
    return lua_gettop(L);
}

// The function coroutine.wrap answers, around the library's (upvalue 1; the thread is upvalue 2).
// Called from here, the library's function finds no script position to put in front of an error
// that the coroutine raised: it is put there as the library would.
int ResumeWrapped(lua_State* L) {
    if (CallWatched(L, lua_tothread(L, lua_upvalueindex(2))) != 0) {
        if (lua_isstring(L, -1)) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return lua_gettop(L);
}

// The library's coroutine.wrap (upvalue 1) makes the thread and the function that resumes it;
// the answer calls that function watched.
int CoroutineWrap(lua_State* L) {
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    if (!lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1)) return 1;
    if (!lua_isthread(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushcclosure(L, &ResumeWrapped, 2);
    return 1;
}

void WatchCoroutines(lua_State* L) {
    lua_getglobal(L, "coroutine");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "resume");
    lua_pushcclosure(L, &CoroutineResume, 1);
    lua_setfield(L, -2, "resume");
    lua_getfield(L, -1, "wrap");
    lua_pushcclosure(L, &CoroutineWrap, 1);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
}

// "source:line: " of the innermost frame that has a line.
void PushScriptPosition(lua_State* L) {
    lua_Debug frame;
    for (int level = 0; lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", frame.short_src, frame.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

void QuitHook(lua_State* L, lua_Debug*) {
    const std::chrono::nanoseconds now = platform::QuitGraceClock();
    if (!g_quitDeadline) g_quitDeadline = now + g_quitGrace;
    if (now < *g_quitDeadline && !platform::QuitBoundPassed()) return;
    g_pastDeadline = true;
    SetQuitChecks(L, 1);
    PushScriptPosition(L);
    lua_pushliteral(L, "interrupted: the game is quitting");
    lua_concat(L, 2);
    lua_error(L);
}

// Room kept for the end of a script that ran out of memory in the engine's own objects: the
// binding frees it as it turns std::bad_alloc into the script's error, so the report, the log
// and the rest of the frame find memory; it is taken again once the scripts have returned. It
// holds address space, which is what a memory limit counts.
constexpr size_t kMemoryReserveBytes = 8u << 20;
void* g_memoryReserve = nullptr;
// What Lua holds, and what it may hold: once Lua itself found no memory, what it held then, so
// that the kept room it freed goes to the engine (reports, the exit save) and not to the script
// that filled the memory, until the room is kept again or the close lifts the bound.
size_t g_luaBytes = 0;
constexpr size_t kUnbounded = SIZE_MAX;
size_t g_luaCeiling = kUnbounded;

// Taken again only where twice as much is to be had: taken at the edge of a limit, it would
// leave the rest of the frame the room it was freed to give.
void TakeMemoryReserve() {
    if (g_memoryReserve) return;
    void* probe = std::malloc(2 * kMemoryReserveBytes);
    if (!probe) return;
    std::free(probe);
    g_memoryReserve = std::malloc(kMemoryReserveBytes);
    if (g_memoryReserve) g_luaCeiling = kUnbounded;
}

void ReleaseMemoryReserve() {
    std::free(g_memoryReserve);
    g_memoryReserve = nullptr;
}

// An engine object that found no memory fails as a script's own allocation does: with Lua's
// message, which the state keeps for that, so pushing it allocates nothing.
void PushOutOfMemory(lua_State* L, const std::bad_alloc&) {
    ReleaseMemoryReserve();
    lua_pushliteral(L, "not enough memory");
}

int IndexThunk(lua_State* L) {  // target, key -> target[key]
    lua_gettable(L, 1);
    return 1;
}

int GetGlobalThunk(lua_State* L) {  // name -> _G[name]
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

int SetGlobalThunk(lua_State* L) {  // name, value
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// A work of Shielded, run by ShieldedThunk with the work's address as its argument.
struct ShieldedWork {
    void (*run)(void*);
    void* work;
    std::exception_ptr failure;
};

// No exception crosses Lua's frames: the work's is kept and thrown again once the protected call
// has returned. luabind's error keeps the script's error value on top, which is raised so that
// it reaches the caller's stack.
int ShieldedThunk(lua_State* L) {
    auto& shielded = *static_cast<ShieldedWork*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    bool raise = false;
    try {
        shielded.run(shielded.work);
    } catch (const luabind::error&) {
        shielded.failure = std::current_exception();
        raise = true;
    } catch (...) {
        shielded.failure = std::current_exception();
    }
    if (!raise) return 0;
    if (lua_gettop(L) == 0) lua_pushnil(L);
    return lua_error(L);
}

// The functions the engine calls Lua through, made when the state opens and kept in its registry,
// so that pushing one allocates nothing.
enum Premade { kShieldedThunk, kMessageHandler, kIndexThunk, kGetGlobalThunk, kSetGlobalThunk, kPremadeCount };
int g_premade[kPremadeCount];

void MakePremade(lua_State* L) {
    const lua_CFunction functions[kPremadeCount] = {&ShieldedThunk, &CScriptManager::OnPcallError, &IndexThunk,
                                                    &GetGlobalThunk, &SetGlobalThunk};
    for (int i = 0; i < kPremadeCount; ++i) {
        lua_pushcfunction(L, functions[i]);
        g_premade[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

void PushPremade(lua_State* L, Premade which) { lua_rawgeti(L, LUA_REGISTRYINDEX, g_premade[which]); }

// Runs the thunk on the `nargs` values on top of the stack, under the host's message handler.
int ProtectedCall(lua_State* L, Premade thunk, int nargs, int nresults) {
    CScriptRun run(L);
    int base = lua_gettop(L) - nargs;
    PushPremade(L, kMessageHandler);
    lua_insert(L, base + 1);
    PushPremade(L, thunk);
    lua_insert(L, base + 2);
    int result = lua_pcall(L, nargs, nresults, base + 1);
    lua_remove(L, base + 1);
    return result;
}

// Lua ends the process after this; the log keeps the reason.
int OnPanic(lua_State* L) {
    CLog::Instance().Error("Lua panic: " + ErrorValueText(L, -1));
    return 0;
}

}  // namespace

CScriptManager& CScriptManager::Instance() {
    if (!g_host) g_host = new CScriptManager();
    return *g_host;
}

bool CScriptManager::Exists() { return g_host != nullptr; }

bool CScriptManager::IsClosing() { return g_closing; }

void CScriptManager::SetBindings(void (*queueBindings)(CDeferredCallQueue&)) { g_queueBindings = queueBindings; }

void CScriptManager::Shutdown() { Destroy(true); }

void CScriptManager::Destroy(bool dropQueuedCalls) {
    if (!g_host || g_closing) return;
    CScriptManager* host = g_host;
    g_closing = true;
    // The handlers may still use the host (and add no further handlers that matter).
    while (!host->closeHandlers_.empty()) {
        std::function<void()> handler = std::move(host->closeHandlers_.back());
        host->closeHandlers_.pop_back();
        if (handler) handler();
    }
    // Finalizers run while the state closes; one that reaches the host finds this one, never a
    // new host made during teardown.
    delete host;
    g_toldAuthor.clear();
    g_lastReport.clear();
    CChunkNames::Forget();
    g_host = nullptr;
    g_closing = false;
    if (dropQueuedCalls) CDeferredCallQueue::Instance().Clear();
}

namespace {

// Lua's allocator over the state's pool: a size of 0 frees, a block of old size 0 is new.
void* AllocateForLua(void* pool, void* block, size_t oldSize, size_t newSize) {
    auto& memory = *static_cast<BlockPool*>(pool);
    if (newSize == 0) {
        memory.Free(block, oldSize);
        g_luaBytes -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && g_luaBytes - oldSize + newSize > g_luaCeiling) return nullptr;
    void* resized = memory.Resize(block, oldSize, newSize);
    if (!resized) {
        // Lua fails the script with its own message; the report of it gets the kept room.
        if (g_memoryReserve) g_luaCeiling = g_luaBytes;
        ReleaseMemoryReserve();
        return nullptr;
    }
    g_luaBytes = g_luaBytes - oldSize + newSize;
    return resized;
}

}  // namespace

CScriptManager::CScriptManager() : memory_(std::make_unique<BlockPool>()) {
    state_ = lua_newstate(&AllocateForLua, memory_.get());
    if (!state_) throw std::bad_alloc();
    lua_atpanic(state_, &OnPanic);
    static const bool outOfMemoryHandled = [] {
        luabind::register_exception_handler<std::bad_alloc>(&PushOutOfMemory);
        return true;
    }();
    (void)outOfMemoryHandled;
    TakeMemoryReserve();
    MakePremade(state_);
    luaL_openlibs(state_);
    WatchCoroutines(state_);
    g_mainThread = state_;
    g_runningThread = state_;
    // The debug library's table stays at the bottom of the main stack for the life of the
    // state: an error reported from engine code then finds no message at index 1 of the frame
    // and is reported as the message alone, without a traceback of the engine's own call.
    luaopen_debug(state_);
    luabind::open(state_);
    luabind::set_pcall_callback(&CScriptManager::OnPcallError);
    // Run at the first operation, so every binding exists before any script runs.
    if (g_queueBindings) g_queueBindings(CDeferredCallQueue::Instance());
}

CScriptManager::~CScriptManager() {
    g_mainThread = nullptr;
    g_runningThread = nullptr;
    if (state_) lua_close(state_);
    ReleaseMemoryReserve();
    g_luaBytes = 0;
    g_luaCeiling = kUnbounded;
    // The next host's scripts owe nothing to this one's close.
    g_quitKept = false;
    g_quitAsked.store(false);
    g_quitDeadline.reset();
    g_pastDeadline = false;
}

lua_State* CScriptManager::GetState() {
    CDeferredCallQueue::Instance().RunAll();
    return state_;
}

bool CScriptManager::DoString(const std::string& text) { return DoString(text, text); }

void CScriptManager::DoString(const std::string& text, const ScriptCallee& callee) {
    if (!DoString(text)) ReportFailedCall(callee);
}

bool CScriptManager::DoString(const std::string& text, const std::string& chunkName) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    int result = luaL_loadbuffer(L, text.c_str(), std::strlen(text.c_str()), chunkName.c_str());
    if (result == 0) {
        CScriptRun run(L);
        result = lua_pcall(L, 0, 0, 0);
    }
    if (result == 0) return true;
    ReportFailure(L);
    return false;
}

void CScriptManager::ReportFailure(lua_State* L) {
    // Out of memory even for the report (the kept room spent already): the error is dropped
    // rather than ending the game.
    try {
        PrintToConsole(ErrorValueText(L, -1));
        ReportError(L);
    } catch (const std::bad_alloc&) {
    }
}

void CScriptManager::RunFile(const std::string& path) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    try {
        Shielded(L, [&] {
            lua_pushliteral(L, "dofile");
            lua_rawget(L, LUA_GLOBALSINDEX);
            lua_pushlstring(L, path.data(), path.size());
            if (lua_pcall(L, 1, 0, 0) != 0) lua_error(L);
        });
    } catch (const luabind::error&) {
    }
}

void CScriptManager::SetGlobalNumber(const std::string& name, double value) {
    lua_State* L = GetState();
    try {
        Shielded(L, [&] { SetGlobalObject(name, luabind::object(L, value)); });
    } catch (const luabind::error&) {
    }
}

void CScriptManager::SetGlobalString(const std::string& name, const std::string& value) {
    lua_State* L = GetState();
    try {
        Shielded(L, [&] { SetGlobalObject(name, luabind::object(L, value)); });
    } catch (const luabind::error&) {
    }
}

void CScriptManager::SetGlobalObject(const std::string& name, const luabind::object& value) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    try {
        Shielded(L, [&] {
            lua_pushlstring(L, name.data(), name.size());
            if (value.is_valid())
                value.push(L);
            else
                lua_pushnil(L);
            ProtectedCall(L, kSetGlobalThunk, 2, 0);
        });
    } catch (const luabind::error&) {
    }
}

// Swapped in: assigning would take a second reference and let the first go.
bool CScriptManager::GetGlobalInShield(lua_State* L, const std::string& name, luabind::object* result) {
    lua_pushlstring(L, name.data(), name.size());
    const bool found = ProtectedCall(L, kGetGlobalThunk, 1, 1) == 0;
    if (found) luabind::object(luabind::from_stack(L, -1)).swap(*result);
    lua_pop(L, 1);
    return found;
}

bool CScriptManager::LookUpInShield(lua_State* L, const luabind::object& target, const std::string& key,
                                    luabind::object* result) {
    if (target.is_valid())
        target.push(L);
    else
        lua_pushnil(L);
    lua_pushlstring(L, key.data(), key.size());
    const bool found = ProtectedCall(L, kIndexThunk, 2, 1) == 0;
    if (found) luabind::object(luabind::from_stack(L, -1)).swap(*result);
    lua_pop(L, 1);
    return found;
}

luabind::object CScriptManager::GetGlobal(const std::string& name) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    luabind::object value;
    try {
        Shielded(L, [&] { GetGlobalInShield(L, name, &value); });
    } catch (const luabind::error&) {
    }
    return value;
}

bool CScriptManager::IsGlobalTrue(const std::string& name) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    bool isTrue = false;
    try {
        Shielded(L, [&] {
            lua_pushlstring(L, name.data(), name.size());
            isTrue = ProtectedCall(L, kGetGlobalThunk, 1, 1) == 0 && lua_toboolean(L, -1) != 0;
        });
    } catch (const luabind::error&) {
    }
    return isTrue;
}

bool CScriptManager::LookUp(const luabind::object& target, const std::string& key, luabind::object* result) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    bool found = false;
    try {
        Shielded(L, [&] { found = LookUpInShield(L, target, key, result); });
    } catch (const luabind::error&) {
    }
    return found;
}

std::string CScriptManager::ScriptPosition() {
    if (!g_host || !g_host->state_) return std::string();
    lua_State* L = g_host->state_;
    lua_Debug frame;
    for (int level = 0; lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline <= 0) continue;
        const std::string file = CChunkNames::FileOfSource(frame.source);
        return (file.empty() ? std::string(frame.short_src) : file) + ":" + std::to_string(frame.currentline);
    }
    return std::string();
}

void CScriptManager::TellAuthor(const std::string& text, const std::string& where) {
    const std::string position = where.empty() ? ScriptPosition() : where;
    const std::string line = (position.empty() ? "" : position + ": ") + text;
    if (g_toldAuthor.size() > kMostToldLines || !g_toldAuthor.insert(line).second) return;
    if (g_toldAuthor.size() > kMostToldLines) {
        std::fputs("(further notes for the author are left out)\n", stderr);
        return;
    }
    std::fputs((line + "\n").c_str(), stderr);
}

void CScriptManager::ReportFailedCall(const ScriptCallee& callee) {
    // For the author only: the log keeps the report alone. The note repeats only with its error.
    CLog::Instance().ErrorToStandardErrorOnly("Lua call failed: " + callee.Describe(), g_lastReport);
    g_lastReport.clear();
}

bool CScriptManager::IsScriptRunning() {
    lua_Debug frame;
    return lua_getstack(state_, 0, &frame) != 0;
}

void CScriptManager::InterruptForQuit() {
    g_quitAsked.store(true);
    // The main thread too: the engine may call back into it from a coroutine's call.
    if (lua_State* L = g_mainThread.load()) SetQuitChecks(L, kQuitCheckInstructions);
    if (lua_State* L = g_runningThread.load(); L && L != g_mainThread.load()) SetQuitChecks(L, kQuitCheckInstructions);
}

void CScriptManager::KeepQuitRequest() {
    g_quitKept = true;
    if (!platform::QuitAskedFromOutside()) return;
    // The close's own scripts get the grace anew: the request may have spent it on the script
    // that kept the close waiting.
    g_quitDeadline.reset();
    g_pastDeadline = false;
    g_quitAsked.store(true);
    if (lua_State* L = g_mainThread.load()) SetQuitChecks(L, kQuitCheckInstructions);
    if (lua_State* L = g_runningThread.load(); L && L != g_mainThread.load()) SetQuitChecks(L, kQuitCheckInstructions);
}

void CScriptManager::LiftMemoryCeiling() { g_luaCeiling = kUnbounded; }

void CScriptManager::SetQuitGrace(std::chrono::nanoseconds grace) { g_quitGrace = grace; }

CScriptRun::CScriptRun(lua_State* L) : previous_(g_runningThread.load()) {
    g_runDepth.fetch_add(1);
    Running(L);
}

CScriptRun::~CScriptRun() {
    // The thread that made the call runs again: inside a coroutine's call into the engine, that
    // coroutine, whatever the call resumed meanwhile.
    if (g_runDepth.fetch_sub(1) > 1) {
        if (previous_) Running(previous_);
        return;
    }
    // The next script has a grace of its own, even from a request that came after this one's
    // last instruction.
    if (!g_quitKept.load()) {
        g_quitDeadline.reset();
        g_pastDeadline = false;
    }
    if (lua_State* L = g_mainThread.load()) Running(L);
    if (g_host) TakeMemoryReserve();
}

luabind::object CScriptManager::Anchor(const luabind::object& value) {
    if (!value.is_valid()) return luabind::object();
    // The registry is shared by every thread of the state, so the reference can be re-taken on
    // the main thread, which lives as long as the host.
    lua_State* L = state_;
    luabind::object anchored;
    try {
        Shielded(L, [&] {
            value.push(L);
            luabind::object(luabind::from_stack(L, -1)).swap(anchored);
        });
    } catch (const luabind::error&) {
        // No room for the reference: the calling script fails as on its own allocation.
        lua_pop(L, 1);
        throw std::bad_alloc();
    }
    return anchored;
}

void CScriptManager::RunShielded(lua_State* L, void (*run)(void*), void* work) {
    ShieldedWork shielded{run, work, nullptr};
    PushPremade(L, kShieldedThunk);
    lua_pushlightuserdata(L, &shielded);
    const int status = lua_pcall(L, 1, 0, 0);
    if (shielded.failure) std::rethrow_exception(shielded.failure);
    if (status == 0) return;
    if (g_host)
        g_host->ReportFailure(L);
    else
        ReportError(L);
    throw luabind::error(L);
}

lua_State* CScriptManager::RunningThread() { return g_runningThread.load(); }

void CScriptManager::ReportError() { ReportError(GetState()); }

void CScriptManager::ReportError(lua_State* L) {
    int top = lua_gettop(L);
    std::string message = top > 0 ? ErrorValueText(L, -1) : std::string("(no error object)");
    if (g_host)
        g_host->PrintToConsole(message);
    else
        CLog::Instance().Info(message);

    // Without a traceback of its own the report names the message alone.
    std::string traceback = message;
    if (PushTraceback(L)) traceback = lua_isstring(L, -1) ? ErrorValueText(L, -1) : std::string();
    lua_settop(L, top);

    const std::string report = traceback.compare(0, message.size(), message) == 0
                                   ? "Lua error: " + traceback
                                   : "Lua error: " + message + "\nstack:\n" + traceback;
    // The log names a packed script as Lua does, by its first line; the author reads its file.
    CLog::Instance().Error(report);
    g_lastReport = CChunkNames::ForAuthor(report, L);
    CLog::Instance().ErrorToStandardErrorOnly(g_lastReport);
}

void CScriptManager::PrintToConsole(const std::string& text) {
    CLog::Instance().Info(text);
    if (consolePrinter_) consolePrinter_(text);
}

void CScriptManager::AddCloseHandler(std::function<void()> handler) {
    closeHandlers_.push_back(std::move(handler));
}

int CScriptManager::OnPcallError(lua_State* L) {
    // Lua calls this: no exception may leave it. A report that found no memory is left out; the
    // error itself goes on.
    try {
        ReportError(L);
    } catch (const std::exception&) {
    }
    return 1;  // the error value, unchanged
}

void CScriptManager::LogCallFailure(const std::string& what, const std::exception& e) {
    CLog::Instance().Error("Lua call \"" + what + "\" failed: " + e.what());
}

}  // namespace OstrinEngine
