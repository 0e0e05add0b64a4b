#include "script/ScriptMethodCallback.h"

#include <utility>

#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {

ScriptMethodCallback::ScriptMethodCallback(std::string name, const luabind::object& target)
    : name_(std::move(name)), target_(CScriptManager::Instance().Anchor(target)) {}

void ScriptMethodCallback::operator()() const {
    // Copies: the call may destroy the owner of this callback.
    std::string name = name_;
    luabind::object target = target_;
    CallScriptMethod(name, target);
}

std::function<void()> MakeScriptFunctionCallback(const std::string& name) {
    return [name]() { CScriptManager::Instance().CallFunction(name); };
}

}  // namespace OstrinEngine
