#pragma once
// Lua objects of entities are handles (scene/EntityHandle.h): once the manager deletes an entity,
// the script's object points at nothing. The binding library then hands a method a null `self`,
// so every entity method is bound through LuaEntityMethod<&Class::Method>::Call, which answers a
// dead entity with a warning and a default value instead of a call through a dangling pointer.
//
//     class_<CFoo, bases<CEntity>>("CFoo").def("Bar", &LuaEntityMethod<&CFoo::Bar>::Call)
//
// Entities reach Lua only as handles: a binding returns CEntityHandle<T>, never T*.
#include <string>
#include <type_traits>

#include "util/Log.h"

namespace OstrinEngine {

void WarnDeadEntityCall();

template <class M, M Method>
struct LuaEntityMethodOf;

template <class C, class R, class... A, R (C::*Method)(A...)>
struct LuaEntityMethodOf<R (C::*)(A...), Method> {
    static std::decay_t<R> Call(C* self, A... args) {
        if (!self) {
            WarnDeadEntityCall();
            return std::decay_t<R>();
        }
        return (self->*Method)(args...);
    }
};

template <class C, class R, class... A, R (C::*Method)(A...) const>
struct LuaEntityMethodOf<R (C::*)(A...) const, Method> {
    static std::decay_t<R> Call(const C* self, A... args) {
        if (!self) {
            WarnDeadEntityCall();
            return std::decay_t<R>();
        }
        return (self->*Method)(args...);
    }
};

template <auto Method>
using LuaEntityMethod = LuaEntityMethodOf<decltype(Method), Method>;

// A base class's method bound on a derived Lua class whose Lua base is not that class (the
// binding library converts `self` only along the bases it was told of).
template <class Derived, class M, M Method>
struct LuaEntityMethodOnOf;

template <class Derived, class C, class R, class... A, R (C::*Method)(A...)>
struct LuaEntityMethodOnOf<Derived, R (C::*)(A...), Method> {
    static std::decay_t<R> Call(Derived* self, A... args) { return LuaEntityMethod<Method>::Call(self, args...); }
};

template <class Derived, class C, class R, class... A, R (C::*Method)(A...) const>
struct LuaEntityMethodOnOf<Derived, R (C::*)(A...) const, Method> {
    static std::decay_t<R> Call(const Derived* self, A... args) { return LuaEntityMethod<Method>::Call(self, args...); }
};

template <class Derived, auto Method>
using LuaEntityMethodOn = LuaEntityMethodOnOf<Derived, decltype(Method), Method>;

}  // namespace OstrinEngine
