/*
 * Tests for THashTable, a table of fixed-size values stored by 32-bit key. Several entries can
 * share one key, and Find and FindNext walk through them. The expected slots show linear probing
 * from key modulo capacity: a taken slot sends the entry to the next one, wrapping at the end.
 * Values are copied in by Add, and Find, FindNext and Get return pointers into the table's slots.
 */
#include "core/uHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

uint64_t ValueAt(const void* P) {
    // An all-ones result marks a null pointer, so a missing entry can never equal the small values
    // the tests store.
    return P ? *static_cast<const uint64_t*>(P) : ~uint64_t(0);
}

void AddValue(THashTable& Table, uint32_t Key, uint64_t Value) {
    // Value is a local that dies on return, so later lookups only work because Add copies its
    // bytes into the slot.
    Table.Add(Key, &Value);
}

// The values of every entry with Key, in the order Find/FindNext return them.
std::vector<uint64_t> FindAll(THashTable& Table, uint32_t Key) {
    std::vector<uint64_t> Values;
    // Find starts a walk over the entries for Key and FindNext continues it until it returns null.
    for (void* P = Table.Find(Key); P; P = Table.FindNext())
        Values.push_back(ValueAt(P));
    return Values;
}

} // namespace

TEST(THashTable, KeysSharingASlotAreBothKept) {
    THashTable Table(10240, sizeof(uint64_t));
    AddValue(Table, 5, 50);
    // 10245 mod 10240 = 5, so both keys want slot 5. The second goes to slot 6, as
    // GetUsedKeyIndexes and Get(6) show.
    AddValue(Table, 10245, 102450);
    EXPECT_EQ(Table.Count(), 2);
    EXPECT_EQ(Table.Capacity(), 10240);
    EXPECT_EQ(FindAll(Table, 5), std::vector<uint64_t>{50});
    EXPECT_EQ(FindAll(Table, 10245), std::vector<uint64_t>{102450});
    // 20485 also maps to slot 5, but it matches neither stored key.
    EXPECT_EQ(Table.Find(20485), nullptr);
    EXPECT_EQ(Table.GetUsedKeyIndexes(), (TArrayOfKey{5, 6}));
    EXPECT_EQ(ValueAt(Table.Get(6)), 102450u);
    EXPECT_DOUBLE_EQ(Table.LoadFactor(), 2.0 / 10240);
}

TEST(THashTable, EqualKeysAreWalkedInTheOrderAdded) {
    THashTable Table(16, sizeof(uint64_t));
    EXPECT_EQ(Table.FindNext(), nullptr); // no walk yet
    for (uint64_t Value = 1; Value <= 3; ++Value)
        AddValue(Table, 7, Value);
    // 23 mod 16 = 7, so it sits among the key-7 entries without being returned for key 7.
    AddValue(Table, 23, 99); // same home slot, other key
    EXPECT_EQ(FindAll(Table, 7), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(Table.FindNext(), nullptr); // the walk stays over
    EXPECT_EQ(FindAll(Table, 23), std::vector<uint64_t>{99});
    // 39 also maps to slot 7 but is absent, and the failed Find leaves no walk for FindNext to
    // continue.
    EXPECT_EQ(Table.Find(39), nullptr);
    EXPECT_EQ(Table.FindNext(), nullptr);
}

TEST(THashTable, KeyZeroIsAnOrdinaryKey) {
    THashTable Table(8, sizeof(uint64_t));
    EXPECT_EQ(Table.Find(0), nullptr);
    EXPECT_TRUE(Table.GetUsedKeyIndexes().empty());
    AddValue(Table, 0, 0);
    EXPECT_EQ(ValueAt(Table.Find(0)), 0u);
    EXPECT_EQ(Table.GetUsedKeyIndexes(), TArrayOfKey{0});
}

TEST(THashTable, TableWithoutSlotsFindsNothingAndGrowsOnAdd) {
    // A zero or negative capacity gives an empty table whose load factor reads as 1.0, and the
    // first Add grows it to 8 slots.
    for (int32_t Capacity : {0, -5}) {
        THashTable Table(Capacity, 0);
        EXPECT_EQ(Table.Capacity(), 0);
        EXPECT_EQ(Table.Find(1), nullptr);
        EXPECT_EQ(Table.Get(0), nullptr);
        EXPECT_DOUBLE_EQ(Table.LoadFactor(), 1.0);
        const uint8_t One = 1;
        Table.Add(3, &One);
        EXPECT_EQ(Table.Capacity(), 8);
        ASSERT_NE(Table.Find(3), nullptr);
        EXPECT_EQ(*static_cast<uint8_t*>(Table.Find(3)), 1);
    }
}

TEST(THashTable, GrowingKeepsEveryEntryAndTheirOrder) {
    // Three entries of key 3 in 4 slots wrap round the end of the table.
    THashTable Small(4, sizeof(uint64_t));
    for (uint64_t Value = 1; Value <= 3; ++Value)
        AddValue(Small, 3, Value);
    EXPECT_EQ(Small.Capacity(), 4);
    AddValue(Small, 1, 10);
    EXPECT_EQ(Small.Capacity(), 8);
    EXPECT_EQ(FindAll(Small, 3), (std::vector<uint64_t>{1, 2, 3}));

    THashTable Table(3, sizeof(uint64_t));
    std::multimap<uint32_t, uint64_t> Model;
    std::mt19937 Random(7);
    for (uint64_t Value = 0; Value < 5000; ++Value) {
        // About a quarter of the keys come from 0–49, so many keys repeat; the rest are spread
        // over the full 32-bit range.
        const uint32_t Key = Random() % 4 == 0 ? Random() % 50 : uint32_t(Random());
        AddValue(Table, Key, Value);
        Model.emplace(Key, Value);
        ASSERT_LE(Table.LoadFactor(), 0.75);
    }
    EXPECT_EQ(Table.Count(), 5000);
    EXPECT_EQ(Table.GetUsedKeyIndexes().size(), 5000u);
    // Steps one distinct key at a time and compares its walk with the multimap, which keeps equal
    // keys in insertion order.
    for (auto It = Model.begin(); It != Model.end(); It = Model.upper_bound(It->first)) {
        std::vector<uint64_t> Expected;
        for (auto [From, To] = Model.equal_range(It->first); From != To; ++From)
            Expected.push_back(From->second);
        ASSERT_EQ(FindAll(Table, It->first), Expected) << It->first;
    }
}

TEST(THashTable, SlotsAndClear) {
    THashTable Table(10, sizeof(uint64_t));
    AddValue(Table, 12, 1);
    EXPECT_EQ(ValueAt(Table.Get(2)), 1u);
    // 12 mod 10 = 2. Slot 3 is still free, and Get shows a free slot as zeros.
    EXPECT_EQ(ValueAt(Table.Get(3)), 0u); // free slots hold zeros
    EXPECT_EQ(Table.Get(10), nullptr);
    EXPECT_EQ(Table.Get(-1), nullptr);
    // Adding with a null value pointer stores zeros. Key 22 also maps to slot 2, so it takes slot
    // 3.
    void* Value = Table.Add(22, nullptr);
    EXPECT_EQ(ValueAt(Value), 0u);
    EXPECT_EQ(Table.GetUsedKeyIndexes(), (TArrayOfKey{2, 3}));

    // Starts a walk before Clear, to show that Clear also ends it and leaves 0 slots that the next
    // Add grows again.
    Table.Find(12);
    Table.Clear();
    EXPECT_EQ(Table.Count(), 0);
    EXPECT_EQ(Table.Capacity(), 0);
    EXPECT_EQ(Table.FindNext(), nullptr);
    EXPECT_EQ(Table.Find(12), nullptr);
    AddValue(Table, 12, 5);
    EXPECT_EQ(ValueAt(Table.Find(12)), 5u);
}
