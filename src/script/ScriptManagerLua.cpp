#include <string>

#include <luabind/luabind.hpp>

#include "script/ScriptBindings.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {
namespace {

void DoStringForLua(const std::string& text) { CScriptManager::Instance().DoString(text); }

}  // namespace

void RegisterScriptManagerLua(lua_State* L) {
    using namespace luabind;
    module(L)[def("DoString", &DoStringForLua)];
}

}  // namespace OstrinEngine
