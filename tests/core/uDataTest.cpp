/*
 * Tests TData, a growable array whose items are either pointers to TObjects it owns or raw records
 * of a set size. By default items are pointer-sized and owned. The array deletes its objects on
 * Clear, on destruction and when SetItemSize changes to another size. SetItemSize also fixes a
 * stride, the item size rounded up to a power of two. IntAt and AddInt move 32-bit values into and
 * out of item memory with memcpy. A randomized run checks every editing method against a
 * std::vector model, including indexes just outside the array, which must leave TData unchanged.
 */
#include "core/uData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// An object that counts its live instances and has a text of its own.
class TCounted : public TObject {
public:
    // Alive is static so a test can count, after a TData is cleared or destroyed, how many
    // TCounted objects still exist; each test resets it to zero first.
    static inline int Alive = 0;
    explicit TCounted(QString Text = {}) : FText(std::move(Text)) { ++Alive; }
    ~TCounted() override { --Alive; }
    // TData::ToString lists this text for each object item, as DescribesItself checks.
    QString ToString() const override { return FText; }

private:
    QString FText;
};

class TPlain : public TObject {};

int32_t IntAt(const TData& Data, int32_t Index) {
    int32_t Value;
    // memcpy reads the bytes without treating the untyped item memory as an int32_t object.
    std::memcpy(&Value, Data.Get(Index), sizeof Value);
    return Value;
}

void AddInt(TData& Data, int32_t Value) {
    // Add with no argument appends one item and returns its memory, which then receives the value.
    std::memcpy(Data.Add(), &Value, sizeof Value);
}

} // namespace

TEST(TData, OwningArrayDeletesItsObjectsOnClearAndDestruction) {
    TCounted::Alive = 0;
    {
        TData Data;
        for (int I = 0; I < 3; ++I)
            Data.Add(new TCounted);
        EXPECT_EQ(Data.Count(), 3);
        // Clear deletes the three owned objects at once; it does not wait for destruction.
        Data.Clear();
        EXPECT_EQ(TCounted::Alive, 0);
        EXPECT_TRUE(Data.IsEmpty());
        Data.Add(new TCounted);
        // Objects added after Clear are owned again, so leaving the scope must bring Alive back to
        // zero.
        Data.Insert(0, new TCounted);
    }
    EXPECT_EQ(TCounted::Alive, 0);
}

TEST(TData, RemovedItemsHandTheirObjectBack) {
    TCounted::Alive = 0;
    TData Data;
    auto* A = new TCounted(QStringLiteral("a"));
    auto* B = new TCounted(QStringLiteral("b"));
    auto* C = new TCounted(QStringLiteral("c"));
    Data.Add(A);
    Data.Add(B);
    Data.Add(C);
    // GetAndDeleteFirst removes the first item and hands back its object without deleting it.
    EXPECT_EQ(Data.GetAndDeleteFirst(), A);
    // DeleteLast removes C's item but does not delete C.
    Data.DeleteLast();
    EXPECT_EQ(Data.Count(), 1);
    EXPECT_EQ(Data.GetObject(0), B);
    // ReplaceObject puts A in B's place without deleting B, so the Clear below deletes only A: B
    // and C remain, giving 2.
    Data.ReplaceObject(0, A);
    Data.Clear();
    EXPECT_EQ(TCounted::Alive, 2); // A was deleted by Clear, B and C are the caller's
    delete B;
    delete C;
    // On an empty array GetAndDeleteFirst returns nullptr.
    EXPECT_EQ(Data.GetAndDeleteFirst(), nullptr);
}

TEST(TData, SettingTheItemSizeEndsOwnership) {
    TCounted::Alive = 0;
    // The objects come from one new[] block, so TData must not delete them one by one; the test
    // frees them with delete[] after the array is gone.
    auto* Objects = new TCounted[3];
    {
        TData Data;
        for (int I = 0; I < 3; ++I)
            Data.Add(&Objects[I]);
        Data.SetItemSize(TData::PointerItemSize); // same size: items kept, no longer owned
        EXPECT_EQ(Data.Count(), 3);
        EXPECT_EQ(Data.GetObject(2), &Objects[2]);
        // Once ownership has ended, a plain const void* is accepted; an owning array throws on it,
        // as ObjectOperationsNeedPointerItems shows.
        Data.Add(static_cast<const void*>(&Objects[0]));
    }
    // All three still exist because the array no longer owned them when it was destroyed.
    EXPECT_EQ(TCounted::Alive, 3);
    delete[] Objects;

    // A different size clears first, deleting what the array still owned.
    TData Data;
    Data.Add(new TCounted);
    Data.SetItemSize(4);
    EXPECT_EQ(TCounted::Alive, 0);
    EXPECT_EQ(Data.Count(), 0);
}

TEST(TData, NewOwningItemsAreNullReferences) {
    TCounted::Alive = 0;
    TData Data(false);
    Data.SetCount(5);
    // Inserting at 9 into 5 items first extends the array to 9 items, then inserts, giving 10. The
    // filler items read as null objects even though created items are not cleared.
    Data.Insert(9, new TCounted);
    EXPECT_EQ(Data.Count(), 10);
    for (int32_t I = 0; I < 9; ++I)
        EXPECT_EQ(Data.GetObject(I), nullptr) << I;
    Data.Clear();
    // Clear deletes the one real object and skips the null items.
    EXPECT_EQ(TCounted::Alive, 0);
}

TEST(TData, StrideIsTheItemSizeRoundedToAPowerOfTwo) {
    struct Case {
        uint32_t Size, Sh, MemSize;
    };
    // Each case gives an item size, the expected shift and the expected stride: 12 rounds up to
    // 16, which is 1 shifted left by 4, so Sh is 4 and MemSize 16. Size 0 has no stride.
    for (const Case& C : {Case{1, 0, 1}, Case{3, 2, 4}, Case{4, 2, 4}, Case{12, 4, 16},
                          Case{16, 4, 16}, Case{17, 5, 32}, Case{0, 0, 0}}) {
        SCOPED_TRACE(C.Size);
        TData Data;
        Data.SetItemSize(C.Size);
        EXPECT_EQ(Data.ItemSize(), C.Size);
        EXPECT_EQ(Data.ItemSh(), C.Sh);
        EXPECT_EQ(Data.ItemMemSize(), C.MemSize);
        Data.SetCount(3);
        EXPECT_EQ(Data.Count(), 3);
        // Get returns nullptr for index Count and for -1 instead of memory outside the array.
        EXPECT_EQ(Data.Get(Data.Count()), nullptr);
        EXPECT_EQ(Data.Get(-1), nullptr);
        if (C.Size == 0) {
            EXPECT_EQ(Data.Get(0), nullptr);
            // With item size 0 Add still raises the count, from 3 to 4, but has no memory to
            // return.
            EXPECT_EQ(Data.Add(), nullptr);
            EXPECT_EQ(Data.Count(), 4);
        } else {
            const auto* First = static_cast<const char*>(Data.Get(0));
            // Items lie MemSize bytes apart, so with size 17 item 2 starts 64 bytes after item 0.
            EXPECT_EQ(static_cast<const char*>(Data.Get(2)) - First, 2 * C.MemSize);
            // The first item is aligned for std::max_align_t, so any record type can be stored in
            // place.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(First) % alignof(std::max_align_t), 0u);
        }
    }
    TData Data;
    EXPECT_THROW(Data.SetItemSize(TData::MaxItemSize + 1), std::length_error);
}

TEST(TData, InsertBeyondTheEndZeroFillsTheNewItems) {
    for (bool ClearCreated : {true, false}) {
        TData Data(ClearCreated);
        Data.SetItemSize(4);
        const int32_t Seven = 7;
        // Inserting at 5 into an empty array extends it to 5 items and then inserts, giving 6.
        std::memcpy(Data.Insert(5), &Seven, 4);
        EXPECT_EQ(Data.Count(), 6);
        EXPECT_EQ(IntAt(Data, 5), 7);
        // Only with ClearCreated set are the filler items required to be zero; without it their
        // content is not checked.
        if (ClearCreated) {
            for (int32_t I = 0; I < 5; ++I)
                EXPECT_EQ(IntAt(Data, I), 0) << I;
        }
    }
}

TEST(TData, ItemsThatReturnAfterShrinkingAreZeroFilledAgain) {
    TData Data;
    Data.SetItemSize(4);
    for (int32_t I = 1; I <= 10; ++I)
        AddInt(Data, I);
    // Shrinking to 2 and growing back to 10 must not bring back the old values 3 to 10; the
    // returning items are zero-filled while item 1 keeps 2.
    Data.SetCount(2);
    Data.SetCount(10);
    EXPECT_EQ(IntAt(Data, 1), 2);
    for (int32_t I = 2; I < 10; ++I)
        EXPECT_EQ(IntAt(Data, I), 0) << I;
    Data.Insert(1); // an item inserted in the middle is cleared too
    EXPECT_EQ(IntAt(Data, 1), 0);
    EXPECT_EQ(IntAt(Data, 2), 2);
}

TEST(TData, EditsMatchAVectorModel) {
    // A fixed seed makes the 20000 steps the same on every run, so a reported step number can be
    // reproduced.
    std::mt19937 Random(42);
    TData Data(false);
    Data.SetItemSize(4);
    std::vector<int32_t> Model;
    for (int Step = 0; Step < 20000; ++Step) {
        const int32_t Size = int32_t(Model.size());
        const int32_t Value = int32_t(Random());
        // At ranges from -1 to Size + 1, so both indexes just outside the array are tried.
        const int32_t At = int32_t(Random() % uint32_t(Size + 3)) - 1; // also out of range
        switch (Random() % 7) {
        case 0:
        case 1:
            AddInt(Data, Value);
            Model.push_back(Value);
            break;
        case 2:
            // Insert is called only in range. Delete, Replace and Swap are also called out of
            // range, where the model stays unchanged and TData must leave its items alone too.
            if (At >= 0 && At <= Size) {
                std::memcpy(Data.Insert(At), &Value, 4);
                Model.insert(Model.begin() + At, Value);
            }
            break;
        case 3:
            Data.Delete(At);
            if (At >= 0 && At < Size)
                Model.erase(Model.begin() + At);
            break;
        case 4:
            Data.Replace(At, &Value);
            if (At >= 0 && At < Size)
                Model[size_t(At)] = Value;
            break;
        case 5: {
            const int32_t Other = int32_t(Random() % uint32_t(Size + 1));
            Data.Swap(At, Other);
            // Other is at most Size, so only its upper bound needs checking.
            if (At >= 0 && At < Size && Other < Size)
                std::swap(Model[size_t(At)], Model[size_t(Other)]);
            break;
        }
        case 6: {
            const bool FirstOne = Random() % 2;
            FirstOne ? Data.DeleteFirst() : Data.DeleteLast();
            // DeleteFirst and DeleteLast on an empty array must change nothing.
            if (!Model.empty())
                Model.erase(FirstOne ? Model.begin() : Model.end() - 1);
            break;
        }
        }
        // The count is compared after every step so a mismatch names its first step; the contents
        // are compared once at the end.
        ASSERT_EQ(Data.Count(), int32_t(Model.size())) << Step;
    }
    for (int32_t I = 0; I < Data.Count(); ++I)
        ASSERT_EQ(IntAt(Data, I), Model[size_t(I)]) << I;
}

TEST(TData, IteratesItemsAndObjects) {
    TData Ints;
    Ints.SetItemSize(4);
    for (int32_t I = 10; I < 13; ++I)
        AddInt(Ints, I);
    std::vector<int32_t> Seen;
    // GetFirst and Next(P) walk the raw items by pointer, and Index gives the position of the
    // current one.
    for (void* P = Ints.GetFirst(); P; Ints.Next(P)) {
        EXPECT_EQ(Ints.Index(), int32_t(Seen.size()));
        Seen.push_back(*static_cast<int32_t*>(P));
    }
    EXPECT_EQ(Seen, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(*static_cast<int32_t*>(Ints.GetLast()), 12);

    TData Empty;
    EXPECT_EQ(Empty.GetFirst(), nullptr);
    EXPECT_EQ(Empty.GetLast(), nullptr);
    EXPECT_EQ(Empty.First(), nullptr);

    TData Objects;
    std::vector<TObject*> Added{new TPlain, new TPlain};
    for (TObject* Object : Added)
        Objects.Add(Object);
    std::vector<TObject*> Visited;
    // For object items, First and Next without arguments walk the objects; past the end Next keeps
    // returning nullptr.
    for (TObject* Object = Objects.First(); Object; Object = Objects.Next())
        Visited.push_back(Object);
    EXPECT_EQ(Visited, Added);
    EXPECT_EQ(Objects.Next(), nullptr);
}

TEST(TData, DescribesItself) {
    TData Objects;
    Objects.Add(new TCounted(QStringLiteral("a")));
    Objects.Add(new TCounted(QStringLiteral("b")));
    // SetCount(3) adds a null third item, which shows as an empty entry after the last comma.
    Objects.SetCount(3);
    const QString Pointer = QString::number(TData::PointerItemSize);
    EXPECT_EQ(Objects.ToString(), "ItemSize: " + Pointer + ", ItemCount: 3, Items: a,b,");
    TData Plain;
    Plain.Add(new TPlain);
    // An object without its own ToString is listed by its type name, here including the anonymous
    // namespace.
    EXPECT_EQ(Plain.ToString(),
              "ItemSize: " + Pointer + ", ItemCount: 1, Items: (anonymous namespace)::TPlain");

    TData Ints;
    Ints.SetItemSize(4);
    // Four-byte items print as signed integers separated by commas; with none, the list after
    // "Items:" is empty.
    EXPECT_EQ(Ints.ToString(), "ItemSize: 4, ItemCount: 0, Items:");
    AddInt(Ints, 1);
    AddInt(Ints, -2);
    EXPECT_EQ(Ints.ToString(), "ItemSize: 4, ItemCount: 2, Items: 1,-2");

    TData Records;
    Records.SetItemSize(12);
    Records.SetCount(2);
    // Records of other sizes print no item list. Item size 0 prints as VariableSize, and switching
    // to it cleared the two records.
    EXPECT_EQ(Records.ToString(), "ItemSize: 12, ItemCount: 2");
    Records.SetItemSize(0);
    EXPECT_EQ(Records.ToString(), "ItemSize: VariableSize, ItemCount: 0");
}

TEST(TData, ObjectOperationsNeedPointerItems) {
    TData Owning;
    int Value = 0;
    // An owning array rejects a pointer that is not a TObject by throwing, and adds nothing.
    EXPECT_THROW(Owning.Add(static_cast<const void*>(&Value)), std::logic_error);
    EXPECT_EQ(Owning.Count(), 0);

    TData Ints;
    Ints.SetItemSize(4);
    TPlain Object;
    EXPECT_THROW(Ints.Add(&Object), std::logic_error);
    EXPECT_THROW(Ints.Add(static_cast<const void*>(&Object)), std::logic_error);
    EXPECT_EQ(Ints.Count(), 0);
    AddInt(Ints, 1);
    // GetObject on four-byte items returns nullptr, while ReplaceObject throws.
    EXPECT_EQ(Ints.GetObject(0), nullptr);
    EXPECT_THROW(Ints.ReplaceObject(0, &Object), std::logic_error);
}
