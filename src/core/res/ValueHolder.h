#pragma once
// The engine's one reference count and the one handle that holds a counted reference: the texture
// and font cache hands its values out through it (core/res/ValueHolderPointer.h), and the core
// counts its users with it (core/CoreReference.h).
//
// Every live handle holds one reference on its target and gives it back exactly once, however it
// is copied, moved, assigned (to itself included) or released. What taking a reference and giving
// it back mean, including what happens to the target at zero, is the Counting's:
//
//     struct Counting {
//         static void AddRef(Target*);     // one more reference on a target already held
//         static void Release(Target*);    // gives one back; at zero, the owner frees the target
//         static Value Get(Target*);       // what the handle answers for its target
//     };
//
// A handle is a plain pointer without a lock of its own: handles are copied on the main thread only
// (the platform's threads never call into the engine).
#include <atomic>
#include <cstdint>
#include <utility>

namespace OstrinEngine {

class CRefCounter {
public:
    virtual ~CRefCounter() = default;

    // Both answer the count after the change.
    int32_t AddRef() { return ++count_; }
    int32_t Release() { return --count_; }
    int32_t GetCount() const { return count_; }

private:
    std::atomic<int32_t> count_{0};
};

template <class Target, class Counting>
class CCountedRef {
public:
    using Value = decltype(Counting::Get(std::declval<Target*>()));

    // Marks a constructor argument as a reference the caller has already taken.
    struct Taken {};

    // Empty: holds nothing, Get answers Value().
    CCountedRef() = default;
    // Takes a reference of its own on the target (null: empty).
    explicit CCountedRef(Target* target) : target_(target) {
        if (target_) Counting::AddRef(target_);
    }
    // Keeps the reference the caller took on the target (null: empty).
    CCountedRef(Taken, Target* target) noexcept : target_(target) {}
    CCountedRef(const CCountedRef& other) : target_(other.target_) {
        if (target_) Counting::AddRef(target_);
    }
    CCountedRef(CCountedRef&& other) noexcept : target_(std::exchange(other.target_, nullptr)) {}
    // By value: the new reference is taken before the old one goes, so assigning a handle on the
    // same target (or the handle itself) never frees it in between.
    CCountedRef& operator=(CCountedRef other) noexcept {
        std::swap(target_, other.target_);
        return *this;
    }
    ~CCountedRef() { Release(); }

    // Gives this handle's reference back now and empties it: a later Release gives nothing.
    void Release() {
        if (target_) Counting::Release(std::exchange(target_, nullptr));
    }
    // One more reference on the target, which this handle never gives back: for an owner that
    // keeps one of its own.
    void AddRef() {
        if (target_) Counting::AddRef(target_);
    }

    bool IsValid() const { return target_ != nullptr; }
    explicit operator bool() const { return IsValid(); }
    Value Get() const { return target_ ? Counting::Get(target_) : Value(); }
    Target* GetTarget() const { return target_; }

private:
    Target* target_ = nullptr;
};

// Holds a value for its handles; what the value owns is the owner's business (the cache frees
// textures and deletes fonts).
template <class T>
class CValueHolder : public CRefCounter {
public:
    explicit CValueHolder(T held) : value(held) {}

    T value;
};

}  // namespace OstrinEngine
