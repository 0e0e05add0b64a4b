#pragma once
// The memory of entities and of their pictures, kept apart from the rest of the heap.
//
// A game makes its objects in a loop: a Lua table of its own, then an entity (and the entity's
// copy of its animation), then the next table. From one heap, the entities lie between the
// script's tables, and the script's walk over its tables every frame touches three times the
// memory it would otherwise, in another cache line for nearly every field. Blocks of these
// classes come from chunks of their own, by size class; freed blocks are reused for blocks of
// the same class and chunks live as long as the process. Main thread only, like the scene.
// Under the address sanitizer every block is the global heap's, so that a freed entity is still
// caught when something reaches it.
#include <cstddef>

namespace OstrinEngine {

void* AllocateSceneBlock(std::size_t size);
// `size` is the one the block was allocated with.
void FreeSceneBlock(void* block, std::size_t size) noexcept;
// False under the address sanitizer, where every block is the global heap's.
bool SceneBlocksArePooled();

// Gives a class (and everything derived from it) blocks of the scene's memory.
#define OSTRIN_SCENE_MEMORY                                                                          \
    static void* operator new(std::size_t size) { return ::OstrinEngine::AllocateSceneBlock(size); } \
    static void operator delete(void* block, std::size_t size) noexcept {                            \
        ::OstrinEngine::FreeSceneBlock(block, size);                                                 \
    }

}  // namespace OstrinEngine
