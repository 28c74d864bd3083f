#include "core/uTime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Restores the real counter source after a test that simulated another.
struct TimeBaseFixture : testing::Test {
    ~TimeBaseFixture() override { InitPerformanceCounter(); }
};

int FailingResolution(clockid_t, timespec*) {
    errno = EINVAL;
    return -1;
}

int CoarseResolution(clockid_t, timespec* Resolution) {
    *Resolution = {0, 4'000'000}; // 4 ms: a rate of 250, below the minimum of 1000
    return 0;
}

int FineResolution(clockid_t, timespec* Resolution) {
    *Resolution = {0, 1};
    return 0;
}

TEST_F(TimeBaseFixture, MonotonicClockGivesTheFixedRate) {
    InitPerformanceCounter(&FineResolution);
    EXPECT_EQ(PerformanceFrequency, MonotonicFrequency);
    const int64_t Start = PerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t Elapsed = TimeDifference64(PerformanceCounter(), Start);
    EXPECT_GE(Elapsed, PerformanceFrequency / 50);
    EXPECT_LT(Elapsed, PerformanceFrequency); // generous: a loaded machine
}

TEST_F(TimeBaseFixture, WithoutAUsableClockTheMillisecondCountTakesOver) {
    for (TClockResolutionQuery Query : {&FailingResolution, &CoarseResolution}) {
        InitPerformanceCounter(Query);
        EXPECT_EQ(PerformanceFrequency, 1000);
        const uint32_t Before = GetTickCount();
        const int64_t Counter = PerformanceCounter();
        const uint32_t After = GetTickCount();
        EXPECT_GE(Counter, 0);
        EXPECT_LE(Counter, int64_t(0xFFFFFFFF));
        EXPECT_LE(TimeDifference(uint32_t(Counter), Before), TimeDifference(After, Before));
    }
}

TEST(TimeDifference, WrapsAroundTheCounterWidth) {
    EXPECT_EQ(TimeDifference(5, 0xFFFFFFFBu), 10u);
    EXPECT_EQ(TimeDifference(10, 5), 5u);
    EXPECT_EQ(TimeDifference64(std::numeric_limits<int64_t>::min() + 4,
                               std::numeric_limits<int64_t>::max() - 5),
              10);
    EXPECT_EQ(TimeDifference64(-5, 5), -10);
}

// The run parameters' extremes must fit the widths the run loop stores them
// in: the refresh interval is 32-bit and must stay positive, since a zero or
// negative interval turns the refresh step (and the Escape check) off.
TEST(PerformanceFrequency, FitsEveryRunParameter) {
    InitPerformanceCounter();
    ASSERT_GE(PerformanceFrequency, 1000);
    const long double LowestInterrupts = 0.01L, HighestInterrupts = 100;
    const long double TicksPerInterruptMax =
        std::nearbyintl(PerformanceFrequency / LowestInterrupts);
    const long double TicksPerInterruptMin =
        std::nearbyintl(PerformanceFrequency / HighestInterrupts);
    EXPECT_LE(TicksPerInterruptMax, std::numeric_limits<int32_t>::max());
    EXPECT_GE(TicksPerInterruptMin, 1);
    // The slowest drive period (0.01 Hz) and the slowest wanted rotation (1/s)
    // in 64-bit ticks; the fastest (100 Hz, 100/s) must still be resolvable.
    EXPECT_LE(PerformanceFrequency / 0.01L,
              static_cast<long double>(std::numeric_limits<int64_t>::max()));
    EXPECT_GE(std::nearbyintl(PerformanceFrequency / 100.0L), 10);
}

TEST(ReadTimeStampCounter, StoresWhatItReturns) {
    uint64_t Value = 1;
    const uint64_t Result = ReadTimeStampCounter(Value);
    EXPECT_EQ(Result, Value);
#if defined(__x86_64__)
    uint64_t Later = 0;
    EXPECT_GE(ReadTimeStampCounter(Later), Value);
#endif
}

} // namespace
