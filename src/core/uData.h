#pragma once
// TData: a growable array of fixed-size items, the item store that the rest of
// the program uses instead of generic containers. The items are either plain
// bytes (records of trivially copyable types, copied with memcpy) or pointers
// to objects derived from TObject that the array may own.
//
// Items lie at a stride of ItemMemSize bytes, the item size rounded up to a
// power of two, in one block aligned for any fundamental type; an item of a
// trivially copyable type T with sizeof(T) = ItemSize is therefore properly
// aligned. The allocation grows by AllocByExp (8 items at least, then powers
// of two), is released when the count falls to 0 and never shrinks otherwise.
// Item addresses stay valid until the next operation that changes the count.
//
// Ownership: an owning array deletes the objects its items point to on Clear
// (and so on destruction). Removing an item (Delete, DeleteFirst, DeleteLast,
// GetAndDeleteFirst, a smaller SetCount) or overwriting it (Replace,
// ReplaceObject) never deletes the object: it is handed back to the caller.
// New items of an owning array are always null references.

#include <QString>

#include <cstdint>

// Base of the objects a TData can own: deleted through this base, described by
// ToString in TData::ToString.
class TObject {
public:
    virtual ~TObject() = default;
    // The object's description; here the class name.
    virtual QString ToString() const;
};

class TData {
public:
    // Bytes of an item that holds one pointer (the item size of Create).
    static constexpr uint32_t PointerItemSize = sizeof(void*);
    // The largest item size accepted by SetItemSize.
    static constexpr uint32_t MaxItemSize = uint32_t(1) << 30;

    // Empty array of pointer-sized items that owns the objects stored in it.
    // ClearCreated: new items are zero-filled.
    explicit TData(bool ClearCreated = true);
    // Clear, so owned objects are deleted.
    ~TData();
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    // When owning, deletes every referenced object (in index order); releases
    // the memory; Count and the allocation become 0.
    void Clear();

    // Bytes of one item; 0 means variable size: no item storage (Count is kept
    // but no item has an address).
    uint32_t ItemSize() const noexcept { return FItemSize; }
    // Ends object ownership. When Value differs from the item size, the array
    // is first cleared (deleting the objects it owned), then takes the new size
    // with a stride of 2^CalcShr(Value). Throws std::length_error above
    // MaxItemSize.
    void SetItemSize(uint32_t Value);
    // log2 of the stride (0 for item size 0).
    uint32_t ItemSh() const noexcept { return FItemSh; }
    // The stride: the item size rounded up to a power of two (0 for size 0).
    uint32_t ItemMemSize() const noexcept { return FItemMemSize; }
    // Index of the item reached by the last iteration step.
    int32_t Index() const noexcept { return FObjectCounter; }
    int32_t Count() const noexcept { return FItemCount; }
    bool IsEmpty() const noexcept { return FItemCount == 0; }

    // Insert(Count): appends an item and returns its address (none for item
    // size 0).
    void* Add();
    // Appends one item holding the pointer P. Requires a non-owning array of
    // pointer-sized items (std::logic_error otherwise).
    void Add(const void* P);
    // Appends one item holding the object reference; an owning array takes
    // ownership. Requires pointer-sized items (std::logic_error otherwise).
    void Add(TObject* NewObject);

    // Makes room at Index >= 0: the count becomes max(Count, Index) + 1 and the
    // items from Index move up by one. Returns the new item's address (none for
    // item size 0 or a negative Index; nothing changes for a negative Index).
    void* Insert(int32_t Index);
    // Insert(Index) and stores the object reference there (owned when the
    // array owns objects); for a negative Index nothing happens and the caller
    // keeps the object. Requires pointer-sized items.
    void Insert(int32_t Index, TObject* Item);

    // Sets the count (a negative one is taken as 0) and grows the allocation as
    // needed (std::bad_alloc when memory runs out); new items are zero-filled
    // when ClearCreated or owning.
    void SetCount(int32_t NewCount);

    // Removes the item at Index (nothing when Index is outside 0..Count-1); a
    // referenced object is not deleted.
    void Delete(int32_t Index);
    void DeleteFirst();
    void DeleteLast();
    // The first object reference, removed from the array; none when empty.
    // The caller owns the object.
    TObject* GetAndDeleteFirst();

    // Copies ItemSize bytes from Item into the item at Index (nothing when
    // Index is outside 0..Count-1).
    void Replace(int32_t Index, const void* Item);
    // Stores an object reference at Index (nothing when outside
    // 0..Count-1); the previous object is not deleted. Requires pointer-sized
    // items.
    void ReplaceObject(int32_t Index, TObject* Item);
    // Exchanges the bytes of two items (nothing when either index is outside
    // 0..Count-1).
    void Swap(int32_t I1, int32_t I2) noexcept;

    // The item's address, or none when Index is outside 0..Count-1.
    void* Get(int32_t Index) noexcept;
    const void* Get(int32_t Index) const noexcept;
    // The object reference stored at Index; none outside 0..Count-1 or when the
    // items are not pointer-sized.
    TObject* GetObject(int32_t Index) const noexcept;
    // Address of the first item (none when empty); sets Index to 0.
    void* GetFirst() noexcept;
    // Address of the last item (none when empty).
    void* GetLast() noexcept;
    // Advances the item address P by one stride and Index by 1; P becomes none
    // after the last item.
    void Next(void*& P) noexcept;
    // Object iteration: the object at 0 (Index := 0) / at Index + 1 (Index is
    // advanced); none past the end.
    TObject* First() noexcept;
    TObject* Next() noexcept;

    // "ItemSize: " + the size (or "VariableSize"), ", ItemCount: " + the count;
    // then, when owning, ", Items: " and each object's text (empty for a null
    // reference) followed by ","; when not owning with 4-byte items, ", Items: "
    // and each item as a signed decimal followed by ","; in these two cases the
    // final character is removed.
    QString ToString() const;

private:
    // Throws std::logic_error unless the items are pointer-sized.
    void RequirePointerItems() const;
    char* ItemAddress(int32_t Index) const noexcept { return Data + size_t(Index) * FItemMemSize; }
    TObject* LoadObject(int32_t Index) const noexcept;
    void StoreObject(int32_t Index, const void* Object) noexcept;
    bool ZeroNewItems() const noexcept { return FClearCreated || FObjects; }

    char* Data = nullptr;
    bool FClearCreated;
    // Only pointer-sized items can be owned: SetItemSize ends ownership.
    bool FObjects = true;
    uint32_t FItemSize = PointerItemSize;
    uint32_t FItemSh;
    uint32_t FItemMemSize;
    int32_t FItemCount = 0;
    int32_t FItemAlloc = 0;
    int32_t FObjectCounter = 0;
};
