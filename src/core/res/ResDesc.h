#pragma once
// A resource declared in a resource script (or made on the fly by the manager): it remembers the
// parameters and creates the resource on the first Get. The manager owns every descriptor and,
// through it, every resource; callers never free what the manager hands them.
#include <cstdint>
#include <string>

#include "core/CoreReference.h"
#include "core/OST.h"

namespace OstrinEngine {

class ostResourceManager;

// The manager's lists, one per kind, in this order.
enum ResKind {
    RES_SCRIPT = 0,
    RES_RESOURCE = 1,
    RES_TEXTURE = 2,
    RES_EFFECT = 3,
    RES_MUSIC = 4,
    RES_STREAM = 5,
    RES_TARGET = 6,
    RES_SPRITE = 7,
    RES_ANIMATION = 8,
    RES_FONT = 9,
    RES_PARTICLE = 10,
    RES_DISTORT = 11,
    RES_STRTABLE = 12,
    RES_KINDS = 13,
};

class ResDesc {
public:
    virtual ~ResDesc() = default;
    ResDesc& operator=(const ResDesc&) = delete;

    // Creates the resource unless it exists; whether it exists now (when not, the next call
    // tries again). Each kind hands out what it made through its own typed getter.
    virtual bool Get(ostResourceManager* manager) = 0;
    // Frees the resource; the descriptor stays and a later Get creates it again.
    virtual void Free() = 0;
    virtual bool IsCreated() const = 0;
    // A new descriptor with this one's parameters and nothing created: "Kind Name : Base".
    virtual ResDesc* Clone() const = 0;

    ResKind Kind() const { return kind_; }

    std::string name;
    // Where a script declared it ("Data\Resources.res, line 3"), for the log; empty for one
    // made on the fly.
    std::string declaredAt;
    int resgroup = 0;
    ResDesc* next = nullptr;  // the next (older) descriptor of the same kind

protected:
    explicit ResDesc(ResKind kind);
    // Parameters only: the copy has no resource and no list link.
    ResDesc(const ResDesc& other);

    CoreReference core_;  // every descriptor holds a reference on the core for its whole life

private:
    ResKind kind_;
};

// What a descriptor made: a core handle or an object pointer, freed by Release when replaced,
// reset or destroyed. A descriptor's copy takes its parameters only, so a copy of this is empty.
template <class T, class Release>
class ResOwned {
public:
    ResOwned() = default;
    ResOwned(const ResOwned&) {}
    ResOwned& operator=(const ResOwned&) = delete;
    ~ResOwned() { Reset(); }

    T Get() const { return value_; }
    explicit operator bool() const { return static_cast<bool>(value_); }
    void Reset(T value = T()) {
        const T old = value_;
        value_ = value;
        if (old && old != value) Release()(old);
    }

private:
    T value_{};
};

// Frees with the core's own calls.
struct ResFreeTexture {
    void operator()(ostTexture texture) const;
};
struct ResFreeTarget {
    void operator()(ostTarget target) const;
};
struct ResFreeFile {
    void operator()(void* data) const;
};

}  // namespace OstrinEngine
