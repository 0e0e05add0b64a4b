/*
 * Checks two clocks. The fake one moves only when Advance, Sleep, SleepUntil, SetMilliseconds or
 * its per-read auto-advance moves it, and it counts its sleeps. The POSIX one is checked against
 * real time, both for how long it sleeps and for local time fields that stay in their calendar
 * ranges.
 */
#include <gtest/gtest.h>

#include "platform/fake/FakeClock.h"
#include "platform/posix/PosixClock.h"

namespace OstrinEngine::platform {
namespace {

TEST(FakeClockTest, TimeMovesOnlyWhenTold) {
    FakeClock clock;
    EXPECT_EQ(clock.Milliseconds(), 0u);
    EXPECT_EQ(clock.Milliseconds(), 0u);
    clock.Advance(16);
    EXPECT_EQ(clock.Milliseconds(), 16u);
    clock.Sleep(3);
    clock.Sleep(1);
    EXPECT_EQ(clock.Milliseconds(), 20u);
    EXPECT_EQ(clock.SleepCount(), 2);
    EXPECT_EQ(clock.TotalSleptMilliseconds(), 4u);
    // Going from 20 to 25 sleeps 5 ms, so the total becomes 4 + 5 = 9; the tick that has already
    // passed adds nothing.
    clock.SleepUntil(25);
    clock.SleepUntil(10);  // already passed: time stays
    EXPECT_EQ(clock.Milliseconds(), 25u);
    EXPECT_EQ(clock.TotalSleptMilliseconds(), 9u);

    // With an auto-advance a loop waiting for the clock ends.
    clock.SetMilliseconds(0xFFFFFFFEu);
    // Each read returns the time and then adds 1. Start reads 0xFFFFFFFE and the loop reads
    // 0xFFFFFFFF, 0, 1 and 2, then stops at 3 because the unsigned difference there is 5, which
    // leaves the clock at 4.
    clock.SetAutoAdvance(1);
    const uint32_t start = clock.Milliseconds();
    int reads = 1;
    while (clock.Milliseconds() - start < 5) ++reads;
    EXPECT_EQ(reads, 5);
    EXPECT_EQ(clock.CurrentMilliseconds(), 4u) << "wraps like the system's millisecond timer";

    clock.SetLocalTime({2021, 1, 2, 3, 4, 5, 6});
    const LocalTime now = clock.Now();
    EXPECT_EQ(now.year, 2021);
    EXPECT_EQ(now.millisecond, 6);
}

TEST(PosixClockTest, MonotonicAndLocalTimeInRange) {
    PosixClock clock;
    const uint32_t before = clock.Milliseconds();
    clock.Sleep(1);
    EXPECT_GE(static_cast<uint32_t>(clock.Milliseconds() - before), 1u);
    // Sleeping until a tick returns at it or after it, never before; a passed tick returns.
    for (uint32_t ahead : {1u, 3u}) {
        const uint32_t tick = clock.Milliseconds() + ahead;
        clock.SleepUntil(tick);
        // The signed cast keeps "at or after" true even when the 32-bit tick wraps between the two
        // reads.
        EXPECT_GE(static_cast<int32_t>(clock.Milliseconds() - tick), 0) << ahead;
    }
    // A tick 1000 ms in the past must return without waiting, or the test hangs.
    clock.SleepUntil(clock.Milliseconds() - 1000);

    const LocalTime now = clock.Now();
    EXPECT_GE(now.year, 2020);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    EXPECT_TRUE(now.minute >= 0 && now.minute <= 59);
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}

}  // namespace
}  // namespace OstrinEngine::platform
