#include "core/uSorts.h"

#include "core/uMath.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Stable sorts up to this count are insertion sorts.
constexpr int32_t StableInsertionLimit = 71;
// Runs that the merge sort and the quicksort leave to insertion sort.
constexpr int32_t SmallRange = 16;
// SortCompare releases its buffer after a sort of more items than this.
constexpr int32_t KeepBufferLimit = 262144;

// Sorts the pairs of Key[0..Count-1] and Index[0..Count-1] stably by key.
void InsertionSortS4(uint32_t* Index, uint32_t* Key, int32_t Count) noexcept {
    for (int32_t I = 1; I < Count; ++I) {
        const uint32_t K = Key[I];
        const uint32_t X = Index[I];
        int32_t J = I;
        for (; J > 0 && Key[J - 1] > K; --J) {
            Key[J] = Key[J - 1];
            Index[J] = Index[J - 1];
        }
        Key[J] = K;
        Index[J] = X;
    }
}

// Merges the sorted runs Lo..Mid-1 and Mid..Hi-1 of the source pairs into the
// same positions of the target pairs, the left item first on equal keys.
void MergeS4(const uint32_t* SourceKey, const uint32_t* SourceIndex, uint32_t* TargetKey,
             uint32_t* TargetIndex, int32_t Lo, int32_t Mid, int32_t Hi) noexcept {
    int32_t L = Lo;
    int32_t R = Mid;
    int32_t Out = Lo;
    while (L < Mid && R < Hi) {
        const bool TakeRight = SourceKey[R] < SourceKey[L];
        const int32_t From = TakeRight ? R : L;
        TargetKey[Out] = SourceKey[From];
        TargetIndex[Out] = SourceIndex[From];
        ++Out;
        R += TakeRight;
        L += !TakeRight;
    }
    const int32_t Rest = L < Mid ? L : R;
    const int32_t RestCount = Hi - Out;
    std::copy_n(SourceKey + Rest, RestCount, TargetKey + Out);
    std::copy_n(SourceIndex + Rest, RestCount, TargetIndex + Out);
}

// Stable merge sort of the pairs: insertion-sorted runs merged bottom-up,
// alternating between the arrays and a buffer.
void MergeSortS4(uint32_t* Index, uint32_t* Key, int32_t Count) {
    for (int32_t Lo = 0; Lo < Count; Lo += SmallRange)
        InsertionSortS4(Index + Lo, Key + Lo, std::min(SmallRange, Count - Lo));
    const std::unique_ptr<uint32_t[]> Buffer(new uint32_t[2 * size_t(Count)]);
    uint32_t* SourceKey = Key;
    uint32_t* SourceIndex = Index;
    uint32_t* TargetKey = Buffer.get();
    uint32_t* TargetIndex = Buffer.get() + Count;
    for (int64_t Width = SmallRange; Width < Count; Width *= 2) {
        for (int64_t Lo = 0; Lo < Count; Lo += 2 * Width) {
            const int64_t Mid = std::min<int64_t>(Lo + Width, Count);
            const int64_t Hi = std::min<int64_t>(Lo + 2 * Width, Count);
            MergeS4(SourceKey, SourceIndex, TargetKey, TargetIndex, int32_t(Lo), int32_t(Mid),
                    int32_t(Hi));
        }
        std::swap(SourceKey, TargetKey);
        std::swap(SourceIndex, TargetIndex);
    }
    if (SourceKey != Key) {
        std::copy_n(SourceKey, Count, Key);
        std::copy_n(SourceIndex, Count, Index);
    }
}

void SwapPair(uint32_t* Index, uint32_t* Key, int32_t A, int32_t B) noexcept {
    std::swap(Key[A], Key[B]);
    std::swap(Index[A], Index[B]);
}

// Restores the max-heap order below Root in the first Count pairs.
void SiftDown(uint32_t* Index, uint32_t* Key, int32_t Root, int32_t Count) noexcept {
    for (;;) {
        int32_t Child = 2 * Root + 1;
        if (Child >= Count)
            return;
        if (Child + 1 < Count && Key[Child] < Key[Child + 1])
            ++Child;
        if (!(Key[Root] < Key[Child]))
            return;
        SwapPair(Index, Key, Root, Child);
        Root = Child;
    }
}

// Heapsort, the quicksort's way out when its partitions stay unbalanced.
void HeapSortS4(uint32_t* Index, uint32_t* Key, int32_t Count) noexcept {
    for (int32_t Root = Count / 2 - 1; Root >= 0; --Root)
        SiftDown(Index, Key, Root, Count);
    for (int32_t Last = Count - 1; Last > 0; --Last) {
        SwapPair(Index, Key, 0, Last);
        SiftDown(Index, Key, 0, Last);
    }
}

// Quicksort of the pairs Lo..Hi with the middle key as pivot. Recurses into
// the smaller part only; after DepthLeft unbalanced rounds the rest is heap
// sorted.
void QuickSortS4(uint32_t* Index, uint32_t* Key, int32_t Lo, int32_t Hi,
                 int32_t DepthLeft) noexcept {
    while (Hi - Lo >= SmallRange) {
        if (DepthLeft-- == 0) {
            HeapSortS4(Index + Lo, Key + Lo, Hi - Lo + 1);
            return;
        }
        const uint32_t Pivot = Key[Lo + (Hi - Lo) / 2];
        int32_t L = Lo;
        int32_t R = Hi;
        while (L <= R) {
            while (Key[L] < Pivot)
                ++L;
            while (Pivot < Key[R])
                --R;
            if (L <= R) {
                SwapPair(Index, Key, L, R);
                ++L;
                --R;
            }
        }
        if (R - Lo < Hi - L) {
            QuickSortS4(Index, Key, Lo, R, DepthLeft);
            Lo = L;
        } else {
            QuickSortS4(Index, Key, L, Hi, DepthLeft);
            Hi = R;
        }
    }
    InsertionSortS4(Index + Lo, Key + Lo, Hi - Lo + 1);
}

// Sorts Source[Lo..Hi-1] into Target[Lo..Hi-1]; both hold the same items on
// entry, and Source is used as scratch.
void SplitMerge(uint32_t* Source, uint32_t* Target, int32_t Lo, int32_t Hi,
                const TCompare& Compare) {
    if (Hi - Lo < 2)
        return;
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    SplitMerge(Target, Source, Lo, Mid, Compare);
    SplitMerge(Target, Source, Mid, Hi, Compare);
    int32_t L = Lo;
    int32_t R = Mid;
    for (int32_t Out = Lo; Out < Hi; ++Out) {
        if (L < Mid && (R >= Hi || Compare(Source[L], Source[R]) <= 0))
            Target[Out] = Source[L++];
        else
            Target[Out] = Source[R++];
    }
}

// The per-thread merge buffer of SortCompare; a nested sort (from inside a
// comparison) uses a buffer of its own.
struct TMergeBuffer {
    std::vector<uint32_t> Items;
    bool InUse = false;
};
thread_local TMergeBuffer MergeBuffer;

} // namespace

void SortS4(bool Stable, bool Reverse, uint32_t* Index, int32_t Count, uint32_t* Key) {
    if (Count < 2)
        return;
    if (!Stable)
        QuickSortS4(Index, Key, 0, Count - 1, 2 * std::bit_width(uint32_t(Count)));
    else if (Count <= StableInsertionLimit)
        InsertionSortS4(Index, Key, Count);
    else
        MergeSortS4(Index, Key, Count);
    if (Reverse) {
        ::Reverse(Index, size_t(Count));
        ::Reverse(Key, size_t(Count));
    }
}

void SortCompare(uint32_t* Index, int32_t Count, const TCompare& Compare, bool Reverse) {
    if (Count < 2)
        return;
    std::vector<uint32_t> Nested;
    const bool Shared = !MergeBuffer.InUse;
    std::vector<uint32_t>& Buffer = Shared ? MergeBuffer.Items : Nested;
    struct TRelease {
        bool Shared;
        bool Large;
        ~TRelease() {
            if (!Shared)
                return;
            MergeBuffer.InUse = false;
            if (Large)
                std::vector<uint32_t>().swap(MergeBuffer.Items);
        }
    } Release{Shared, Count > KeepBufferLimit};
    MergeBuffer.InUse = true;
    // Both halves of the buffer are sorted into, so Index stays whole when
    // Compare throws.
    Buffer.resize(2 * size_t(Count));
    uint32_t* Sorted = Buffer.data();
    uint32_t* Scratch = Sorted + Count;
    std::copy_n(Index, Count, Sorted);
    std::copy_n(Index, Count, Scratch);
    SplitMerge(Scratch, Sorted, 0, Count, Compare);
    std::copy_n(Sorted, Count, Index);
    if (Reverse)
        ::Reverse(Index, size_t(Count));
}

void SortStr(uint32_t* Index, const QString* Values, int32_t Count, bool Reverse) {
    if (Count < 2)
        return;
    QCollator Collator{QLocale::system()};
    Collator.setNumericMode(false);
    SortCompare(
        Index, Count,
        [&](uint32_t A, uint32_t B) { return int32_t(Collator.compare(Values[A], Values[B])); },
        Reverse);
}

bool FindS4(const int32_t* Values, int32_t& FromV, int32_t& ToV, bool FindGroup, int32_t Value) {
    if (ToV < FromV) {
        ToV = FromV;
        return false;
    }
    int64_t From = FromV;
    int64_t To = ToV;
    while (From <= To) {
        const int64_t Low = Values[From];
        const int64_t High = Values[To];
        int64_t Probe;
        if (Low == High)
            Probe = From + (To - From) / 2;
        else if (Value <= Low)
            Probe = From;
        else if (Value >= High)
            Probe = To;
        else // Low < Value < High: the product stays below 2^32 * 2^31
            Probe = From + (Value - Low) * (To - From) / (High - Low);
        const int32_t Found = Values[Probe];
        if (Found < Value) {
            From = Probe + 1;
        } else if (Found > Value) {
            To = Probe - 1;
        } else {
            if (FindGroup) {
                From = std::lower_bound(Values + From, Values + Probe, Value) - Values;
                To = std::upper_bound(Values + Probe, Values + To + 1, Value) - Values - 1;
            } else {
                From = To = Probe;
            }
            FromV = int32_t(From);
            ToV = int32_t(To);
            return true;
        }
    }
    FromV = int32_t(From);
    ToV = int32_t(From - 1);
    return false;
}
