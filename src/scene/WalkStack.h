#pragma once
// The explicit stack of the scene's tree walks. Its first entries live in the walk's own frame, so
// a walk of a leaf or of a short chain asks the heap for nothing (setters and screen values walk
// every frame for every object); a deeper walk spills into a vector kept from the last deep one.
// Main thread only, like the scene.
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace OstrinEngine {

template <class T, std::size_t N = 32>
class WalkStack {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "a walk's entries are plain values");

public:
    WalkStack() = default;
    explicit WalkStack(const T& first) { push_back(first); }
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;
    ~WalkStack() {
        if (!spill_) return;
        spill_->clear();
        // A nested deep walk may have taken a vector of its own meanwhile: one is kept.
        if (!Kept()) {
            Kept() = spill_;
        } else {
            delete spill_;
        }
    }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T& back() { return size_ <= N ? inline_[size_ - 1] : (*spill_)[size_ - 1 - N]; }
    T& operator[](std::size_t i) { return i < N ? inline_[i] : (*spill_)[i - N]; }

    void push_back(const T& value) {
        if (size_ < N) {
            inline_[size_++] = value;
            return;
        }
        if (!spill_) {
            spill_ = Kept();
            Kept() = nullptr;
            if (!spill_) spill_ = new std::vector<T>();
        }
        spill_->push_back(value);
        ++size_;
    }

    void pop_back() {
        if (size_ > N) spill_->pop_back();
        --size_;
    }

private:
    static std::vector<T>*& Kept() {
        static std::vector<T>* kept = nullptr;  // process lifetime: walks may run at any teardown
        return kept;
    }

    std::array<T, N> inline_;
    std::size_t size_ = 0;
    std::vector<T>* spill_ = nullptr;
};

}  // namespace OstrinEngine
