/*
 * Tests for the integer helpers: rounding divisions in 32-bit, 64-bit and unsigned 64-bit forms,
 * long double to integer rounding, the ceiling binary logarithm, power-of-two growth of allocation
 * sizes, clamping, swapping, random ranges, block helpers, the sine table and size fitting. Most
 * tests are tables of inputs and expected results. Each table is run through every width variant
 * of a routine, so the 32-bit and 64-bit forms are held to the same rules.
 */
#include "core/uMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// These limits probe the edges where a naive rounding formula would overflow.
constexpr int32_t MaxS4 = std::numeric_limits<int32_t>::max();
constexpr int32_t MinS4 = std::numeric_limits<int32_t>::min();
constexpr int64_t MaxS8 = std::numeric_limits<int64_t>::max();
constexpr int64_t MinS8 = std::numeric_limits<int64_t>::min();

TEST(RoundingDivisions, FollowTheirRules) {
    struct Case {
        // RoundDiv rounds to nearest with halves away from zero: 7/2 gives 4, -7/2 gives -4, and
        // 24/10 gives 2. DivAway rounds any remainder away from zero: 24/10 gives 3 and 1/3 gives
        // 1.
        int64_t A, B, RoundDiv, DivAway;
    };
    const Case Cases[] = {
        {7, 2, 4, 4},      {-7, 2, -4, -4}, {6, 2, 3, 3},      {25, 10, 3, 3},
        {-25, 10, -3, -3}, {24, 10, 2, 3},  {-24, 10, -2, -3}, {0, 5, 0, 0},
        {1, 3, 0, 1},      {-1, 3, 0, -1},  {5, 1, 5, 5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.A << " / " << C.B);
        EXPECT_EQ(RoundDiv(int32_t(C.A), int32_t(C.B)), C.RoundDiv);
        EXPECT_EQ(RoundDiv64(C.A, C.B), C.RoundDiv);
        EXPECT_EQ(DivAway(int32_t(C.A), int32_t(C.B)), C.DivAway);
        EXPECT_EQ(DivAway64(C.A, C.B), C.DivAway);
    }
    EXPECT_EQ(RoundDivU64(25, 10), 3u);
    EXPECT_EQ(RoundDivU64(24, 10), 2u);
}

TEST(RoundingDivisions, DoNotOverflowNearTheLimits) {
    // MaxS4 / 2 is 1073741823.5, which rounds up to 1073741824. Adding B/2 to MaxS4 before
    // dividing would leave the int32 range.
    EXPECT_EQ(RoundDiv(MaxS4, 2), 1073741824);
    EXPECT_EQ(RoundDiv(MinS4, 2), -1073741824);
    EXPECT_EQ(DivAway(MaxS4, MaxS4), 1);
    // MinS4 / 3 is about -715827882.67, and rounding away from zero gives -715827883.
    EXPECT_EQ(DivAway(MinS4, 3), -715827883);
    EXPECT_EQ(RoundDiv64(MaxS8, 2), int64_t(1) << 62);
    EXPECT_EQ(RoundDiv64(MinS8, 2), -(int64_t(1) << 62));
    EXPECT_EQ(DivAway64(MaxS8, MaxS8), 1);
    EXPECT_EQ(RoundDivU64(UINT64_MAX, 2), uint64_t(1) << 63);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 2147483646.5 gives 2147483646.
// Values beyond the integer range saturate at its limits, and NaN gives 0.
TEST(RoundToInt, RoundsHalfToEvenAndSaturates) {
    struct Case {
        long double X;
        int32_t Expected;
    };
    const Case Cases[] = {
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {0.49L, 0},
        {2147483647.4L, MaxS4},
        {1e30L, MaxS4},
        {-1e30L, MinS4},
        {-2147483648.0L, MinS4},
        {2147483646.5L, 2147483646},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RoundToInt(C.X), C.Expected) << static_cast<double>(C.X);
    EXPECT_EQ(RoundToInt(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToInt64(2.5L), 2);
    EXPECT_EQ(RoundToInt64(-3.5L), -4);
    EXPECT_EQ(RoundToInt64(1e30L), MaxS8);
    EXPECT_EQ(RoundToInt64(-1e30L), MinS8);
    EXPECT_EQ(RoundToInt64(std::numeric_limits<long double>::quiet_NaN()), 0);
}

// CalcShr(N) is the smallest S with 2^S >= N. For 5 that is 3, since 8 >= 5 > 4. 0x80000001 needs
// 32, and 0 gives -1.
TEST(CalcShr, IsTheCeilingOfTheBinaryLogarithm) {
    const std::pair<uint32_t, int32_t> Cases[] = {
        {0, -1},           {1, 0}, {2, 1}, {3, 2}, {5, 3}, {8, 3}, {9, 4}, {0x80000000u, 31},
        {0x80000001u, 32},
    };
    for (auto [N, Expected] : Cases)
        EXPECT_EQ(CalcShr(N), Expected) << N;
}

// AllocByExp returns true when a new size is needed and rounds New up to a power of two, with 8 as
// the smallest size. Examples: 100 to 1000 gives 1024, and 0 to 1 gives 8. A shrink to 0 releases
// the block and returns true. Any other shrink, or an unchanged size, returns false and leaves New
// as passed, as in 16 to 5.
TEST(AllocByExp, GrowsToPowersOfTwoAndReleasesOnZero) {
    struct Case {
        int64_t Old, New;
        bool Result;
        int64_t NewAfter;
    };
    const Case Cases[] = {
        {0, 5, true, 8},
        {8, 9, true, 16},
        {16, 0, true, 0},
        {8, 8, false, 8},
        {16, 5, false, 5},
        {0, 0, false, 0},
        {0, 1, true, 8},
        {100, 1000, true, 1024},
        {0, (int64_t(1) << 40) + 1, true, int64_t(1) << 41},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Old << " -> " << C.New);
        int64_t New = C.New;
        EXPECT_EQ(AllocByExp(C.Old, New), C.Result);
        EXPECT_EQ(New, C.NewAfter);
        // The 32-bit overload is checked only where the requested size fits into int32.
        if (C.New <= MaxS4) {
            int32_t New32 = int32_t(C.New);
            EXPECT_EQ(AllocByExp(int32_t(C.Old), New32), C.Result);
            EXPECT_EQ(New32, C.NewAfter);
        }
    }
    // For int32, 2^30 + 1 would round up to 2^31, which does not fit, so the size saturates at
    // MaxS4.
    int32_t Huge = (1 << 30) + 1;
    EXPECT_TRUE(AllocByExp(0, Huge));
    EXPECT_EQ(Huge, MaxS4);
}

TEST(Range, ClampsSignedAndUnsigned) {
    // The arguments are lower bound, value, upper bound, so -10 is raised to -5.
    EXPECT_EQ(Range(-5, -10, 5), -5);
    EXPECT_EQ(Range(-5, 10, 5), 5);
    EXPECT_EQ(Range(-5, 3, 5), 3);
    // Unsigned values compare as unsigned: 0xFFFFFFFF is clamped down to 7, not treated as -1.
    EXPECT_EQ(Range(2u, 0xFFFFFFFFu, 7u), 7u);
    EXPECT_EQ(Range(2u, 1u, 7u), 2u);
}

TEST(Exchange, SwapsVariablesAndBlocks) {
    int32_t A = 1, B = 2;
    Exchange(A, B);
    EXPECT_EQ(A, 2);
    EXPECT_EQ(B, 1);
    char X[] = "abc", Y[] = "xyz";
    // Only 3 bytes are swapped, so both terminators stay in place and the strings remain valid.
    Exchange(X, Y, 3);
    EXPECT_STREQ(X, "xyz");
    EXPECT_STREQ(Y, "abc");
    int32_t L = 9, H = 4;
    // Order puts the smaller value into the first argument.
    Order(L, H);
    EXPECT_EQ(L, 4);
    EXPECT_EQ(H, 9);
}

TEST(Random, StaysInItsRanges) {
    // A fixed seed makes the draws repeatable, so a failure can be reproduced.
    RandomSeed(42);
    bool SawLow = false, SawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t R = Random(100);
        ASSERT_LT(R, 100u);
        const int32_t M = RandomM(3);
        ASSERT_GE(M, -3);
        ASSERT_LE(M, 3);
        // Both ends of RandomM's closed range [-3, 3] must actually occur within the 2000 draws.
        SawLow |= M == -3;
        SawHigh |= M == 3;
        const int32_t D = RandomDiv(7, 2);
        // RandomDiv(7, 2) yields one of the two integers around 3.5.
        ASSERT_TRUE(D == 3 || D == 4);
        const int32_t N = RandomDiv(-7, 2);
        ASSERT_TRUE(N == -3 || N == -4);
    }
    EXPECT_TRUE(SawLow && SawHigh);
    // A range of zero yields 0 instead of failing.
    EXPECT_EQ(Random(0), 0u);
    EXPECT_EQ(RandomM(0), 0);
}

TEST(Blocks, FillCompareAndReverse) {
    std::vector<uint32_t> V(5);
    FillLongs(V.data(), V.size(), 7);
    EXPECT_EQ(V, (std::vector<uint32_t>{7, 7, 7, 7, 7}));
    FillOrder(V.data(), V.size());
    EXPECT_EQ(V, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    Reverse(V.data(), V.size());
    EXPECT_EQ(V, (std::vector<uint32_t>{4, 3, 2, 1, 0}));
    // Reverse with a count of 4 flips only the first four elements and leaves the last one in
    // place.
    Reverse(V.data(), 4);
    EXPECT_EQ(V, (std::vector<uint32_t>{1, 2, 3, 4, 0}));
    const uint32_t R1[4] = {1, 2, 3, 4}, R2[4] = {1, 2, 3, 4}, R3[4] = {1, 2, 3, 5};
    EXPECT_TRUE(SameRect(R1, R2));
    EXPECT_FALSE(SameRect(R1, R3));
    // Only 12 bytes are compared, which is the first three values, so the differing fourth value
    // does not count.
    EXPECT_TRUE(SameData(R1, R3, 12));
    EXPECT_TRUE(SameData(nullptr, nullptr, 0));
    EXPECT_EQ(BitsToBytes(0), 0u);
    EXPECT_EQ(BitsToBytes(1), 1u);
    EXPECT_EQ(BitsToBytes(64), 8u);
    // Rounding up must not overflow: (2^64 - 8) bits are exactly 2^61 - 1 bytes.
    EXPECT_EQ(BitsToBytes(UINT64_MAX - 7), UINT64_MAX >> 3);
}

TEST(FillSinTable, HoldsAScaledSineAndIgnoresBadCounts) {
    std::vector<int16_t> T(4, 99);
    // With 4 entries the table steps a quarter turn at a time, and 101 gives peaks of 100.
    FillSinTable(T.data(), 4, 101);
    EXPECT_EQ(T, (std::vector<int16_t>{0, 100, 0, -100}));
    FillSinTable(T.data(), 0, 101);
    // Counts of 0 and 32769 are rejected, and the table keeps its earlier contents.
    FillSinTable(T.data(), 32769, 101);
    EXPECT_EQ(T, (std::vector<int16_t>{0, 100, 0, -100}));
}

// FitSize halves both sides until they fit, for example 1000x800 to 500x400 to 250x200 within
// 300x300, and returns false when no change was needed. FitSizeEx may also double a smaller size.
// Non-positive sides are left unchanged with false. Negative limits halve the size down to zero
// and stop there.
TEST(FitSize, HalvesAndDoublesTowardsTheLimits) {
    struct Case {
        int32_t W, H, MaxW, MaxH;
        bool Fit, FitEx;
        int32_t W1, H1, WEx, HEx;
    };
    const Case Cases[] = {
        {1000, 800, 300, 300, true, true, 250, 200, 250, 200},
        {100, 50, 300, 300, false, true, 100, 50, 200,
         100}, // Ex doubles past the limit, then halves
        {50, 48, 1000, 1000, false, true, 50, 48, 200, 192},
        {0, 50, 10, 10, false, false, 0, 50, 0, 50},
        {-4, 50, 10, 10, false, false, -4, 50, -4, 50},
        {7, 7, -1, -1, true, true, 0, 0, 0, 0}, // stops at zero
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.W << "x" << C.H);
        int32_t W = C.W, H = C.H;
        EXPECT_EQ(FitSize(W, H, C.MaxW, C.MaxH), C.Fit);
        EXPECT_EQ(W, C.W1);
        EXPECT_EQ(H, C.H1);
        W = C.W, H = C.H;
        EXPECT_EQ(FitSizeEx(W, H, C.MaxW, C.MaxH), C.FitEx);
        EXPECT_EQ(W, C.WEx);
        EXPECT_EQ(H, C.HEx);
    }
}

} // namespace
