// The scene's own memory: blocks by size class, reused only for their class, freed through the
// dynamic type's size when an entity is deleted through its base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "scene/Entity.h"
#include "scene/SceneMemory.h"
#include "util/BlockPool.h"


namespace OstrinEngine {
namespace {


struct SmallEntity : CEntity {
    int value = 1;
};

struct LargeEntity : CEntity {
    char payload[300] = {};
};

TEST(SceneMemoryTest, LiveBlocksAreAlignedAndApart) {
    // Sizes across classes, the largest pooled one and beyond it.
    const std::size_t sizes[] = {1, 15, 16, 17, 100, 208, 424, 1023, 1024, 1025, 5000};
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (int round = 0; round < 50; ++round)
        for (std::size_t size : sizes) {
            auto* block = static_cast<char*>(AllocateSceneBlock(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
            std::memset(block, static_cast<int>(size & 0xFF), size);
            blocks.emplace_back(block, size);
        }
    std::vector<std::pair<char*, std::size_t>> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].first + sorted[i - 1].second, sorted[i].first) << "blocks overlap";
    // Every block still holds what was written into it.
    for (const auto& [block, size] : blocks)
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(static_cast<unsigned char>(block[i]), size & 0xFF);
    for (const auto& [block, size] : blocks) FreeSceneBlock(block, size);
}

TEST(SceneMemoryTest, FreedBlocksServeTheirOwnClassOnly) {
    if (!BlockPool::Pooled()) GTEST_SKIP() << "the sanitizer build takes every block from the global heap";
    void* a = AllocateSceneBlock(200);
    FreeSceneBlock(a, 200);
    void* other = AllocateSceneBlock(40);  // another class: not the freed block
    EXPECT_NE(other, a);
    void* again = AllocateSceneBlock(193);  // the same class of 16 bytes: the freed block
    EXPECT_EQ(again, a);
    FreeSceneBlock(other, 40);
    FreeSceneBlock(again, 193);
}

TEST(SceneMemoryTest, EntitiesDeletedThroughTheBaseReturnToTheirClass) {
    if (!BlockPool::Pooled()) GTEST_SKIP() << "the sanitizer build takes every block from the global heap";
    CEntity* large = new LargeEntity;
    CEntity* small = new SmallEntity;
    void* largeBlock = large;
    void* smallBlock = small;
    delete large;  // the virtual destructor hands the large size over
    delete small;
    // The blocks went back to the scene's classes of their own sizes.
    void* pooledSmall = AllocateSceneBlock(sizeof(SmallEntity));
    EXPECT_EQ(pooledSmall, smallBlock);
    FreeSceneBlock(pooledSmall, sizeof(SmallEntity));
    auto fresh = std::unique_ptr<CEntity>(new SmallEntity);
    EXPECT_EQ(static_cast<void*>(fresh.get()), smallBlock);
    auto freshLarge = std::unique_ptr<CEntity>(new LargeEntity);
    EXPECT_EQ(static_cast<void*>(freshLarge.get()), largeBlock);
    auto plain = std::make_unique<CEntity>();  // both freed blocks are taken again
    EXPECT_NE(static_cast<void*>(plain.get()), smallBlock);
    EXPECT_NE(static_cast<void*>(plain.get()), largeBlock);
}

}  // namespace
}  // namespace OstrinEngine
