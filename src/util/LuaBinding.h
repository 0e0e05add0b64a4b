#pragma once
// What a binding file needs. The Lua bindings of a class sit beside it in a file of their own
// (TimerLua.cpp beside Timer.cpp) that defines one registration function, named after the class
// and of the form below; the one ordered list in app/ScriptBindings.cpp runs them all. Only
// binding files include this header, so luabind stays out of the headers most files include.
//
// The rule at the Lua boundary: what Lua receives from the engine is a copied value, an object
// Lua owns (adopt), or a weak handle (util/WeakHandle.h: CWeakHandle<T>, CEntityHandle<T>).
// Never a raw pointer or reference to an object that the engine deletes or replaces. A binding
// that returns a handle needs nothing more: the holder below checks the target on the way into
// every bound function, method and property, and a use after the target is gone is a Lua error
// in the calling script, "CGameObject:GetAnimation: the object was destroyed".
#include <luabind/exception_handler.hpp>
#include <luabind/luabind.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "util/WeakHandle.h"

namespace OstrinEngine {

// Registers everything of one class into the global table of L.
using LuaRegistration = void (*)(lua_State* L);

// Thrown on the way into a binding when a handle's target is gone; it becomes a Lua error that
// names the function called and the value refused (see InstallDestroyedObjectErrors).
class CDestroyedObjectError : public std::exception {
public:
    CDestroyedObjectError(const CWeakHandleBase* handle, luabind::detail::class_id dynamicClass,
                          luabind::detail::class_id staticClass)
        : handle_(handle), dynamicClass_(dynamicClass), staticClass_(staticClass) {}
    const char* what() const noexcept override { return "the object was destroyed"; }
    // The message for a call made in L: "File:Line: Class:Method: the object was destroyed" when
    // `self` is gone, "File:Line: Function: argument 2 (Class): the object was destroyed" for an
    // argument, "File:Line: Class.property: the object was destroyed" for a property.
    std::string Message(lua_State* L) const;

private:
    const CWeakHandleBase* handle_;  // the refused value's handle, to find it among the arguments
    luabind::detail::class_id dynamicClass_, staticClass_;
};

// The handle a Lua value holds, or null when the value is not a weak handle. Never throws, so
// code that must answer for a dead handle (operators, messages) can ask.
const CWeakHandleBase* LuaWeakHandleAt(lua_State* L, int index);

// Gives every instance of every class registered in L so far operators that a dead handle cannot
// end the process through: "tostring" says what the object was and that it is gone, "==" compares
// handles (a dead one equals only the values that held the same object); the rest stay the
// binding library's. Run after the registrations (QueueScriptBindings, GameApp::Init); repeating
// it changes nothing.
void LuaGuardHandleOperators(lua_State* L);

// A base class's method bound on a Lua class whose Lua bases do not include that class (the
// binding library converts `self` only along the bases it was told of). `self` is a reference,
// so nil is refused as a `self` that is not an object; the result is returned as a copy.
template <class Derived, class M, M Method>
struct LuaMethodOnOf;

template <class Derived, class C, class R, class... A, R (C::*Method)(A...)>
struct LuaMethodOnOf<Derived, R (C::*)(A...), Method> {
    static std::decay_t<R> Call(Derived& self, A... args) { return (self.*Method)(args...); }
};

template <class Derived, class C, class R, class... A, R (C::*Method)(A...) const>
struct LuaMethodOnOf<Derived, R (C::*)(A...) const, Method> {
    static std::decay_t<R> Call(const Derived& self, A... args) { return (self.*Method)(args...); }
};

template <class Derived, auto Method>
using LuaMethodOn = LuaMethodOnOf<Derived, decltype(Method), Method>;

// What becomes of an object a script's constructor made once the script's value is collected:
// nothing, unless its class says otherwise (an overload for the class, found by its namespace).
inline void LuaConstructedValueCollected(const volatile void*) {}

// A member object (a screen's timer, a game object's animation, a button's sprites) reaches Lua
// as a weak handle, never as the pointer or reference that its owner's getter answers: the owner
// may replace or delete it while the script keeps it.
template <class T>
CWeakHandle<T> WeakHandleTo(T* object) {
    return object;
}
template <class T>
CWeakHandle<T> WeakHandleTo(T& object) {
    return &object;
}

template <class M, M Method>
struct LuaMemberHandleOf;

template <class C, class R, class... A, R (C::*Method)(A...)>
struct LuaMemberHandleOf<R (C::*)(A...), Method> {
    static auto Call(C& self, A... args) { return WeakHandleTo((self.*Method)(args...)); }
};

template <class C, class R, class... A, R (C::*Method)(A...) const>
struct LuaMemberHandleOf<R (C::*)(A...) const, Method> {
    static auto Call(const C& self, A... args) { return WeakHandleTo((self.*Method)(args...)); }
};

template <auto Method>
using LuaMemberHandle = LuaMemberHandleOf<decltype(Method), Method>;

// Lets the binding library raise CDestroyedObjectError as a Lua error with its full message. The
// holder below calls it before it throws, so every Lua state has it; repeating it does nothing.
void InstallDestroyedObjectErrors();

// A lighter way into the few methods that scripts call on every object every frame (an entity's
// position and angle), where the binding library's dispatch (overload resolution, converters, the
// cast of `self`) costs several times the method. Install puts, in place of a method of Class's
// Lua class, a function that calls the method itself where the call is plainly good (self a live,
// non-const object of Class, then exactly as many numbers as the method takes floats) and hands
// every other call to the library's own function, run in its place on the same stack and with the
// same upvalues: overloads, errors and their messages stay the library's. Install right after
// Class is registered: the classes derived from it copy its methods then, the direct ones with
// them, and a derived class's own overload of a name still joins the library function under it.
//
//     LuaDirectCall<CEntity, &CEntity::SetXY>::Install(L, "SetXY");
//
// Install answers whether a function of the library's was there to be replaced.
bool LuaReplaceWithDirectCall(lua_State* L, const std::type_info& type, const char* name, lua_CFunction direct,
                              lua_CFunction* library);
// `self` (index 1) as Class, or null where the library's conversion would refuse it or throw
// (a destroyed object).
void* LuaDirectSelf(lua_State* L, luabind::detail::class_id target);

template <class Class, class M, M Method>
struct LuaDirectCallOf;

template <class Class, class Owner, class... A, void (Owner::*Method)(A...)>
struct LuaDirectCallOf<Class, void (Owner::*)(A...), Method> {
    static_assert(std::is_base_of_v<Owner, Class>);
    static_assert((std::is_same_v<A, float> && ...), "direct calls take floats only");

    static int Call(lua_State* L) {
        if (lua_gettop(L) == 1 + static_cast<int>(sizeof...(A)) && NumbersFrom(L, std::index_sequence_for<A...>{})) {
            if (void* self = LuaDirectSelf(L, luabind::detail::registered_class<Class>::id)) {
                // As the library does: an exception becomes the script's error once its handlers
                // have made the message.
                try {
                    Invoke(L, static_cast<Class*>(self), std::index_sequence_for<A...>{});
                    return 0;
                } catch (...) {
                    luabind::detail::handle_exception_aux(L);
                }
                return lua_error(L);
            }
        }
        return library(L);
    }

    static bool Install(lua_State* L, const char* name) {
        return LuaReplaceWithDirectCall(L, typeid(Class), name, &Call, &library);
    }

private:
    static inline lua_CFunction library = nullptr;

    template <size_t... I>
    static bool NumbersFrom(lua_State* L, std::index_sequence<I...>) {
        return ((lua_type(L, static_cast<int>(I) + 2) == LUA_TNUMBER) && ...);
    }
    template <size_t... I>
    static void Invoke(lua_State* L, Class* self, std::index_sequence<I...>) {
        (self->*Method)(static_cast<float>(lua_tonumber(L, static_cast<int>(I) + 2))...);
    }
};

template <class Class, auto Method>
using LuaDirectCall = LuaDirectCallOf<Class, decltype(Method), Method>;

}  // namespace OstrinEngine

namespace luabind::detail {

// What Lua keeps of a weak handle: the one place where every use from Lua is checked.
//
// Decision: the holder fits the 32 bytes the binding library keeps inside each Lua value; a larger
// one it would take from an unchecked malloc, one per handle a script is given (at the memory
// limit, a null it builds into). So it keeps the handle and the object's dynamic class, and finds
// the most derived object again when it casts (the object is alive then); the last cast is cached
// in the base's tail padding as the target's id, the score and the pointer's offset, where they fit.
template <class T, class Pointee>
class pointer_holder<OstrinEngine::CWeakHandle<T>, Pointee> : public instance_holder {
public:
    using Handle = OstrinEngine::CWeakHandle<T>;

    pointer_holder(Handle handle, class_id dynamicClass, void*)
        : instance_holder(false), handle_(std::move(handle)), dynamicClass_(dynamicClass) {
        static_assert(sizeof(pointer_holder) <= 32, "kept inside the Lua value: the library's instance buffer");
    }

    std::pair<void*, int> get(cast_graph const& casts, class_id target) const override {
        // The handle itself, for a binding that takes one: it may read null, and may be asked.
        if (target == registered_class<Handle>::id) return {&handle_, 0};
        // Any handle, for the engine's own questions (LuaWeakHandleAt): never refused.
        if (target == registered_class<OstrinEngine::CWeakHandleBase>::id)
            return {static_cast<OstrinEngine::CWeakHandleBase*>(&handle_), 0};
        T* object = handle_.Get();
        if (!object) {
            OstrinEngine::InstallDestroyedObjectErrors();
            throw OstrinEngine::CDestroyedObjectError(&handle_, dynamicClass_, registered_class<T>::id);
        }
        // The same target gives the same pointer for as long as the object lives: the cast is
        // made once (a search of the class graph, most of a call's cost into a derived class).
        char* const base = reinterpret_cast<char*>(object);
        if (castTarget_ != kNoCast && target == castTarget_) return {base + castOffset_, castScore_};
        void* dynamicPointer = object;
        if constexpr (std::is_polymorphic_v<T>) dynamicPointer = dynamic_cast<void*>(object);
        const std::pair<void*, int> cast =
            casts.cast(object, registered_class<T>::id, target, dynamicClass_, dynamicPointer);
        if (!cast.first) return cast;
        const std::ptrdiff_t offset = static_cast<char*>(cast.first) - base;
        if (target < kNoCast && cast.second >= INT8_MIN && cast.second <= INT8_MAX && offset >= INT32_MIN &&
            offset <= INT32_MAX) {
            castTarget_ = static_cast<std::uint16_t>(target);
            castScore_ = static_cast<std::int8_t>(cast.second);
            castOffset_ = static_cast<std::int32_t>(offset);
        }
        return cast;
    }

    // A value that a script's constructor made (the binding library names the class as Pointee)
    // lets its class decide what becomes of an object the script owned.
    ~pointer_holder() override {
        if constexpr (!std::is_same_v<Pointee, void const>) {
            if (T* object = handle_.Get()) LuaConstructedValueCollected(object);
        }
    }

    void release() override { throw std::runtime_error("luabind: a weak handle cannot pass ownership"); }

private:
    static constexpr std::uint16_t kNoCast = UINT16_MAX;
    // Declared first, so that they share the padding after the base's flag.
    mutable std::int8_t castScore_ = 0;
    mutable std::uint16_t castTarget_ = kNoCast;
    mutable std::int32_t castOffset_ = 0;
    mutable Handle handle_;
    class_id dynamicClass_;
};

}  // namespace luabind::detail

namespace OstrinEngine {
template <class T>
constexpr bool kNeverTrue = false;
}  // namespace OstrinEngine

namespace luabind {

// A handle to nothing (a getter that found nothing, or a target already gone) reaches Lua as nil,
// as a null pointer does: scripts test what a getter found with `~= nil`.
template <class T>
struct default_converter<OstrinEngine::CWeakHandle<T>> : detail::value_converter {
    using detail::value_converter::apply;
    void apply(lua_State* L, const OstrinEngine::CWeakHandle<T>& handle) {
        if (!handle.Get()) {
            lua_pushnil(L);
            return;
        }
        detail::value_converter::apply(L, handle);
    }
};

template <class T>
struct default_converter<const OstrinEngine::CWeakHandle<T>&> : default_converter<OstrinEngine::CWeakHandle<T>> {};

// The rule at the Lua boundary, made the compiler's: a raw pointer or reference to an object the
// engine deletes or replaces (a CWeakTarget) still comes in from Lua as an argument, but a binding
// that hands one to Lua (a result, a property, a global, an argument of a call into Lua) does
// not build. Hand out CWeakHandle<T> (LuaMemberHandle for an owner's getter) instead.
template <class T>
struct default_converter<T*, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>
    : std::conditional_t<std::is_const_v<T>, detail::const_pointer_converter, detail::pointer_converter> {
    using Library = std::conditional_t<std::is_const_v<T>, detail::const_pointer_converter, detail::pointer_converter>;
    using Library::apply;
    void apply(lua_State*, T*) {
        static_assert(OstrinEngine::kNeverTrue<T>,
                      "an object the engine deletes or replaces reaches Lua as CWeakHandle<T>, never as T* "
                      "(the rule at the Lua boundary, util/LuaBinding.h)");
    }
};

template <class T>
struct default_converter<T&, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>
    : std::conditional_t<std::is_const_v<T>, detail::const_ref_converter, detail::ref_converter> {
    using Library = std::conditional_t<std::is_const_v<T>, detail::const_ref_converter, detail::ref_converter>;
    using Library::apply;
    void apply(lua_State*, T&) {
        static_assert(OstrinEngine::kNeverTrue<T>,
                      "an object the engine deletes or replaces reaches Lua as CWeakHandle<T>, never as T& "
                      "(the rule at the Lua boundary, util/LuaBinding.h)");
    }
};

// A value handed over as such (a global set from a pointer: `luabind::object(L, pointer)`) comes
// as a const pointer or a reference to one, which the library converts as a pointer: the same rule.
template <class T>
struct default_converter<T* const, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>> : default_converter<T*> {};

template <class T>
struct default_converter<T* const&, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>> : default_converter<T*> {};

}  // namespace luabind
