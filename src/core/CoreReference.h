#pragma once
// One reference to the core (`ostCreate`), given back when its holder dies: the engine's counted
// handle (core/res/ValueHolder.h) over the core's own count, which `ostCreate` takes and
// `OST::Release` gives back.
#include <cstddef>

#include "core/OST.h"
#include "core/res/ValueHolder.h"

namespace OstrinEngine {

struct CoreCounting {
    static void AddRef(OST*) { ostCreate(); }
    static void Release(OST* core) { core->Release(); }
    static OST* Get(OST* core) { return core; }
};

class CoreReference : public CCountedRef<OST, CoreCounting> {
public:
    // ostCreate makes the core on its first reference, so a holder also starts it.
    CoreReference() : CCountedRef(Taken{}, ostCreate()) {}
    // Holds none until a reference is assigned to it.
    explicit CoreReference(std::nullptr_t) {}

    OST* operator->() const { return GetTarget(); }
    OST& operator*() const { return *GetTarget(); }
};

}  // namespace OstrinEngine
