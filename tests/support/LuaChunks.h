#pragma once
// A bare Lua state with luabind opened, for tests of bindings run by real Lua.
#include <luabind/luabind.hpp>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace OstrinEngine::testing {

inline lua_State* OpenLuaWithLuabind() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luabind::open(L);
    return L;
}

// Runs the chunk; its error text, empty on success.
inline std::string RunLuaChunk(lua_State* L, const std::string& chunk) {
    if (luaL_dostring(L, chunk.c_str()) == 0) return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
}

}  // namespace OstrinEngine::testing
