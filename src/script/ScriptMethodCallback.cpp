/*
 * Builds the stored callbacks that call back into Lua. A method callback keeps a callee
 * description and its target object, anchored through the script manager when it is built. A
 * function callback is a lambda that asks the script manager to call a global function by its
 * callee. Both copy what they need before the call, since running the script may destroy the
 * callback that holds them.
 */
#include "script/ScriptMethodCallback.h"

#include <utility>

#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {

ScriptMethodCallback::ScriptMethodCallback(std::string name, const luabind::object& target)
    : ScriptMethodCallback(ScriptCallee("method", std::move(name)), target) {}

ScriptMethodCallback::ScriptMethodCallback(ScriptCallee callee, const luabind::object& target)
    : callee_(std::move(callee)), target_(CScriptManager::Instance().Anchor(target)) {}

void ScriptMethodCallback::operator()() const {
    // Copies: the call may destroy the owner of this callback.
    const ScriptCallee callee = callee_;
    luabind::object target = target_;
    CallScriptMethod(callee, target);
}

std::function<void()> MakeScriptFunctionCallback(const std::string& name) {
    // The label "global function" goes with the name into the callee, which is how a failed call
    // describes it.
    return MakeScriptFunctionCallback(ScriptCallee("global function", name));
}

std::function<void()> MakeScriptFunctionCallback(const ScriptCallee& callee) {
    return [callee]() {
        const ScriptCallee copy = callee;  // the call may destroy this callback
        CScriptManager::Instance().CallFunction(copy);
    };
}

}  // namespace OstrinEngine
