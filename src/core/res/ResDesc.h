#pragma once
// A resource declared in a resource script (or made on the fly by the manager): it remembers the
// parameters and creates the resource on the first Get. The manager owns every descriptor and,
// through it, every resource; callers of Get never free what they get.
#include <cstdint>
#include <string>

namespace OstrinEngine {

class OST;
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
    virtual ~ResDesc();
    ResDesc& operator=(const ResDesc&) = delete;

    // The resource, created on the first call and kept; 0 when it cannot be made now (the next
    // call tries again). Pointers and core handles travel as integers here; the manager's typed
    // getters turn them back.
    virtual uintptr_t Get(ostResourceManager* manager) = 0;
    // Frees the resource; the descriptor stays and a later Get creates it again.
    virtual void Free() = 0;
    // A new descriptor with this one's parameters and nothing created: "Kind Name : Base".
    virtual ResDesc* Clone() const = 0;

    ResKind Kind() const { return kind_; }
    bool IsCreated() const { return handle != 0; }

    std::string name;
    int resgroup = 0;
    uintptr_t handle = 0;
    ResDesc* next = nullptr;  // the next (older) descriptor of the same kind

protected:
    explicit ResDesc(ResKind kind);
    // Parameters only: the copy has no resource and no list link.
    ResDesc(const ResDesc& other);

    OST* core_;  // every descriptor holds a reference on the core for its whole life

private:
    ResKind kind_;
};

}  // namespace OstrinEngine
