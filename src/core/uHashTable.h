#pragma once
// THashTable: a table from 32-bit keys to values of a fixed size, the store of
// the expression evaluator's function registry.
//
// Open addressing: an entry goes to the slot Key mod Capacity or, when that is
// taken, to the next free slot after it (wrapping round). Every key value,
// 0 included, is a valid key, and entries with the same key never replace one
// another: Find returns the first of them, FindNext each further one, in the
// order they were added. Several texts may hash to one key, so a caller that
// keys texts by a hash keeps the text in the value and walks Find/FindNext
// until the text matches.
//
// The table grows (capacity doubled, at least 8 slots) before an addition
// would fill more than three quarters of it; growing moves entries to other
// slots. Values are copied byte-wise: store trivially copyable values only
// (pointers or indexes for anything else). Value addresses stay valid until
// the next Add or Clear.

#include "core/uData.h"

#include <cstdint>
#include <vector>

using TArrayOfKey = std::vector<uint32_t>;

class THashTable {
public:
    // InitialCapacity slots (a negative count is taken as 0), all free, with
    // values of ValueSize bytes (0 is taken as 1), zero-filled. Throws
    // std::length_error for a ValueSize above TData::MaxItemSize.
    THashTable(int32_t InitialCapacity, uint32_t ValueSize);

    // Number of entries (one per Add).
    int32_t Count() const noexcept { return FCount; }
    // Number of slots.
    int32_t Capacity() const noexcept { return FCapacity; }

    // Adds an entry: Key with a copy of ValueSize bytes from Data (zeros when
    // Data is none). Returns the stored value's address. Ends a Find/FindNext
    // walk. Throws std::length_error when the table cannot grow further.
    void* Add(uint32_t Key, const void* Data);
    // Starts a walk over the entries with Key: the value address of the first
    // one, or none.
    void* Find(uint32_t Key) noexcept;
    // The value address of the next entry with the key of the last Find, or
    // none when there is no further one (or no walk).
    void* FindNext() noexcept;

    // Value address of slot Index (used or not); none outside
    // 0..Capacity-1.
    void* Get(int32_t Index) noexcept;
    // Count / Capacity; 1 for capacity 0.
    double LoadFactor() const noexcept;
    // The used slots' numbers, ascending.
    TArrayOfKey GetUsedKeyIndexes() const;

    // Releases the storage: no entries, no slots (a later Add grows the table
    // again).
    void Clear() noexcept;

private:
    // Allocates Capacity free slots.
    void Allocate(int32_t Capacity);
    // Doubles the capacity (at least 8) and moves every entry.
    void Grow();
    // Places an entry in the first free slot from Key mod Capacity.
    void* Store(uint32_t Key, const void* Value) noexcept;
    // From slot Start on, the first entry with FFindKey up to the next free
    // slot; sets FFindIndex to its slot, or -1.
    void* Scan(uint32_t Start) noexcept;
    char* ValueAddress(uint32_t Slot) const noexcept {
        return FValueData + size_t(Slot) * FValues.ItemMemSize();
    }

    int32_t FCount = 0;
    int32_t FCapacity = 0;
    TData FKeys;
    TData FValues;
    // One byte per slot: 1 when used.
    TData FUsed;
    // Slot of the entry the last Find/FindNext returned; -1 when the walk is over.
    int32_t FFindIndex = -1;
    uint32_t FFindKey = 0;
    // Item memory of the three arrays (valid while FCapacity > 0).
    uint32_t* FKeyData = nullptr;
    char* FValueData = nullptr;
    uint8_t* FUsedData = nullptr;
};
