#pragma once
// The memory of entities and of their pictures, kept apart from the rest of the heap (a
// `BlockPool` of their own, see util/BlockPool.h): a game makes its objects in a loop, a Lua
// table of its own, then an entity and the entity's copy of its animation, and from one heap the
// entities would lie between the script's tables. Main thread only, like the scene.
#include <cstddef>

namespace OstrinEngine {

void* AllocateSceneBlock(std::size_t size);
// `size` is the one the block was allocated with.
void FreeSceneBlock(void* block, std::size_t size) noexcept;

// Gives a class (and everything derived from it) blocks of the scene's memory.
#define OSTRIN_SCENE_MEMORY                                                                          \
    static void* operator new(std::size_t size) { return ::OstrinEngine::AllocateSceneBlock(size); } \
    static void operator delete(void* block, std::size_t size) noexcept {                            \
        ::OstrinEngine::FreeSceneBlock(block, size);                                                 \
    }

}  // namespace OstrinEngine
