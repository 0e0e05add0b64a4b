// The rule at the Lua boundary is the compiler's: a binding or a global that hands Lua a raw
// pointer or reference to an object the engine deletes (a Timer, here) does not build; the same
// binding or global with a handle does, and a raw pointer still comes in from Lua as an argument.
#include "util/LuaBinding.h"
#include "util/Timer.h"
#if defined(OSTRIN_PROBE_GLOBALS)
#include "script/ScriptCalls.h"
#endif

namespace OstrinEngine {

#if defined(OSTRIN_PROBE_RAW_POINTER)
Timer* Kept();
#elif defined(OSTRIN_PROBE_RAW_REFERENCE)
Timer& Kept();
#else
CWeakHandle<Timer> Kept();
#endif
void Clear(Timer* timer);

#if defined(OSTRIN_PROBE_GLOBALS)
void PublishProbe() { CScriptManager::Instance().SetGlobal("Kept", Kept()); }
#else
void RegisterProbeLua(lua_State* L) {
    luabind::module(L)[luabind::def("Kept", &Kept), luabind::def("Clear", &Clear)];
}
#endif

}  // namespace OstrinEngine
