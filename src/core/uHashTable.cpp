/*
 * Keeps fixed-size values under 32-bit keys in three parallel slot arrays (keys, value bytes, used
 * flags), held in TData buffers whose item memory is cached as raw pointers by Allocate. Add
 * checks the load limit, grows if needed by copying every entry out and re-storing it into a fresh
 * doubled allocation, then places the entry by linear probing in Store. Find records the key and
 * probes from the home slot; FindNext resumes one slot after the last hit. The walk state in
 * FFindKey and FFindIndex is shared by both and reset by Add and Clear.
 */
#include "core/uHashTable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

THashTable::THashTable(int32_t InitialCapacity, uint32_t ValueSize) {
    FKeys.SetItemSize(sizeof(uint32_t));
    FValues.SetItemSize(std::max<uint32_t>(ValueSize, 1));
    FUsed.SetItemSize(1);
    Allocate(std::max(InitialCapacity, 0));
}

void THashTable::Allocate(int32_t Capacity) {
    FKeys.Clear();
    FValues.Clear();
    FUsed.Clear();
    FKeys.SetCount(Capacity);
    FValues.SetCount(Capacity);
    FUsed.SetCount(Capacity);
    FCapacity = Capacity;
    // The raw pointers are taken only after every resize. Each later Allocate or Clear replaces
    // them, which is why value addresses do not outlive the next Add.
    FKeyData = static_cast<uint32_t*>(FKeys.Get(0));
    FValueData = static_cast<char*>(FValues.Get(0));
    FUsedData = static_cast<uint8_t*>(FUsed.Get(0));
}

void* THashTable::Store(uint32_t Key, const void* Value) noexcept {
    const uint32_t Capacity = uint32_t(FCapacity);
    // Key 21 with capacity 8 has home slot 5; if slots 5 to 7 are used it wraps to 0. The loop
    // ends because Add grows the table first whenever the entry would fill more than three
    // quarters of it.
    uint32_t Slot = Key % Capacity;
    while (FUsedData[Slot])
        Slot = Slot + 1 == Capacity ? 0 : Slot + 1;
    FUsedData[Slot] = 1;
    FKeyData[Slot] = Key;
    char* Target = ValueAddress(Slot);
    // Without Value the slot keeps the bytes it got at allocation, since slots are never freed.
    if (Value)
        std::memcpy(Target, Value, FValues.ItemSize());
    return Target;
}

void THashTable::Grow() {
    // Growth stops here, before any entry is touched, so the doubled count in Allocate stays
    // within int32_t.
    if (FCapacity > (1 << 29))
        throw std::length_error("THashTable capacity too large");
    const uint32_t OldCapacity = uint32_t(FCapacity);
    const size_t ValueSize = FValues.ItemSize();
    // Entries with one key lie after their home slot in the order they were
    // added; walking from a free slot keeps every run whole, and so that order.
    uint32_t Start = 0;
    // A full table leaves Start at OldCapacity, and the modulo below then starts the walk at slot
    // 0.
    while (Start < OldCapacity && FUsedData[Start])
        ++Start;
    std::vector<uint32_t> Keys;
    std::vector<char> Values;
    Keys.reserve(size_t(FCount));
    Values.reserve(size_t(FCount) * ValueSize);
    for (uint32_t Step = 0; Step < OldCapacity; ++Step) {
        // With OldCapacity 8 and Start 3 the order is slots 3 to 7, then 0 to 2.
        const uint32_t Slot = (Start + Step) % OldCapacity;
        if (FUsedData[Slot]) {
            Keys.push_back(FKeyData[Slot]);
            Values.insert(Values.end(), ValueAddress(Slot), ValueAddress(Slot) + ValueSize);
        }
    }
    // Capacity 0 becomes 8, and 8 becomes 16. The old buffers are gone after this, which is why
    // entries were copied into local vectors first.
    Allocate(std::max(FCapacity * 2, 8));
    for (size_t I = 0; I < Keys.size(); ++I)
        Store(Keys[I], Values.data() + I * ValueSize);
}

void* THashTable::Add(uint32_t Key, const void* Data) {
    // With capacity 8, the sixth Add passes (6*4 = 24, not above 24) and the seventh grows (28 >
    // 24). The sums use 64 bits so they cannot overflow.
    if ((int64_t(FCount) + 1) * 4 > int64_t(FCapacity) * 3)
        Grow();
    // A growth may have moved entries, so a remembered slot no longer means anything.
    FFindIndex = -1;
    void* Value = Store(Key, Data);
    ++FCount;
    return Value;
}

void* THashTable::Scan(uint32_t Start) noexcept {
    const uint32_t Capacity = uint32_t(FCapacity);
    // Entries with the key lie between the home slot and the next free slot, since slots are never
    // freed, so the scan can stop at the first free one.
    for (uint32_t Slot = Start; FUsedData[Slot]; Slot = Slot + 1 == Capacity ? 0 : Slot + 1) {
        if (FKeyData[Slot] == FFindKey) {
            FFindIndex = int32_t(Slot);
            return ValueAddress(Slot);
        }
    }
    FFindIndex = -1;
    return nullptr;
}

void* THashTable::Find(uint32_t Key) noexcept {
    FFindKey = Key;
    FFindIndex = -1;
    // Without slots FUsedData is null and the modulo would divide by zero.
    if (FCapacity == 0)
        return nullptr;
    return Scan(Key % uint32_t(FCapacity));
}

void* THashTable::FindNext() noexcept {
    if (FFindIndex < 0)
        return nullptr;
    return Scan(FFindIndex + 1 == FCapacity ? 0 : uint32_t(FFindIndex) + 1);
}

void* THashTable::Get(int32_t Index) noexcept {
    return Index < 0 || Index >= FCapacity ? nullptr : ValueAddress(uint32_t(Index));
}

double THashTable::LoadFactor() const noexcept {
    return FCapacity == 0 ? 1.0 : double(FCount) / FCapacity;
}

TArrayOfKey THashTable::GetUsedKeyIndexes() const {
    TArrayOfKey Result;
    Result.reserve(size_t(FCount));
    for (int32_t Slot = 0; Slot < FCapacity; ++Slot) {
        if (FUsedData[Slot])
            Result.push_back(uint32_t(Slot));
    }
    return Result;
}

void THashTable::Clear() noexcept {
    FKeys.Clear();
    FValues.Clear();
    FUsed.Clear();
    // FFindKey is kept, but the null pointers and capacity 0 make Find return nullptr. The next
    // Add grows the table to 8 slots.
    FCount = 0;
    FCapacity = 0;
    FFindIndex = -1;
    FKeyData = nullptr;
    FValueData = nullptr;
    FUsedData = nullptr;
}
