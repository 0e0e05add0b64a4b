// The Lua classes "AnimationEffector" and "AutoRegAnimationEffector" and the global
// "CreateAnimationEffector".
//
// Ownership follows the entities' rule (EntityLua.cpp). Both classes keep their Lua objects as
// handles. An "AnimationEffector" a script constructs is adopted by the manager, which does not
// update it, and is the script's while it has no parent: collecting the script's value destroys
// it. "AutoRegAnimationEffector" is queued, and the manager owns it.
#include <luabind/luabind.hpp>

#include "scene/EffectorAutoRegister.h"
#include "script/ScriptCalls.h"
#include "script/ScriptMethodCallback.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using Ex = CAnimationEffectorEx;

// The effector classes are bound without their C++ bases, so a method declared in a base is
// reached through the derived class.
template <class Self, auto Method>
using On = LuaMethodOn<Self, Method>;
using AutoReg = CAutoRegisterAnimationEffector;

// What a failed callback names: "finish callback 'Done' of an effector (registered at ...)".
ScriptCallee Callback(const char* kind, const std::string& name) {
    return ScriptCallee(kind, name).Of("an effector").RegisteredAt(CScriptManager::ScriptPosition());
}

std::function<void()> MethodCall(const ScriptCallee& callee, const luabind::object& object) {
    return ScriptMethodCallback(callee, object);
}

std::function<void()> MethodCall(const ScriptCallee& callee, const luabind::object& object,
                                 const luabind::object& argument) {
    CScriptManager& host = CScriptManager::Instance();
    return [callee, object = host.Anchor(object), argument = host.Anchor(argument)]() {
        // Copies: the call may delete the effector that holds this callback.
        const ScriptCallee method = callee;
        const luabind::object target = object, value = argument;
        CallScriptMethod(method, target, value);
    };
}

void SetOnFinish(Ex& self, const std::string& name, const luabind::object& object) {
    self.SetOnFinishCallback(MethodCall(Callback("finish callback", name), object));
}

void SetOnFinishWith(Ex& self, const std::string& name, const luabind::object& object, const luabind::object& arg) {
    self.SetOnFinishCallback(MethodCall(Callback("finish callback", name), object, arg));
}

void SetOnDestroy(Ex& self, const std::string& name, const luabind::object& object) {
    self.SetOnDestroyCallback(MethodCall(Callback("destroy callback", name), object));
}

void SetOnDestroyWith(Ex& self, const std::string& name, const luabind::object& object, const luabind::object& arg) {
    self.SetOnDestroyCallback(MethodCall(Callback("destroy callback", name), object, arg));
}

void AttachToEntity(Ex& self, CEntity* parent) {
    self.AttachTo(parent);
}

void AttachToName(AutoReg& self, const std::string& fullName) {
    self.AttachTo(fullName);
}

void Stop(Ex& self) {
    self.Stop();
}

void Go(Ex& self) {
    self.Go();
}

CEntityHandle<AutoReg> CreateAnimationEffector() { return new AutoReg(); }

}  // namespace

void RegisterAnimationEffectorLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Ex, CEntityHandle<Ex>>("AnimationEffector")
                  .def(constructor<>())
                  .def("SetMode", &On<Ex, &Ex::SetMode>::Call)
                  .def("SetKeysMode", &On<Ex, &Ex::SetKeysMode>::Call)
                  .def("Play", &On<Ex, &Ex::Play>::Call)
                  .def("Resume", &On<Ex, &Ex::Resume>::Call)
                  .def("Stop", &Stop)
                  .def("Go", &Go)
                  .def("IsPaused", &On<Ex, &Ex::IsPaused>::Call)
                  .def("AttachTo", &AttachToEntity)
                  .def("Destroy", &On<Ex, &Ex::Destroy>::Call)
                  .def("SetKey", &On<Ex, &Ex::SetKey>::Call)
                  .def("EraseAllKeys", &On<Ex, &Ex::EraseAllKeys>::Call)
                  .def("SetAnimationTime", &On<Ex, &Ex::SetAnimationTime>::Call)
                  .def("GetAnimationTime", &On<Ex, &Ex::GetAnimationTime>::Call)
                  .def("SetCurrentTime", &On<Ex, &Ex::SetCurrentTime>::Call)
                  .def("SetToStart", &On<Ex, &Ex::SetToStart>::Call)
                  .def("SetToFinish", &On<Ex, &Ex::SetToFinish>::Call)
                  .def("PlayAt", &On<Ex, &Ex::PlayAt>::Call)
                  .def("SetLifeTime", &On<Ex, &Ex::SetLifeTime>::Call)
                  .def("IsSmoothMode", &On<Ex, &Ex::IsSmoothMode>::Call)
                  .def("SetSmoothMode", &On<Ex, &Ex::SetSmoothMode>::Call)
                  .def("IsDestroysOnEnd", &On<Ex, &Ex::IsDestroysOnEnd>::Call)
                  .def("SetDestroysOnEnd", &On<Ex, &Ex::SetDestroysOnEnd>::Call)
                  .def("SetOnFinishCallback", &SetOnFinish)
                  .def("SetOnFinishCallback", &SetOnFinishWith)
                  .def("SetOnDestroyCallback", &SetOnDestroy)
                  .def("SetOnDestroyCallback", &SetOnDestroyWith)];
}

void RegisterAutoRegAnimationEffectorLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<AutoReg, Ex, CEntityHandle<AutoReg>>("AutoRegAnimationEffector")
                  .def(constructor<>())
                  .def("AttachTo", &AttachToEntity)
                  .def("AttachTo", &AttachToName)
                  .def("Detach", &On<AutoReg, &AutoReg::Detach>::Call)
                  .def("SetSpeed", &On<AutoReg, &AutoReg::SetSpeed>::Call),
              def("CreateAnimationEffector", &CreateAnimationEffector)];
}

}  // namespace OstrinEngine
