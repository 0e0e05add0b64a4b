// The holder of a core reference: each reference it takes is given back once, by whoever holds
// it last.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/CoreReference.h"
#include "platform/fake/FakeServices.h"

namespace OstrinEngine {
namespace {

constexpr int kMark = 37;

// No core lives between the tests; a state set on one lives exactly as long as that core.
class CoreReferenceTest : public ::testing::Test {
protected:
    void SetUp() override { platform::InstallFakes(); }
    void TearDown() override { platform::Reset(); }

    static void Mark(const CoreReference& reference) { reference->System_SetStateInt(OST_FXVOLUME, kMark); }
    // Whether the marked core still lives; looked at through a reference of the core's own rule,
    // not through the holder under test.
    static bool MarkedCoreLives() {
        OST* core = ostCreate();
        const bool lives = core->System_GetStateInt(OST_FXVOLUME) == kMark;
        core->Release();
        return lives;
    }
};

TEST_F(CoreReferenceTest, EachHolderGivesBackItsOwnReferenceOnce) {
    std::optional<CoreReference> first(std::in_place), second(std::in_place);
    ASSERT_TRUE(*first);
    EXPECT_EQ(first->Get(), second->Get());
    Mark(*first);
    second.reset();
    EXPECT_TRUE(MarkedCoreLives());  // the second gave back one reference, not the first's too
    first.reset();
    EXPECT_FALSE(MarkedCoreLives());  // and the first gave back the last
}

TEST_F(CoreReferenceTest, MovedFromHolderGivesBackNothing) {
    std::optional<CoreReference> from(std::in_place);
    Mark(*from);
    OST* const core = from->Get();
    std::optional<CoreReference> to(std::in_place, std::move(*from));
    EXPECT_FALSE(*from);
    EXPECT_EQ(from->Get(), nullptr);
    EXPECT_EQ(to->Get(), core);
    from.reset();
    EXPECT_TRUE(MarkedCoreLives());
    to.reset();
    EXPECT_FALSE(MarkedCoreLives());
}

TEST_F(CoreReferenceTest, AssignmentGivesBackWhatTheTargetHeld) {
    // Each case leaves exactly one reference in `target`, whatever it held before.
    struct Case {
        const char* name;
        bool targetHeld;
        bool byMove;
    };
    for (const Case& c : {Case{"move into a holder", true, true}, Case{"move into an empty one", false, true},
                          Case{"copy into a holder", true, false}, Case{"copy into an empty one", false, false}}) {
        SCOPED_TRACE(c.name);
        std::optional<CoreReference> source(std::in_place);
        Mark(*source);
        std::optional<CoreReference> target(std::in_place, nullptr);
        if (c.targetHeld) *target = CoreReference();
        if (c.byMove)
            *target = std::move(*source);
        else
            *target = *source;
        EXPECT_EQ(static_cast<bool>(*source), !c.byMove);
        source.reset();
        EXPECT_TRUE(MarkedCoreLives());
        target.reset();
        EXPECT_FALSE(MarkedCoreLives());
    }
}

TEST_F(CoreReferenceTest, CopyOfAnEmptyHolderTakesNothing) {
    const CoreReference empty(nullptr);
    const CoreReference copy(empty);
    EXPECT_FALSE(copy);
    // Nothing was taken, so nothing keeps a marked core alive.
    {
        const CoreReference only;
        Mark(only);
    }
    EXPECT_FALSE(MarkedCoreLives());
}

TEST_F(CoreReferenceTest, SelfAssignmentKeepsTheOneReference) {
    std::optional<CoreReference> holder(std::in_place);
    Mark(*holder);
    CoreReference& same = *holder;
    *holder = same;
    EXPECT_TRUE(*holder);
    EXPECT_TRUE(MarkedCoreLives());
    holder.reset();
    EXPECT_FALSE(MarkedCoreLives());
}

TEST_F(CoreReferenceTest, ReleaseGivesBackAtOnceAndOnlyOnce) {
    {
        CoreReference holder;
        Mark(holder);
        holder.Release();
        EXPECT_FALSE(holder);
        EXPECT_FALSE(MarkedCoreLives());
    }
    OST* kept = ostCreate();
    kept->System_SetStateInt(OST_FXVOLUME, kMark);
    {
        CoreReference holder;
        holder.Release();
        holder.Release();
    }
    // Two Releases and the destructor gave back one reference between them, not the kept one.
    EXPECT_TRUE(MarkedCoreLives());
    kept->Release();
    EXPECT_FALSE(MarkedCoreLives());
}

}  // namespace
}  // namespace OstrinEngine
