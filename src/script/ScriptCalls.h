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
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    luabind::object function = GetGlobal(name);
    if (!function.is_valid()) return;
    try {
        luabind::call_function<void>(function, args...);
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        LogCallFailure(name, e);
    }
}

template <class... Args>
luabind::object CScriptManager::CallFunctionWithResult(const std::string& name, const Args&... args) {
    lua_State* L = GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    luabind::object function = GetGlobal(name);
    if (!function.is_valid()) return luabind::object();
    try {
        return luabind::call_function<luabind::object>(function, args...);
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        LogCallFailure(name, e);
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
        SetGlobalObject(name, luabind::object(L, value));
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        LogCallFailure(name, e);
    }
}


// object[name](object, args...). Numbers, strings and engine pointers (references, nil when
// null) pass as luabind converts them; engine values (vectors) pass as new Lua-owned copies.
// A target that cannot be indexed (nil, a number) is reported like a Lua error.
template <class... Args>
void CallScriptMethod(const std::string& name, const luabind::object& object, const Args&... args) {
    CScriptManager& host = CScriptManager::Instance();
    lua_State* L = host.GetState();
    CLuaStackGuard guard(L);
    CScriptRun run(L);
    luabind::object method;
    if (!host.LookUp(object, name, &method)) return;
    try {
        luabind::call_function<void>(method, object, args...);
    } catch (const luabind::error&) {
    } catch (const luabind::cast_failed&) {
    } catch (const std::exception& e) {
        CLog::Instance()->Error("Lua call \"" + name + "\" failed: " + e.what());
    }
}

// The same call for the events whose errors are passed on: the error is reported as usual and
// then, when a script made the call that raised the event, raised again in that script (a
// luabind::error that the bound function's wrapper turns back into a Lua error); otherwise it
// is dropped after the report.
template <class... Args>
void CallScriptMethodPassingErrors(const std::string& name, const luabind::object& object, const Args&... args) {
    CScriptManager& host = CScriptManager::Instance();
    lua_State* L = host.GetState();
    const int top = lua_gettop(L);
    CScriptRun run(L);
    luabind::object method;
    if (!host.LookUp(object, name, &method)) return;
    try {
        luabind::call_function<void>(method, object, args...);
    } catch (const luabind::error&) {
        if (host.IsScriptRunning()) {
            // Exactly the error value stays, on top, for the wrapper to raise.
            if (lua_gettop(L) > top) {
                lua_pushvalue(L, -1);
                lua_replace(L, top + 1);
                lua_settop(L, top + 1);
            } else {
                lua_pushstring(L, ("error in " + name).c_str());
            }
            throw;
        }
        lua_settop(L, top);
    } catch (const luabind::cast_failed&) {
        lua_settop(L, top);
    } catch (const std::exception& e) {
        lua_settop(L, top);
        CLog::Instance()->Error("Lua call \"" + name + "\" failed: " + e.what());
    }
}

}  // namespace OstrinEngine
