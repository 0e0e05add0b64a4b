#pragma once
// How the engine calls into scripts: the script host's call templates, and an event raised on a
// script object (a named method called with the object as self and up to a few arguments),
// every failure reported and dropped.
#include <string>

#include <luabind/luabind.hpp>

#include "script/ScriptManager.h"
#include "util/LuaBinding.h"
#include "util/Log.h"

namespace OstrinEngine {

// A value at all: neither unset nor nil.
inline bool IsLuaValue(const luabind::object& value) { return value.is_valid() && luabind::type(value) != LUA_TNIL; }

// Lua's truth: a value, and not false.
inline bool IsLuaTrue(const luabind::object& value) {
    return IsLuaValue(value) && !(luabind::type(value) == LUA_TBOOLEAN && !luabind::object_cast<bool>(value));
}

template <class... Args>
void CScriptManager::CallFunction(const std::string& name, const Args&... args) {
    CallFunction(ScriptCallee("global function", name), args...);
}

template <class... Args>
void CScriptManager::CallFunction(const ScriptCallee& callee, const Args&... args) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    // The look-up and the call under one protected call.
    luabind::object function;
    bool found = false;
    try {
        Shielded(L, [&] {
            found = GetGlobalInShield(L, callee.Name(), &function);
            if (found) luabind::call_function<void>(function, args...);
        });
        if (!found) ReportFailedCall(callee);
    } catch (const luabind::error&) {
        ReportFailedCall(callee);
    } catch (const luabind::cast_failed&) {
        ReportFailedCall(callee);
    } catch (const std::exception& e) {
        LogCallFailure(callee.Name(), e);
    }
}

template <class... Args>
luabind::object CScriptManager::CallFunctionWithResult(const std::string& name, const Args&... args) {
    return CallFunctionWithResult(ScriptCallee("global function", name), args...);
}

template <class... Args>
luabind::object CScriptManager::CallFunctionWithResult(const ScriptCallee& callee, const Args&... args) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    luabind::object function, result;
    bool found = false;
    try {
        Shielded(L, [&] {
            found = GetGlobalInShield(L, callee.Name(), &function);
            if (found) result = luabind::call_function<luabind::object>(function, args...);
        });
        if (!found) ReportFailedCall(callee);
        return result;
    } catch (const luabind::error&) {
        ReportFailedCall(callee);
    } catch (const luabind::cast_failed&) {
        ReportFailedCall(callee);
    } catch (const std::exception& e) {
        LogCallFailure(callee.Name(), e);
    }
    return luabind::object();
}

template <class... Args>
std::string CScriptManager::CallStringFunction(const std::string& name, const Args&... args) {
    luabind::object result = CallFunctionWithResult(name, args...);
    if (!result.is_valid() || luabind::type(result) != LUA_TSTRING) return std::string();
    return luabind::object_cast<std::string>(result);
}

template <class T>
void CScriptManager::SetGlobal(const std::string& name, const T& value) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    try {
        Shielded(L, [&] { SetGlobalObject(name, luabind::object(L, value)); });
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        LogCallFailure(name, e);
    }
}


// object[name](object, args...). Numbers, strings and engine pointers (references, nil when
// null) pass as luabind converts them; engine values (vectors) pass as new Lua-owned copies.
// A target that cannot be indexed (nil, a number) is reported like a Lua error. A failed call is
// named in the log after its report; the callee form names it as the caller knows it.
template <class... Args>
void CallScriptMethod(const ScriptCallee& callee, const luabind::object& object, const Args&... args) {
    CScriptManager& host = CScriptManager::Instance();
    lua_State* L = host.GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    // The look-up and the call under one protected call.
    luabind::object method;
    bool found = false;
    try {
        CScriptManager::Shielded(L, [&] {
            found = CScriptManager::LookUpInShield(L, object, callee.Name(), &method);
            if (found) luabind::call_function<void>(method, object, args...);
        });
        if (!found) CScriptManager::ReportFailedCall(callee);
    } catch (const luabind::error&) {
        CScriptManager::ReportFailedCall(callee);
    } catch (const luabind::cast_failed&) {
        CScriptManager::ReportFailedCall(callee);
    } catch (const std::exception& e) {
        CLog::Instance().Error("Lua call \"" + callee.Name() + "\" failed: " + e.what());
    }
}

template <class... Args>
void CallScriptMethod(const std::string& name, const luabind::object& object, const Args&... args) {
    CallScriptMethod(ScriptCallee("method", name), object, args...);
}

// The same call for the events whose errors are passed on: the error is reported as usual and
// then, when a script made the call that raised the event, raised again in that script (a
// luabind::error that the bound function's wrapper turns back into a Lua error on the thread
// that called it, a coroutine's own); otherwise it is dropped after the report.
template <class... Args>
void CallScriptMethodPassingErrors(const ScriptCallee& callee, const luabind::object& object, const Args&... args) {
    CScriptManager& host = CScriptManager::Instance();
    lua_State* L = host.GetState();
    lua_State* caller = CScriptManager::RunningThread();
    const int top = lua_gettop(L);
    CScriptRun run(L);
    luabind::object method;
    bool found = false;
    try {
        CScriptManager::Shielded(L, [&] {
            found = CScriptManager::LookUpInShield(L, object, callee.Name(), &method);
            if (found) luabind::call_function<void>(method, object, args...);
        });
        if (!found) CScriptManager::ReportFailedCall(callee);
    } catch (const luabind::error&) {
        CScriptManager::ReportFailedCall(callee);
        if (host.IsScriptRunning()) {
            // Exactly the error value, on top of the caller's stack, for the wrapper to raise.
            if (lua_gettop(L) > top) {
                lua_pushvalue(L, -1);
                lua_replace(L, top + 1);
                lua_settop(L, top + 1);
            } else {
                lua_pushstring(L, ("error in " + callee.Name()).c_str());
            }
            if (caller && caller != L) lua_xmove(L, caller, 1);
            throw;
        }
        lua_settop(L, top);
    } catch (const luabind::cast_failed&) {
        CScriptManager::ReportFailedCall(callee);
        lua_settop(L, top);
    } catch (const std::exception& e) {
        lua_settop(L, top);
        CLog::Instance().Error("Lua call \"" + callee.Name() + "\" failed: " + e.what());
    }
}

template <class... Args>
void CallScriptMethodPassingErrors(const std::string& name, const luabind::object& object, const Args&... args) {
    CallScriptMethodPassingErrors(ScriptCallee("method", name), object, args...);
}

}  // namespace OstrinEngine
