#pragma once
// One reference to the core (`ostCreate`), given back when its holder dies.
#include <cstddef>
#include <utility>

#include "core/OST.h"

namespace OstrinEngine {

// A copy takes a reference of its own; a moved-from holder holds none and gives none back, so
// each reference taken is released exactly once.
class CoreReference {
public:
    CoreReference() : core_(ostCreate()) {}
    // Holds none until a reference is assigned to it.
    explicit CoreReference(std::nullptr_t) : core_(nullptr) {}
    CoreReference(const CoreReference& other) : core_(other.core_ ? ostCreate() : nullptr) {}
    CoreReference(CoreReference&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
    CoreReference& operator=(CoreReference other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~CoreReference() { Reset(); }

    // Gives the reference back now.
    void Reset() {
        if (core_) std::exchange(core_, nullptr)->Release();
    }

    OST* Get() const { return core_; }
    OST* operator->() const { return core_; }
    OST& operator*() const { return *core_; }
    explicit operator bool() const { return core_ != nullptr; }

private:
    OST* core_;
};

}  // namespace OstrinEngine
