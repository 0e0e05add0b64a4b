#pragma once
// A counted handle on a value holder. Every live handle holds one reference; the handle that
// drops the last one hands the holder to its owner's release callback (or deletes it when there
// is no owner). A handle may be released, copied and assigned in any order, itself included,
// without dropping a reference it does not hold.
#include <mutex>
#include <utility>

#include "core/res/ValueHolder.h"

namespace OstrinEngine {

template <class T, class Owner>
class CValueHolderPointer {
public:
    using Holder = CValueHolder<T>;
    using ReleaseCallback = void (Owner::*)(Holder*);

    // Empty: IsValid false, Get answers T().
    CValueHolderPointer() = default;
    // A handle on the holder, with its own reference.
    CValueHolderPointer(Holder* holder, Owner* owner, ReleaseCallback callback)
        : holder_(holder), owner_(owner), callback_(callback) {
        if (holder_) holder_->AddRef();
    }
    CValueHolderPointer(const CValueHolderPointer& other) {
        std::lock_guard<std::mutex> lock(other.mutex_);
        holder_ = other.holder_;
        owner_ = other.owner_;
        callback_ = other.callback_;
        if (holder_) holder_->AddRef();
    }
    // Takes the other's reference; the other becomes empty.
    CValueHolderPointer(CValueHolderPointer&& other) noexcept {
        std::lock_guard<std::mutex> lock(other.mutex_);
        holder_ = std::exchange(other.holder_, nullptr);
        owner_ = std::exchange(other.owner_, nullptr);
        callback_ = std::exchange(other.callback_, nullptr);
    }
    virtual ~CValueHolderPointer() { Release(); }

    CValueHolderPointer& operator=(const CValueHolderPointer& other) {
        if (this == &other) return *this;
        Holder* holder;
        Owner* owner;
        ReleaseCallback callback;
        {
            // The new reference is taken before the old one is dropped, so a handle assigned a
            // handle on the same holder never frees it in between.
            std::lock_guard<std::mutex> lock(other.mutex_);
            holder = other.holder_;
            owner = other.owner_;
            callback = other.callback_;
            if (holder) holder->AddRef();
        }
        Adopt(holder, owner, callback);
        return *this;
    }
    CValueHolderPointer& operator=(CValueHolderPointer&& other) noexcept {
        if (this == &other) return *this;
        Holder* holder;
        Owner* owner;
        ReleaseCallback callback;
        {
            std::lock_guard<std::mutex> lock(other.mutex_);
            holder = std::exchange(other.holder_, nullptr);
            owner = std::exchange(other.owner_, nullptr);
            callback = std::exchange(other.callback_, nullptr);
        }
        Adopt(holder, owner, callback);
        return *this;
    }

    bool IsValid() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return holder_ != nullptr;
    }
    T Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return holder_ ? holder_->value : T();
    }
    // One more reference on the holder, which this handle's Release does not drop: for owners
    // that keep a reference of their own.
    void AddRef() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (holder_) holder_->AddRef();
    }
    // Drops this handle's reference and empties the handle, so a later Release (or the
    // destructor) drops nothing more.
    void Release() {
        Holder* holder;
        Owner* owner;
        ReleaseCallback callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holder = std::exchange(holder_, nullptr);
            owner = owner_;
            callback = callback_;
        }
        if (!holder || holder->Release() > 0) return;
        // The callback takes the owner's lock: it runs outside this handle's.
        if (owner && callback) {
            (owner->*callback)(holder);
        } else {
            delete holder;
        }
    }

private:
    // Drops the old reference, then keeps one the caller has already counted.
    void Adopt(Holder* holder, Owner* owner, ReleaseCallback callback) {
        Release();
        std::lock_guard<std::mutex> lock(mutex_);
        holder_ = holder;
        owner_ = owner;
        callback_ = callback;
    }

    Holder* holder_ = nullptr;
    Owner* owner_ = nullptr;
    ReleaseCallback callback_ = nullptr;
    mutable std::mutex mutex_;
};

}  // namespace OstrinEngine
