#pragma once
// Blocks by size class, from chunks of their own, kept apart from the rest of the heap.
//
// What a game makes in one loop (a Lua table, an entity, the entity's picture, the next table)
// lies interleaved in one heap, and a walk over any one kind touches a cache line for nearly
// every field. A pool per kind keeps each kind together: blocks of up to kLargestPooled bytes
// come from 64 kB chunks, by class of 16 bytes; a freed block is reused for its class, and chunks
// live as long as the pool. Larger blocks are the C heap's. Not thread-safe: each pool has one
// owner thread. Under the address sanitizer every block is the C heap's, so that a use after a
// free is still caught. Debug builds fill a freed block, past its free-list link, with
// kPoison: pooled memory is never handed back, so a use after a free would otherwise read
// plausible old values.
#include <cstddef>
#include <vector>

namespace OstrinEngine {

class BlockPool {
public:
    static constexpr std::size_t kLargestPooled = 1024;
    // False under the address sanitizer.
    static bool Pooled();
    static constexpr unsigned char kPoison = 0xDD;
    // Whether a freed block is marked: filled with kPoison where pooled (debug builds only), or
    // poisoned by the address sanitizer.
    static bool MarksFreedBlocks();

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();  // frees the chunks: no block of the pool may be in use any more

    // 16-byte aligned; nullptr when out of memory.
    void* Allocate(std::size_t size);
    // `size` is the one the block was allocated (or last resized) with.
    void Free(void* block, std::size_t size) noexcept;
    // As realloc, for a block of this pool: the contents up to the smaller size are kept, and a
    // block that only shrinks is never lost (the old one is kept when no smaller one is had).
    // nullptr (the old block untouched) when out of memory.
    void* Resize(void* block, std::size_t oldSize, std::size_t newSize);
    // For a block freed with `size` and not taken again: whether it is still marked as free.
    bool IsPoisoned(const void* block, std::size_t size) const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        char* next = nullptr;  // the unused end of the class's newest chunk
        char* end = nullptr;
    };
    static constexpr std::size_t kGranule = 16;
    static bool InPool(std::size_t size) { return Pooled() && size != 0 && size <= kLargestPooled; }
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
    static std::size_t BytesOf(std::size_t size) { return (ClassOf(size) + 1) * kGranule; }

    SizeClass classes_[kLargestPooled / kGranule];
    std::vector<void*> chunks_;
};

}  // namespace OstrinEngine
