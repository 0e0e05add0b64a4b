// Decision: entities, their animations and the Lua state take memory from pools of their own
// (blocks by size class from 64 kB chunks; the C heap's under the address sanitizer), so a game's
// tables and objects made in one loop do not lie interleaved. A block never goes back to the C
// heap, so Debug builds fill a freed one with 0xDD past its free-list link: a use after free reads
// garbage that stands out rather than the old values. Release builds (NDEBUG) leave it as it is.
#include "util/BlockPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define OSTRIN_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTRIN_BLOCKS_FROM_HEAP 1
#endif
#endif
#ifdef OSTRIN_BLOCKS_FROM_HEAP
#include <sanitizer/asan_interface.h>
#endif

namespace OstrinEngine {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

bool BlockPool::Pooled() {
#ifdef OSTRIN_BLOCKS_FROM_HEAP
    return false;
#else
    return true;
#endif
}

bool BlockPool::MarksFreedBlocks() {
#if defined(OSTRIN_BLOCKS_FROM_HEAP) || !defined(NDEBUG)
    return true;
#else
    return false;
#endif
}

bool BlockPool::IsPoisoned(const void* block, std::size_t size) const {
#ifdef OSTRIN_BLOCKS_FROM_HEAP
    (void)size;
    return __asan_address_is_poisoned(block) != 0;
#else
    if (!MarksFreedBlocks() || !InPool(size)) return false;
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::all_of(bytes + sizeof(FreeBlock), bytes + BytesOf(size), [](unsigned char b) { return b == kPoison; });
#endif
}

BlockPool::~BlockPool() {
    for (void* chunk : chunks_) std::free(chunk);
}

void* BlockPool::Allocate(std::size_t size) {
    if (!InPool(size)) return std::malloc(size != 0 ? size : 1);
    SizeClass& sizeClass = classes_[ClassOf(size)];
    if (FreeBlock* block = sizeClass.free) {
        sizeClass.free = block->next;
        return block;
    }
    const std::size_t blockBytes = BytesOf(size);
    if (sizeClass.next == nullptr || static_cast<std::size_t>(sizeClass.end - sizeClass.next) < blockBytes) {
        void* chunk = std::malloc(kChunkBytes);
        if (!chunk) return nullptr;
        // Lua's allocator calls this from C: out of memory is an answer, never an exception.
        try {
            chunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            return nullptr;
        }
        sizeClass.next = static_cast<char*>(chunk);
        sizeClass.end = sizeClass.next + kChunkBytes;
    }
    void* block = sizeClass.next;
    sizeClass.next += blockBytes;
    return block;
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!InPool(size)) {
        std::free(block);
        return;
    }
    SizeClass& sizeClass = classes_[ClassOf(size)];
    sizeClass.free = new (block) FreeBlock{sizeClass.free};
#ifndef NDEBUG
    std::memset(static_cast<char*>(block) + sizeof(FreeBlock), kPoison, BytesOf(size) - sizeof(FreeBlock));
#endif
}

void* BlockPool::Resize(void* block, std::size_t oldSize, std::size_t newSize) {
    if (!block) return Allocate(newSize);
    const bool wasPooled = InPool(oldSize), pooled = InPool(newSize);
    if (!wasPooled && !pooled) return std::realloc(block, newSize != 0 ? newSize : 1);
    if (wasPooled && pooled && ClassOf(oldSize) == ClassOf(newSize)) return block;
    void* fresh = Allocate(newSize);
    if (!fresh) {
        // A smaller block of another class could not be had: the old one serves. Freed later
        // under the smaller size, it joins that class (or, from the C heap, stays pooled).
        return newSize <= oldSize ? block : nullptr;
    }
    std::memcpy(fresh, block, std::min(oldSize, newSize));
    Free(block, oldSize);
    return fresh;
}

}  // namespace OstrinEngine
