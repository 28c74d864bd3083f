/*
 * Implements TData, a growable array whose items sit at a power-of-two stride inside one block
 * obtained with realloc, and the class-name description of TObject. Insert and Delete move the
 * tail of the block with memmove and then change the count through SetCount, which reallocates the
 * block and zero-fills fresh items. Add and the object overloads are built on Insert. Object
 * references are read and written by LoadObject and StoreObject, which copy a pointer's bytes with
 * memcpy. FObjectCounter is shared by both iteration styles: GetFirst or First resets it, and each
 * Next advances it.
 */
#include "core/uData.h"

#include "core/uMath.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

QString TObject::ToString() const {
    // typeid on *this yields the dynamic type, so a derived object reports its own class and not
    // TObject.
    const char* Mangled = typeid(*this).name();
    int Status = 0;
    char* Name = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    // __cxa_demangle returns a malloc'd buffer and sets Status to 0 on success; on any failure the
    // raw mangled name is shown instead.
    const QString Result = QString::fromLatin1(Status == 0 && Name ? Name : Mangled);
    // free(nullptr) does nothing, so this also runs when demangling failed.
    std::free(Name);
    return Result;
}

TData::TData(bool ClearCreated)
    : FClearCreated(ClearCreated), FItemSh(uint32_t(CalcShr(PointerItemSize))),
      FItemMemSize(PointerItemSize) {}

TData::~TData() {
    Clear();
}

void TData::Clear() {
    // Objects are deleted only while the array owns them, in index order; a null reference is
    // passed to delete, which does nothing with it.
    if (FObjects) {
        for (int32_t I = 0; I < FItemCount; ++I)
            delete LoadObject(I);
    }
    std::free(Data);
    Data = nullptr;
    FItemCount = 0;
    FItemAlloc = 0;
    FObjectCounter = 0;
}

void TData::SetItemSize(uint32_t Value) {
    // With Value at most 2^30, the rounded-up stride is also at most 2^30, so the shift on the
    // stride line stays within uint32_t.
    if (Value > MaxItemSize)
        throw std::length_error("TData item size too large");
    if (Value != FItemSize) {
        // Clear runs while the old size is still in force, so owned objects are deleted through
        // the old pointer-sized layout before the stride changes.
        Clear();
        FItemSize = Value;
        // For example, Value 12 gives a stride of 16 by the rounding rule, so FItemSh and
        // FItemMemSize always describe the same stride.
        FItemSh = Value == 0 ? 0 : uint32_t(CalcShr(Value));
        FItemMemSize = Value == 0 ? 0 : uint32_t(1) << FItemSh;
    }
    // This runs even when the size is unchanged, so calling SetItemSize(PointerItemSize) on a new
    // array keeps its items but stops Clear from deleting them.
    FObjects = false;
}

void TData::RequirePointerItems() const {
    if (FItemSize != PointerItemSize)
        throw std::logic_error("TData object operation on items that are not pointer-sized");
}

TObject* TData::LoadObject(int32_t Index) const noexcept {
    TObject* Object;
    // The pointer is copied out of the raw item bytes instead of being read through a cast of the
    // item address.
    std::memcpy(&Object, ItemAddress(Index), sizeof Object);
    return Object;
}

void TData::StoreObject(int32_t Index, const void* Object) noexcept {
    std::memcpy(ItemAddress(Index), &Object, sizeof Object);
}

void* TData::Add() {
    return Insert(FItemCount);
}

void TData::Add(const void* P) {
    RequirePointerItems();
    // An owning array would delete this pointer on Clear, so a plain pointer is refused.
    if (FObjects)
        throw std::logic_error("TData: a plain pointer added to an owning array");
    Insert(FItemCount);
    // Insert has already raised the count, so the new item is the last one, at FItemCount - 1.
    StoreObject(FItemCount - 1, P);
}

void TData::Add(TObject* NewObject) {
    Insert(FItemCount, NewObject);
}

void* TData::Insert(int32_t Index) {
    if (Index < 0)
        return nullptr;
    const int32_t OldCount = FItemCount;
    // An index past the end extends the array. With Count 3, Insert(5) gives Last 5 and count 6;
    // items 3 and 4 are new and zeroed when ZeroNewItems holds, and nothing moves.
    const int32_t Last = std::max(OldCount, Index);
    // Last + 1 would overflow int32_t.
    if (Last == std::numeric_limits<int32_t>::max())
        throw std::length_error("TData count too large");
    SetCount(Last + 1);
    // With item size 0, only the count changes; there is no storage to return.
    if (FItemMemSize == 0)
        return nullptr;
    char* P = ItemAddress(Index);
    if (Index < OldCount) {
        // Items Index..OldCount-1 move up one stride. The slot at Index still holds the bytes of
        // the item that moved, so it is zeroed only when ZeroNewItems holds; otherwise the caller
        // gets those old bytes.
        std::memmove(P + FItemMemSize, P, size_t(OldCount - Index) * FItemMemSize);
        if (ZeroNewItems())
            std::memset(P, 0, FItemMemSize);
    }
    return P;
}

void TData::Insert(int32_t Index, TObject* Item) {
    RequirePointerItems();
    if (Insert(Index))
        StoreObject(Index, Item);
}

void TData::SetCount(int32_t NewCount) {
    NewCount = std::max(NewCount, 0);
    int32_t NewAlloc = NewCount;
    // AllocByExp reports whether the block must change and, when it must, leaves the new capacity
    // in NewAlloc.
    if (FItemMemSize != 0 && AllocByExp(FItemAlloc, NewAlloc)) {
        if (NewAlloc == 0) {
            std::free(Data);
            Data = nullptr;
        } else {
            // If realloc fails, the old block and FItemAlloc stay as they were before
            // std::bad_alloc is thrown, so the array remains consistent.
            void* P = std::realloc(Data, size_t(NewAlloc) * FItemMemSize);
            if (!P)
                throw std::bad_alloc();
            Data = static_cast<char*>(P);
        }
        FItemAlloc = NewAlloc;
    }
    // Only the added range FItemCount..NewCount-1 is cleared. Shrinking the count leaves the block
    // and any referenced objects alone.
    if (NewCount > FItemCount && FItemMemSize != 0 && ZeroNewItems())
        std::memset(ItemAddress(FItemCount), 0, size_t(NewCount - FItemCount) * FItemMemSize);
    FItemCount = NewCount;
}

void TData::Delete(int32_t Index) {
    if (Index < 0 || Index >= FItemCount)
        return;
    if (FItemMemSize != 0) {
        char* P = ItemAddress(Index);
        // The tail moves down one stride. With count 4, Delete(1) moves items 2 and 3 to 1 and 2;
        // the removed item's reference is overwritten, not deleted.
        std::memmove(P, P + FItemMemSize, size_t(FItemCount - Index - 1) * FItemMemSize);
    }
    SetCount(FItemCount - 1);
}

void TData::DeleteFirst() {
    Delete(0);
}

void TData::DeleteLast() {
    Delete(FItemCount - 1);
}

TObject* TData::GetAndDeleteFirst() {
    // GetObject gives null when the array is empty or its items are not pointer-sized. In the
    // second case the first item is still removed.
    TObject* Object = GetObject(0);
    if (FItemCount > 0)
        DeleteFirst();
    return Object;
}

void TData::Replace(int32_t Index, const void* Item) {
    // Get returns null outside the range or for item size 0. Only FItemSize bytes are copied, not
    // the whole stride.
    if (void* P = Get(Index))
        std::memcpy(P, Item, FItemSize);
}

void TData::ReplaceObject(int32_t Index, TObject* Item) {
    RequirePointerItems();
    // The previous reference is overwritten without being deleted.
    if (Index >= 0 && Index < FItemCount)
        StoreObject(Index, Item);
}

void TData::Swap(int32_t I1, int32_t I2) noexcept {
    if (I1 == I2 || FItemMemSize == 0 || I1 < 0 || I2 < 0 || I1 >= FItemCount || I2 >= FItemCount)
        return;
    // Only FItemSize bytes are exchanged, not the padding that fills the rest of the stride.
    Exchange(ItemAddress(I1), ItemAddress(I2), FItemSize);
}

void* TData::Get(int32_t Index) noexcept {
    return Index < 0 || Index >= FItemCount || FItemMemSize == 0 ? nullptr : ItemAddress(Index);
}

const void* TData::Get(int32_t Index) const noexcept {
    // This overload uses the same bounds check as the non-const one.
    return const_cast<TData*>(this)->Get(Index);
}

TObject* TData::GetObject(int32_t Index) const noexcept {
    if (Index < 0 || Index >= FItemCount || FItemSize != PointerItemSize)
        return nullptr;
    return LoadObject(Index);
}

void* TData::GetFirst() noexcept {
    FObjectCounter = 0;
    return Get(0);
}

void* TData::GetLast() noexcept {
    return Get(FItemCount - 1);
}

void TData::Next(void*& P) noexcept {
    ++FObjectCounter;
    // P steps one stride while the counter is below the count. With count 2, GetFirst sets the
    // counter to 0; the first Next makes it 1 and advances P; the second makes it 2 and gives
    // null. A null P stays null.
    P = P && FObjectCounter < FItemCount ? static_cast<char*>(P) + FItemMemSize : nullptr;
}

TObject* TData::First() noexcept {
    FObjectCounter = 0;
    return GetObject(0);
}

TObject* TData::Next() noexcept {
    // The counter stops at Count, so further calls after the end keep returning null.
    if (FObjectCounter < FItemCount)
        ++FObjectCounter;
    return GetObject(FObjectCounter);
}

QString TData::ToString() const {
    QString Result = QStringLiteral("ItemSize: ");
    Result += FItemSize == 0 ? QStringLiteral("VariableSize") : QString::number(FItemSize);
    Result += QStringLiteral(", ItemCount: ") + QString::number(FItemCount);
    // A non-owning array whose items are not 4 bytes gets only its size and count.
    if (!FObjects && FItemSize != 4)
        return Result;
    Result += QStringLiteral(", Items: ");
    for (int32_t I = 0; I < FItemCount; ++I) {
        if (FObjects) {
            // A null reference adds no text but is still followed by a comma.
            if (const TObject* Object = LoadObject(I))
                Result += Object->ToString();
        } else {
            int32_t Value;
            // The first 4 bytes of the item are read as a signed int32_t.
            std::memcpy(&Value, ItemAddress(I), sizeof Value);
            Result += QString::number(Value);
        }
        Result += u',';
    }
    // This removes the last comma. With no items it removes the space after "Items:", leaving
    // "..., Items:".
    Result.chop(1);
    return Result;
}
