#pragma once
// Stored callbacks into scripts, kept in a std::function<void()> by timers, effectors, music
// entities and others and invoked later.
#include <functional>
#include <string>

#include <luabind/object.hpp>

#include "script/ScriptCallee.h"

namespace OstrinEngine {

// A (method name, script object) pair: invoking it calls object[name](object). The object is
// anchored to the main Lua state, so a callback made inside a coroutine outlives the coroutine.
// Owners must release it before the Lua state closes (see CScriptManager::AddCloseHandler).
// The callee names the method as a failed call reports it ("finish callback 'Done' of an
// effector (registered at ...)").
class ScriptMethodCallback {
public:
    ScriptMethodCallback(std::string name, const luabind::object& target);
    ScriptMethodCallback(ScriptCallee callee, const luabind::object& target);

    void operator()() const;

    const std::string& GetName() const { return callee_.Name(); }
    const luabind::object& GetTarget() const { return target_; }

private:
    ScriptCallee callee_;
    luabind::object target_;
};

// A callback that calls the global Lua function `name` without arguments.
std::function<void()> MakeScriptFunctionCallback(const std::string& name);
std::function<void()> MakeScriptFunctionCallback(const ScriptCallee& callee);

}  // namespace OstrinEngine
