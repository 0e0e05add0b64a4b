#pragma once
// A reference to an entity that knows when the entity is gone.
//
// The entity manager deletes entities when they are destroyed and at teardown, so whoever keeps
// an entity beyond the current call (a game object's particle systems, a screen's controls, a
// sound's owner, the Lua objects of scripts) keeps a CEntityHandle<T>, never a raw pointer:
//
//     CEntityHandle<CParticleSystem> system(particles);  // from a live T*
//     if (CParticleSystem* p = system.Get()) p->Render();  // null once the entity was deleted
//
// Get() answers null from the moment the entity's deletion starts (the manager cuts the link
// before the destructors run), so a destructor that reaches other entities through handles
// never sees a half-destroyed one. A deleted entity's address may be reused by a new entity;
// the handle still answers null, because it follows the entity's own link, not its address.
// Get() does not look at the destroyed flag: an entity flagged by Destroy() stays reachable
// until the manager deletes it (ask IsAlive() for that).
//
// The link is one small block per entity, made on the first handle and shared by every handle
// to it; a handle is one pointer, copying it counts a reference (main thread only, like the rest
// of the scene).
#include <cstddef>
#include <type_traits>

namespace OstrinEngine {

class CEntity;

// The block that handles share: the entity while it lives, null after.
struct CEntityLink {
    CEntity* entity = nullptr;
    std::size_t references = 0;
};

class CEntityHandleBase {
public:
    CEntityHandleBase() = default;
    explicit CEntityHandleBase(CEntity* entity);
    CEntityHandleBase(const CEntityHandleBase& other) : link_(other.link_) { Acquire(); }
    CEntityHandleBase& operator=(const CEntityHandleBase& other);
    ~CEntityHandleBase() { Drop(); }

    // The entity while it exists, else null.
    CEntity* GetEntity() const { return link_ ? link_->entity : nullptr; }
    // Forgets the entity.
    void Reset();

    // Same entity (two empty handles are equal; a dead one equals nothing but its copies).
    bool operator==(const CEntityHandleBase& other) const { return link_ == other.link_; }
    bool operator!=(const CEntityHandleBase& other) const { return link_ != other.link_; }

private:
    void Acquire() {
        if (link_) ++link_->references;
    }
    void Drop();

    CEntityLink* link_ = nullptr;
};

template <class T>
class CEntityHandle : public CEntityHandleBase {
public:
    CEntityHandle() = default;
    // Implicit on purpose: a T* becomes a handle wherever one is kept.
    CEntityHandle(T* entity) : CEntityHandleBase(entity) {}  // NOLINT(google-explicit-constructor)
    template <class U>
    CEntityHandle(const CEntityHandle<U>& other) : CEntityHandleBase(other) {  // NOLINT
        static_assert(std::is_base_of<T, U>::value || std::is_same<T, U>::value, "handles convert to a base only");
    }

    // The entity while it exists, else null. The type was checked when the handle was made.
    T* Get() const { return static_cast<T*>(GetEntity()); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return GetEntity() != nullptr; }
};

// What the Lua binding library asks of a smart pointer: a dead handle gives null, which it pushes
// as nil and refuses to call a method on.
template <class T>
T* get_pointer(const CEntityHandle<T>& handle) {
    return handle.Get();
}

}  // namespace OstrinEngine
