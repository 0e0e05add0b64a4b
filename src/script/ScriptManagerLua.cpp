/*
 * Registers a global Lua function `DoString` that passes its string argument to the script manager
 * singleton to run.
 */
#include <string>

#include <luabind/luabind.hpp>

#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

void DoStringForLua(const std::string& text) { CScriptManager::Instance().DoString(text); }

}  // namespace

void RegisterScriptManagerLua(lua_State* L) {
    using namespace luabind;
    module(L)[def("DoString", &DoStringForLua)];
}

}  // namespace OstrinEngine
