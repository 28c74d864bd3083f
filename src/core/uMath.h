#pragma once
// Integer arithmetic helpers shared by the whole program: rounding divisions,
// clamps, exchanges, block fills, the growth rule of dynamic arrays and size
// fitting.
//
// Divisions truncate toward zero; "half" is the divisor divided by 2 with
// truncation. Every division helper requires a non-zero divisor; the rounding
// sums are formed in a wider type, so no helper overflows on its way to a
// result that fits.

#include <cstddef>
#include <cstdint>
#include <utility>

// X rounded to the nearest 32-bit integer, ties to even; saturates at the
// 32-bit limits. NaN gives 0.
int32_t RoundToInt(long double X);
// The same on 64 bits.
int64_t RoundToInt64(long double X);

// (A - half) / B for negative A, else (A + half) / B.
int32_t RoundDiv(int32_t A, int32_t B);
int64_t RoundDiv64(int64_t A, int64_t B);
// (A + half) / B without a sign test.
uint64_t RoundDivU64(uint64_t A, uint64_t B);

// Division rounded away from zero: (A - B + 1) / B for negative A, else
// (A + B - 1) / B.
int32_t DivAway(int32_t A, int32_t B);
int64_t DivAway64(int64_t A, int64_t B);

// (A - r) / B for negative A, else (A + r) / B, r uniform in 0..B-1: an
// unbiased stochastic rounding of A / B. Requires B > 0.
int32_t RandomDiv(int32_t A, int32_t B);

// A uniform random integer in 0..N-1 (0 for N = 0), from the program's
// generator; not for use from more than one thread at a time.
uint32_t Random(uint32_t N);
// A uniform random integer in -A..A.
int32_t RandomM(uint32_t A);
// Restarts the program's generator from Seed (tests make runs repeatable).
void RandomSeed(uint64_t Seed);

// Min when Value < Min, Max when Value > Max, else Value.
int32_t Range(int32_t Min, int32_t Value, int32_t Max);
uint32_t Range(uint32_t Min, uint32_t Value, uint32_t Max);

// Swaps two variables of any type.
template <typename T>
void Exchange(T& A, T& B) noexcept {
    using std::swap;
    swap(A, B);
}
// Swaps two blocks of Count bytes (they must not overlap).
void Exchange(void* A, void* B, size_t Count) noexcept;

// Exchanges A and B when B < A, so that A <= B afterwards.
void Order(int32_t& A, int32_t& B) noexcept;

// Table[i] = round(sin(2 pi i / N) * (Amplitude - 1)) for i in 0..N-1; nothing
// for N = 0 or N > 32768.
void FillSinTable(int16_t* Table, uint32_t N, int32_t Amplitude);

// True when the two blocks of Size bytes are equal.
bool SameData(const void* P1, const void* P2, size_t Size) noexcept;
// The rectangle variant: compares 16 bytes.
bool SameRect(const void* P1, const void* P2) noexcept;

// Writes Value into Count consecutive 32-bit cells.
void FillLongs(uint32_t* P, size_t Count, uint32_t Value) noexcept;
// P[i] = i for i in 0..Count-1.
void FillOrder(uint32_t* P, size_t Count) noexcept;
// Reverses Count 32-bit cells in place.
void Reverse(uint32_t* P, size_t Count) noexcept;

// -1 for N = 0, else the smallest c >= 0 with 2^c >= N.
int32_t CalcShr(uint32_t N) noexcept;

// Growth rule of every dynamic array. When OldSize < NewSize, NewSize becomes
// the larger of 8 and 2^CalcShr(NewSize) and the result is true (grow to
// NewSize). Otherwise NewSize is left alone and the result is true only when
// OldSize > NewSize and NewSize = 0 (release the memory).
bool AllocByExp(int64_t OldSize, int64_t& NewSize) noexcept;
bool AllocByExp(int32_t OldSize, int32_t& NewSize) noexcept;

// When W and H are both positive: halves both (truncating) while W > MaxW or
// H > MaxH; true when it halved.
bool FitSize(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) noexcept;
// FitSize; when that changed nothing, doubles both while W < 200 or H < 192
// and then applies FitSize again; true when anything changed. Nothing happens
// unless both are positive.
bool FitSizeEx(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) noexcept;

// (Bits + 7) >> 3 on unsigned 64-bit values.
constexpr uint64_t BitsToBytes(uint64_t Bits) noexcept {
    return (Bits + 7) >> 3;
}
