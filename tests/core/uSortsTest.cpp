/*
 * Checks the sorting and searching routines of uSorts.h against the standard library. SortS4 sorts
 * 32-bit keys in place and carries an index array along with them, either stably or not, and
 * ascending or reversed. The results are turned into (key, original index) pairs so they can be
 * compared directly with std::stable_sort over the same pairs. Keys come from MakeKeys in several
 * shapes, including one built to defeat a middle-pivot quicksort. SortCompare is checked against a
 * caller's comparison, including nested sorts and a throwing comparison. SortStr is checked
 * against a system-locale QCollator, and FindS4 against lower_bound and upper_bound.
 */
#include "core/uSorts.h"

#include "core/uMath.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using TPairs = std::vector<std::pair<uint32_t, uint32_t>>; // (key, index)

// Layouts of keys fed to the sorts; the test loop prints the numeric value of a shape in its
// trace.
enum TShape {
    shRandom,
    shFewKeys,
    shSorted,
    shReversed,
    shEqual,
    shOrganPipe,
    shHighBit,
    shMiddleKiller
};

// Keys that make a quicksort with the middle key as pivot take the smallest
// key as pivot in every round: replays the partition, giving each round's
// middle item the next smallest key (it is swapped to the front and split off).
std::vector<uint32_t> MiddleKiller(int32_t Count) {
    std::vector<int32_t> Item(static_cast<size_t>(Count));  // item now at each position
    std::vector<uint32_t> Keys(static_cast<size_t>(Count)); // key of each item
    for (int32_t I = 0; I < Count; ++I)
        Item[size_t(I)] = I;
    uint32_t Next = 0;
    // Worked case, Count 4: Lo 0 picks Mid 1 and gives item 1 key 0, leaving Item as [1,0,2,3]. Lo
    // 1 picks Mid 2 and gives item 2 key 1. Lo 2 gives item 0 key 2, and Lo 3 gives item 3 key 3,
    // so Keys is [2,0,1,3].
    for (int32_t Lo = 0; Lo < Count; ++Lo) {
        // Mid is the midpoint of the unsplit tail Lo..Count-1, rounded down.
        const int32_t Mid = Lo + (Count - 1 - Lo) / 2;
        Keys[size_t(Item[size_t(Mid)])] = Next++;
        std::swap(Item[size_t(Lo)], Item[size_t(Mid)]);
    }
    return Keys;
}

// The random shapes draw from the shared seeded generator, so the keys of each case depend on
// every earlier draw in the calling loop.
std::vector<uint32_t> MakeKeys(TShape Shape, int32_t Count, std::mt19937& Random) {
    std::vector<uint32_t> Keys(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) {
        switch (Shape) {
        case shRandom:
            Keys[size_t(I)] = uint32_t(Random());
            break;
        case shFewKeys:
            Keys[size_t(I)] = Random() % 5;
            break;
        case shSorted:
            Keys[size_t(I)] = uint32_t(I);
            break;
        case shReversed:
            // Distinct keys from Count down to 1.
            Keys[size_t(I)] = uint32_t(Count - I);
            break;
        case shEqual:
            Keys[size_t(I)] = 9;
            break;
        case shOrganPipe:
            // Rises then falls: Count 5 gives 0,1,2,2,1.
            Keys[size_t(I)] = uint32_t(std::min(I, Count - I));
            break;
        case shHighBit: // would sort wrongly as signed values
            // Half the keys lie in 0x80000000..0x80000002 and the rest in 0..2, so the order holds
            // only if bit 31 is treated as magnitude.
            Keys[size_t(I)] = Random() % 2 ? 0x80000000u + Random() % 3 : Random() % 3;
            break;
        case shMiddleKiller:
            // Builds the whole vector on the first pass and leaves the loop.
            return MiddleKiller(Count);
        }
    }
    return Keys;
}

// Keys is taken by value because SortS4 reorders it in place along with Index. Pairing the two
// afterwards gives each final key with its original position, in the same form as Pairs.
TPairs SortedS4(bool Stable, bool Reverse, std::vector<uint32_t> Keys) {
    std::vector<uint32_t> Index(Keys.size());
    FillOrder(Index.data(), Index.size());
    SortS4(Stable, Reverse, Index.data(), int32_t(Keys.size()), Keys.data());
    TPairs Pairs;
    for (size_t I = 0; I < Keys.size(); ++I)
        Pairs.emplace_back(Keys[I], Index[I]);
    return Pairs;
}

// Unsorted (key, position) pairs, the input for the standard sorts.
TPairs Pairs(const std::vector<uint32_t>& Keys) {
    TPairs Result;
    for (size_t I = 0; I < Keys.size(); ++I)
        Result.emplace_back(Keys[I], uint32_t(I));
    return Result;
}

// Compares keys only, so std::stable_sort keeps equal keys in index order; that order is the
// reference for a stable result.
bool KeyLess(const std::pair<uint32_t, uint32_t>& A, const std::pair<uint32_t, uint32_t>& B) {
    return A.first < B.first;
}

// Identity permutation 0..Count-1, built with FillOrder.
std::vector<uint32_t> Order(size_t Count) {
    std::vector<uint32_t> Index(Count);
    FillOrder(Index.data(), Count);
    return Index;
}

} // namespace

TEST(SortS4, StableSortKeepsTheOrderOfEqualKeys) {
    // The two 3s keep their order: index 0, then index 2.
    EXPECT_EQ(SortedS4(true, false, {3, 1, 3, 2}), (TPairs{{1, 1}, {2, 3}, {3, 0}, {3, 2}}));
    // Reversed is the exact mirror of the stable ascending result, so equal keys come out in
    // descending index order, not in their original order.
    EXPECT_EQ(SortedS4(true, true, {3, 1, 3, 2}), (TPairs{{3, 2}, {3, 0}, {2, 3}, {1, 1}}));
    // An unstable sort may swap the two 3s, but key 2 is unique, so slot 1 must hold it with index
    // 3.
    EXPECT_EQ(SortedS4(false, false, {3, 1, 3, 2})[1], (std::pair<uint32_t, uint32_t>{2, 3}));
    // The empty and single-key inputs must pass through unchanged.
    EXPECT_TRUE(SortedS4(true, false, {}).empty());
    EXPECT_EQ(SortedS4(false, true, {4}), (TPairs{{4, 0}}));
}

TEST(SortS4, MatchesTheStandardSorts) {
    std::mt19937 Random(1);
    // Each size from 2 to 40000 is crossed with every shape.
    for (int32_t Count : {2, 3, 17, 70, 71, 72, 100, 1000, 4099, 40000}) {
        for (TShape Shape : {shRandom, shFewKeys, shSorted, shReversed, shEqual, shOrganPipe,
                             shHighBit, shMiddleKiller}) {
            SCOPED_TRACE(testing::Message() << Count << " shape " << Shape);
            const std::vector<uint32_t> Keys = MakeKeys(Shape, Count, Random);
            TPairs Stable = Pairs(Keys);
            std::stable_sort(Stable.begin(), Stable.end(), KeyLess);
            ASSERT_EQ(SortedS4(true, false, Keys), Stable);
            TPairs Reversed = Stable;
            std::reverse(Reversed.begin(), Reversed.end());
            ASSERT_EQ(SortedS4(true, true, Keys), Reversed);

            // Unstable: the same keys in order, and the same pairs.
            TPairs Quick = SortedS4(false, false, Keys);
            ASSERT_TRUE(std::equal(Quick.begin(), Quick.end(), Stable.begin(), Stable.end(),
                                   [](auto& A, auto& B) { return A.first == B.first; }));
            // Sorting both lists as whole pairs shows the unstable result is a permutation that
            // kept every key with its original index.
            std::sort(Quick.begin(), Quick.end());
            TPairs All = Pairs(Keys);
            std::sort(All.begin(), All.end());
            ASSERT_EQ(Quick, All);
        }
    }
}

TEST(SortS4, QuicksortStaysFastOnItsWorstCase) {
    const int32_t Count = 1000000; // quadratic time would not end in the test's limits
    // The keys are a permutation of 0..Count-1, so once sorted each must equal its position. Index
    // stays zero because only the keys are checked.
    std::vector<uint32_t> Keys = MiddleKiller(Count);
    std::vector<uint32_t> Index(Keys.size());
    SortS4(false, false, Index.data(), Count, Keys.data());
    for (int32_t I = 0; I < Count; ++I)
        ASSERT_EQ(Keys[size_t(I)], uint32_t(I));
}

TEST(SortCompare, IsAStableSortByTheCallersOrder) {
    std::mt19937 Random(2);
    for (int32_t Count : {2, 3, 10, 1000, 300000}) {
        SCOPED_TRACE(Count);
        std::vector<int32_t> Keys(static_cast<size_t>(Count));
        for (int32_t& Key : Keys)
            Key = int32_t(Random() % 100) - 50;
        // Items reach the comparison as values from the index array; it returns -1, 0 or 1 by
        // their keys.
        const TCompare Compare = [&](uint32_t A, uint32_t B) {
            return Keys[A] < Keys[B] ? -1 : Keys[A] > Keys[B] ? 1 : 0;
        };
        std::vector<uint32_t> Expected = Order(size_t(Count));
        std::stable_sort(Expected.begin(), Expected.end(),
                         [&](uint32_t A, uint32_t B) { return Keys[A] < Keys[B]; });
        std::vector<uint32_t> Index = Order(size_t(Count));
        SortCompare(Index.data(), Count, Compare, false);
        ASSERT_EQ(Index, Expected);
        Index = Order(size_t(Count));
        SortCompare(Index.data(), Count, Compare, true);
        // The descending sort is the exact mirror of the stable ascending one, so equal keys come
        // out reversed too.
        std::reverse(Expected.begin(), Expected.end());
        ASSERT_EQ(Index, Expected);
    }
}

TEST(SortCompare, ComparisonMaySortAndMayThrow) {
    // A sort started from inside a comparison does not disturb the outer one.
    std::vector<uint32_t> Index{5, 3, 9, 1, 7, 2};
    int InnerSorts = 0;
    SortCompare(
        Index.data(), int32_t(Index.size()),
        [&](uint32_t A, uint32_t B) {
            std::vector<uint32_t> Inner{B, A, 4};
            SortCompare(
                Inner.data(), 3, [](uint32_t X, uint32_t Y) { return int32_t(X - Y); }, false);
            EXPECT_TRUE(std::is_sorted(Inner.begin(), Inner.end()));
            ++InnerSorts;
            // For A > B the bool converts to 1.
            return A < B ? -1 : A > B;
        },
        false);
    EXPECT_EQ(Index, (std::vector<uint32_t>{1, 2, 3, 5, 7, 9}));
    EXPECT_GT(InnerSorts, 0);

    // A throwing comparison leaves the index array as it was.
    std::vector<uint32_t> Before = Order(100);
    std::reverse(Before.begin(), Before.end());
    Index = Before;
    int Calls = 0;
    EXPECT_THROW(SortCompare(
                     Index.data(), 100,
                     [&](uint32_t A, uint32_t B) {
                         // The 300th comparison throws partway through sorting 100 reversed items.
                         if (++Calls == 300)
                             throw std::runtime_error("stop");
                         return int32_t(A) - int32_t(B);
                     },
                     false),
                 std::runtime_error);
    EXPECT_EQ(Index, Before);
    // After the throw, the same array still sorts fully with a working comparison.
    SortCompare(
        Index.data(), 100, [](uint32_t A, uint32_t B) { return int32_t(A - B); }, false);
    EXPECT_EQ(Index, Order(100));
}

TEST(SortStr, SortsByLocaleCollationStably) {
    const QStringList Values{QStringLiteral("b"),  QStringLiteral("a10"), QStringLiteral("B"),
                             QStringLiteral("a9"), QStringLiteral("b"),   QStringLiteral(""),
                             QStringLiteral("ä"),  QStringLiteral("a-b"), QStringLiteral("ab"),
                             QStringLiteral("a9"), QStringLiteral("Z"),   QStringLiteral("é")};
    const int32_t Count = int32_t(Values.size());
    // The order depends on the machine's locale, so the expected result is built with the same
    // collator rather than written out as fixed strings.
    QCollator Collator{QLocale::system()};
    std::vector<uint32_t> Expected = Order(size_t(Count));
    std::stable_sort(Expected.begin(), Expected.end(), [&](uint32_t A, uint32_t B) {
        return Collator.compare(Values[A], Values[B]) < 0;
    });
    std::vector<uint32_t> Index = Order(size_t(Count));
    SortStr(Index.data(), Values.constData(), Count, false);
    EXPECT_EQ(Index, Expected);
    // Digits compare as characters: "a10" before "a9"; equal texts keep their order.
    const auto Position = [&](uint32_t I) {
        return std::find(Index.begin(), Index.end(), I);
    };
    // Indexes 1 and 3 hold "a10" and "a9", 3 and 9 hold the two "a9", and 0 and 4 hold the two
    // "b".
    EXPECT_LT(Position(1), Position(3));
    EXPECT_LT(Position(3), Position(9));
    EXPECT_LT(Position(0), Position(4));

    std::vector<uint32_t> Reversed = Order(size_t(Count));
    SortStr(Reversed.data(), Values.constData(), Count, true);
    std::reverse(Expected.begin(), Expected.end());
    EXPECT_EQ(Reversed, Expected);
}

TEST(FindS4, FindsValuesGroupsAndInsertionPoints) {
    const std::vector<int32_t> Values{1, 3, 5, 5, 5, 9};
    struct Case {
        int32_t Value;
        bool FindGroup;
        bool Found;
        int32_t FromV, ToV;
    };
    // FromV and ToV are an inclusive in/out range. When a group is found they become the bounds of
    // the equal run, as 5 gives 2..4. When the value is missing FromV becomes the insertion point
    // and ToV becomes FromV-1, as 4 gives 2,1, 0 gives 0,-1 and 10 gives 6,5.
    const Case Cases[] = {
        {5, true, true, 2, 4},         {4, true, false, 2, 1},       {1, false, true, 0, 0},
        {9, true, true, 5, 5},         {0, false, false, 0, -1},     {10, false, false, 6, 5},
        {INT_MIN, true, false, 0, -1}, {INT_MAX, true, false, 6, 5}, {3, true, true, 1, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Value << " group " << C.FindGroup);
        int32_t FromV = 0;
        int32_t ToV = int32_t(Values.size()) - 1;
        EXPECT_EQ(FindS4(Values.data(), FromV, ToV, C.FindGroup, C.Value), C.Found);
        EXPECT_EQ(FromV, C.FromV);
        EXPECT_EQ(ToV, C.ToV);
    }
    int32_t FromV = 2;
    int32_t ToV = 5;
    // Without FindGroup, any matching slot may be returned, with both bounds set on it.
    EXPECT_TRUE(FindS4(Values.data(), FromV, ToV, false, 5));
    EXPECT_GE(FromV, 2);
    EXPECT_LE(FromV, 4);
    EXPECT_EQ(FromV, ToV);

    FromV = 3;
    ToV = 1;
    // For an empty range it returns false, keeps FromV and sets ToV equal to it.
    EXPECT_FALSE(FindS4(Values.data(), FromV, ToV, true, 5));
    EXPECT_EQ(FromV, 3);
    EXPECT_EQ(ToV, 3);
}

TEST(FindS4, AgreesWithBinarySearchOnAnySpread) {
    std::mt19937 Random(3);
    for (int Round = 0; Round < 300; ++Round) {
        std::vector<int32_t> Values(1 + Random() % 200);
        // The rounds cycle through the whole int32 range, many equal small values, and values at
        // both int32 limits.
        const int Spread = Round % 3;
        for (int32_t& Value : Values)
            Value = Spread == 0    ? int32_t(Random())         // whole range
                    : Spread == 1  ? int32_t(Random() % 7) - 3 // many equal
                    : Random() % 2 ? INT_MIN + int32_t(Random() % 3)
                                   : INT_MAX - int32_t(Random() % 3); // extremes
        std::sort(Values.begin(), Values.end());
        for (int Probe = 0; Probe < 20; ++Probe) {
            // Odd probes are taken from the values, so they hit. Even probes are random, and with
            // spread 1 they fall in -4..4, reaching just outside the stored -3..3.
            const int32_t Value = Probe % 2     ? Values[Random() % Values.size()]
                                  : Spread == 1 ? int32_t(Random() % 9) - 4
                                                : int32_t(Random());
            const auto Lower = std::lower_bound(Values.begin(), Values.end(), Value);
            const auto Upper = std::upper_bound(Values.begin(), Values.end(), Value);
            int32_t FromV = 0;
            int32_t ToV = int32_t(Values.size()) - 1;
            const bool Found = FindS4(Values.data(), FromV, ToV, true, Value);
            ASSERT_EQ(Found, Lower != Upper) << Value;
            ASSERT_EQ(FromV, Lower - Values.begin());
            // When found, ToV is the last equal value; otherwise it is FromV-1.
            ASSERT_EQ(ToV, (Found ? Upper : Lower) - Values.begin() - 1);
        }
    }
}
