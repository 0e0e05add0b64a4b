// The Lua class "CMouseHolder" and the global "MouseHolder" (ownership: see EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "scene/MouseHolder.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

void RegisterMouseHolderLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CMouseHolder, CEntity>("CMouseHolder")];
}

void PublishMouseHolder() {
    CScriptManager::Instance().SetGlobal("MouseHolder", CEntityHandle<CMouseHolder>(&CMouseHolder::Instance()));
}

}  // namespace OstrinEngine
