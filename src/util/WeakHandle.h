#pragma once
// A reference that knows when its target is gone.
//
// An object that others (the scene's lists, a script's Lua values) may keep beyond the current
// call derives from CWeakTarget; whoever keeps it keeps a CWeakHandle<T>, never a raw pointer:
//
//     CWeakHandle<Timer> timer(&screen->GetTimer());   // from a live T*
//     if (Timer* t = timer.Get()) t->Clear();           // null once the timer is gone
//
// Get() answers null from the moment the target's link is cut: by its destructor, or earlier by
// an owner that deletes it and wants handles to read null before any destructor runs (the
// entity manager does). A deleted target's address may be reused by a new object; the handle
// still answers null, because it follows the target's own link, not its address.
//
// The link is one small block per target, made on the first handle and shared by every handle to
// it; a handle is one pointer, copying it counts a reference (main thread only, like the scene and
// the script host).
//
// Lua holds such handles too: util/LuaBinding.h teaches the binding library to refuse, in one
// place, every use of a handle whose target is gone.
#include <cstddef>
#include <type_traits>

namespace OstrinEngine {

class CWeakTarget;

// The block that handles share: the target while it lives, null after.
struct CWeakLink {
    CWeakTarget* target = nullptr;
    std::size_t references = 0;
};

class CWeakTarget {
public:
    // A copy is another object, with no handles of its own yet.
    CWeakTarget(const CWeakTarget&) noexcept {}
    CWeakTarget& operator=(const CWeakTarget&) noexcept { return *this; }

    // Handles answer null from now on. The destructor does it; an owner may do it earlier.
    void CutLink();

protected:
    CWeakTarget() = default;
    ~CWeakTarget() { CutLink(); }

private:
    friend class CWeakHandleBase;
    CWeakLink* AcquireLink();

    CWeakLink* link_ = nullptr;
};

class CWeakHandleBase {
public:
    CWeakHandleBase() = default;
    explicit CWeakHandleBase(CWeakTarget* target) : link_(target ? target->AcquireLink() : nullptr) { Acquire(); }
    CWeakHandleBase(const CWeakHandleBase& other) : link_(other.link_) { Acquire(); }
    CWeakHandleBase& operator=(const CWeakHandleBase& other);
    ~CWeakHandleBase() { Drop(); }

    // The target while it exists, else null.
    CWeakTarget* GetTarget() const { return link_ ? link_->target : nullptr; }
    // Forgets the target.
    void Reset() { Drop(); }

    // Same target (two empty handles are equal; a dead one equals nothing but its copies).
    bool operator==(const CWeakHandleBase& other) const { return link_ == other.link_; }
    bool operator!=(const CWeakHandleBase& other) const { return link_ != other.link_; }

private:
    void Acquire() {
        if (link_) ++link_->references;
    }
    void Drop();

    CWeakLink* link_ = nullptr;
};

template <class T>
class CWeakHandle : public CWeakHandleBase {
public:
    CWeakHandle() = default;
    // Implicit on purpose: a T* becomes a handle wherever one is kept.
    CWeakHandle(T* target) : CWeakHandleBase(target) {}  // NOLINT(google-explicit-constructor)
    template <class U, class = std::enable_if_t<std::is_base_of<T, U>::value>>
    CWeakHandle(const CWeakHandle<U>& other) : CWeakHandleBase(other) {}  // NOLINT

    // The target while it exists, else null. The type was checked when the handle was made.
    T* Get() const { return static_cast<T*>(GetTarget()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return GetTarget() != nullptr; }
};

// What the Lua binding library asks of a smart pointer.
template <class T>
T* get_pointer(const CWeakHandle<T>& handle) {
    return handle.Get();
}

}  // namespace OstrinEngine

// The binding library keeps what Lua holds in a holder of its own; for weak handles that holder is
// ours (util/LuaBinding.h), so that a use after the target is gone is refused. Declared here so
// that a file that hands Lua a handle without that header does not build.
namespace luabind::detail {
template <class P, class Pointee>
class pointer_holder;
template <class T, class Pointee>
class pointer_holder<OstrinEngine::CWeakHandle<T>, Pointee>;
}  // namespace luabind::detail

// A weak target is what the engine deletes or replaces: it crosses into Lua only as a handle. The
// binding library's converters for a raw pointer or reference to one are ours (util/LuaBinding.h)
// and refuse to hand it to Lua at compile time. Declared here, beside CWeakTarget, so that no file
// that can name such a class converts it with the library's own converters.
namespace OstrinEngine {
template <class T>
constexpr bool kLuaTakesOnlyHandles = std::is_base_of<CWeakTarget, std::remove_cv_t<T>>::value;
}  // namespace OstrinEngine
namespace luabind {
template <class T, class Enable>
struct default_converter;
template <class T>
struct default_converter<T*, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>;
template <class T>
struct default_converter<T&, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>;
template <class T>
struct default_converter<T* const, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>;
template <class T>
struct default_converter<T* const&, std::enable_if_t<OstrinEngine::kLuaTakesOnlyHandles<T>>>;
}  // namespace luabind
