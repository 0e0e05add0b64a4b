// A pool's resizing, as Lua's allocator uses it: contents kept across classes and the C heap,
// a block kept where its class does not change and handed back to its class when it moves;
// freed blocks marked as such until they are taken again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/BlockPool.h"

namespace OstrinEngine {
namespace {

bool Holds(const void* block, std::size_t size, unsigned char value) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

TEST(BlockPoolTest, ResizingKeepsTheContentsAcrossClassesAndTheHeap) {
    BlockPool pool;
    // Grows through classes and past the largest pooled size, then shrinks back down.
    const std::size_t sizes[] = {8, 17, 100, 1024, 1025, 5000, 3000, 1000, 40, 1};
    void* block = pool.Allocate(sizes[0]);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, sizes[0]);
    std::size_t size = sizes[0];
    for (std::size_t next : sizes) {
        SCOPED_TRACE(::testing::Message() << size << " -> " << next);
        void* resized = pool.Resize(block, size, next);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(resized) % 16, 0u);
        ASSERT_TRUE(Holds(resized, std::min(size, next), 0x5A));
        std::memset(resized, 0x5A, next);
        block = resized;
        size = next;
    }
    pool.Free(block, size);
}

TEST(BlockPoolTest, ABlockStaysWhereItsClassDoesNotChange) {
    if (!BlockPool::Pooled()) GTEST_SKIP() << "the sanitizer build takes every block from the global heap";
    BlockPool pool;
    void* block = pool.Allocate(33);
    EXPECT_EQ(pool.Resize(block, 33, 48), block);  // the class of 33 to 48 bytes
    void* moved = pool.Resize(block, 48, 49);
    EXPECT_NE(moved, block);
    // The old block went back to its class.
    void* again = pool.Allocate(40);
    EXPECT_EQ(again, block);
    pool.Free(again, 40);
    pool.Free(moved, 49);
}

TEST(BlockPoolTest, AFreedBlockIsPoisonedUntilItIsTakenAgain) {
    if (!BlockPool::MarksFreedBlocks()) GTEST_SKIP() << "release builds leave freed blocks as they are, for speed";
    BlockPool pool;
    // The smallest class (the free-list link and one word), classes between, the largest.
    const std::size_t sizes[] = {1, 16, 17, 200, 1024};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        void* first = pool.Allocate(size);
        void* second = pool.Allocate(size);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::memset(first, 0x5A, size);
        std::memset(second, 0x5A, size);
        pool.Free(first, size);
        pool.Free(second, size);
        EXPECT_TRUE(pool.IsPoisoned(first, size));
        EXPECT_TRUE(pool.IsPoisoned(second, size));
        // Both are taken again, so the free list survived the poisoning, and take writes apart.
        void* again = pool.Allocate(size);
        void* againToo = pool.Allocate(size);
        if (BlockPool::Pooled()) {
            EXPECT_EQ(again, second);
            EXPECT_EQ(againToo, first);
        }
        std::memset(again, 0x3C, size);
        std::memset(againToo, 0xC3, size);
        EXPECT_TRUE(Holds(again, size, 0x3C));
        EXPECT_TRUE(Holds(againToo, size, 0xC3));
        pool.Free(again, size);
        pool.Free(againToo, size);
    }
}

}  // namespace
}  // namespace OstrinEngine
