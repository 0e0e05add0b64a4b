#pragma once
// A shared value with a reference count: what the texture and font cache hands out handles on.
#include <atomic>
#include <cstdint>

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

// Holds a value for its handles; what the value owns is the owner's business (the cache frees
// textures and deletes fonts).
template <class T>
class CValueHolder : public CRefCounter {
public:
    explicit CValueHolder(T held) : value(held) {}

    T value;
};

}  // namespace OstrinEngine
