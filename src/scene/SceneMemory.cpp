#include "scene/SceneMemory.h"

#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define OSTRIN_SCENE_MEMORY_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTRIN_SCENE_MEMORY_FROM_HEAP 1
#endif
#endif

namespace OstrinEngine {
namespace {

#ifdef OSTRIN_SCENE_MEMORY_FROM_HEAP
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargestPooled = 1024;  // larger blocks are the global heap's
constexpr std::size_t kClasses = kLargestPooled / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* next = nullptr;  // the unused end of the newest chunk
    char* end = nullptr;
};

struct Pools {
    SizeClass classes[kClasses];
    std::vector<void*> chunks;  // kept reachable: the process's, not a leak
};

Pools& ThePools() {
    static Pools* pools = new Pools;  // never destroyed: entities die after every static
    return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* AllocateSceneBlock(std::size_t size) {
    if (kPooled && size != 0 && size <= kLargestPooled) {
        SizeClass& sizeClass = ThePools().classes[ClassOf(size)];
        if (FreeBlock* block = sizeClass.free) {
            sizeClass.free = block->next;
            return block;
        }
        const std::size_t blockBytes = (ClassOf(size) + 1) * kGranule;
        if (sizeClass.next == nullptr || static_cast<std::size_t>(sizeClass.end - sizeClass.next) < blockBytes) {
            void* chunk = std::malloc(kChunkBytes);
            if (!chunk) throw std::bad_alloc();
            ThePools().chunks.push_back(chunk);
            sizeClass.next = static_cast<char*>(chunk);
            sizeClass.end = sizeClass.next + kChunkBytes;
        }
        void* block = sizeClass.next;
        sizeClass.next += blockBytes;
        return block;
    }
    return ::operator new(size);
}

bool SceneBlocksArePooled() { return kPooled; }

void FreeSceneBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (kPooled && size != 0 && size <= kLargestPooled) {
        SizeClass& sizeClass = ThePools().classes[ClassOf(size)];
        sizeClass.free = new (block) FreeBlock{sizeClass.free};
        return;
    }
    ::operator delete(block);
}

}  // namespace OstrinEngine
