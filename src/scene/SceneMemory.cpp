#include "scene/SceneMemory.h"

#include <new>

#include "util/BlockPool.h"

namespace OstrinEngine {
namespace {

BlockPool& ThePool() {
    static BlockPool* pool = new BlockPool;  // never destroyed: entities die after every static
    return *pool;
}

}  // namespace

void* AllocateSceneBlock(std::size_t size) {
    void* block = ThePool().Allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeSceneBlock(void* block, std::size_t size) noexcept { ThePool().Free(block, size); }

}  // namespace OstrinEngine
