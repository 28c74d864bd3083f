/*
 * Implements the integer and random helpers with small templates shared by the 32- and 64-bit
 * variants. Each rounding division forms its sum in a type twice as wide and then truncates the
 * quotient. All random helpers draw from one 64-bit Mersenne Twister, created on first use and
 * seeded from std::random_device unless RandomSeed restarts it. AllocByExp and RoundToInt each
 * share one template across their widths, and FitSizeEx builds on FitSize.
 */
#include "core/uMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 Engine{std::random_device{}()};
    return Engine;
}

template <typename T, typename Wide>
T RoundDivT(T A, T B) {
    // A = 7, B = 2: Half 1, sum 8, result 4 (3.5 rounded up). A = -7 gives -8 / 2 = -4. A = 5, B =
    // 3 gives 6 / 3 = 2.
    const Wide Half = B / 2;
    const Wide Sum = A < 0 ? Wide(A) - Half : Wide(A) + Half;
    return static_cast<T>(Sum / B);
}

template <typename T, typename Wide>
T DivAwayT(T A, T B) {
    // A = 7, B = 2: 8 / 2 = 4. A = -7: -8 / 2 = -4. An exact quotient such as 6 / 2 stays 3,
    // because 7 / 2 truncates to 3.
    const Wide Sum = A < 0 ? Wide(A) - B + 1 : Wide(A) + B - 1;
    return static_cast<T>(Sum / B);
}

// Saturates at the type's largest value where the next power of two does not fit.
template <typename T>
bool AllocByExpT(T OldSize, T& NewSize) noexcept {
    if (OldSize < NewSize) {
        constexpr T Largest = std::numeric_limits<T>::max();
        // For int32_t the threshold is 2^30: a NewSize of 2^30 + 1 becomes 2^31 - 1, while 5
        // becomes 8 and 9 becomes 16.
        const T Power = NewSize > Largest / 2 + 1
                            ? Largest
                            : static_cast<T>(std::bit_ceil(static_cast<uint64_t>(NewSize)));
        NewSize = std::max<T>(8, Power);
        return true;
    }
    // Equal sizes and a shrink to a non-zero size keep the current memory.
    return OldSize > NewSize && NewSize == 0;
}

// X rounded to nearest, ties to even, saturated to T's limits; NaN gives 0.
template <typename T>
T RoundToIntT(long double X) {
    if (std::isnan(X))
        return 0;
    // The limits as long double: the largest is 2^(n-1) - 1, exact in 64 bits of mantissa.
    constexpr long double Largest = static_cast<long double>(std::numeric_limits<T>::max());
    constexpr long double Smallest = static_cast<long double>(std::numeric_limits<T>::min());
    if (X >= Largest)
        return std::numeric_limits<T>::max();
    if (X <= Smallest)
        return std::numeric_limits<T>::min();
    // nearbyintl follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<T>(std::nearbyintl(X));
}

} // namespace

int32_t RoundToInt(long double X) {
    return RoundToIntT<int32_t>(X);
}
int64_t RoundToInt64(long double X) {
    return RoundToIntT<int64_t>(X);
}

int32_t RoundDiv(int32_t A, int32_t B) {
    return RoundDivT<int32_t, int64_t>(A, B);
}
int64_t RoundDiv64(int64_t A, int64_t B) {
    return RoundDivT<int64_t, __int128>(A, B);
}

uint64_t RoundDivU64(uint64_t A, uint64_t B) {
    return static_cast<uint64_t>((static_cast<unsigned __int128>(A) + B / 2) / B);
}

int32_t DivAway(int32_t A, int32_t B) {
    return DivAwayT<int32_t, int64_t>(A, B);
}
int64_t DivAway64(int64_t A, int64_t B) {
    return DivAwayT<int64_t, __int128>(A, B);
}

int32_t RandomDiv(int32_t A, int32_t B) {
    const int64_t R = Random(static_cast<uint32_t>(B));
    // A = 7, B = 4: R in 0..3 gives (7 + R) / 4 = 1 for R = 0 and 2 otherwise. The mean is
    // therefore 1.75, the exact quotient.
    return static_cast<int32_t>((A < 0 ? int64_t(A) - R : int64_t(A) + R) / B);
}

uint32_t Random(uint32_t N) {
    if (N == 0)
        return 0;
    return std::uniform_int_distribution<uint32_t>(0, N - 1)(Generator());
}

int32_t RandomM(uint32_t A) {
    // Span is 2A + 1 values, formed in 64 bits so that A up to 2^32 - 1 does not overflow;
    // subtracting A centres them on zero.
    const int64_t Span = int64_t(A) * 2 + 1;
    const int64_t R = std::uniform_int_distribution<int64_t>(0, Span - 1)(Generator());
    return static_cast<int32_t>(R - int64_t(A));
}

void RandomSeed(uint64_t Seed) {
    Generator().seed(Seed);
}

int32_t Range(int32_t Min, int32_t Value, int32_t Max) {
    return Value < Min ? Min : Value > Max ? Max : Value;
}

uint32_t Range(uint32_t Min, uint32_t Value, uint32_t Max) {
    return Value < Min ? Min : Value > Max ? Max : Value;
}

void Exchange(void* A, void* B, size_t Count) noexcept {
    auto* PA = static_cast<unsigned char*>(A);
    auto* PB = static_cast<unsigned char*>(B);
    for (size_t i = 0; i < Count; ++i)
        std::swap(PA[i], PB[i]);
}

void Order(int32_t& A, int32_t& B) noexcept {
    if (B < A)
        std::swap(A, B);
}

void FillSinTable(int16_t* Table, uint32_t N, int32_t Amplitude) {
    if (N == 0 || N > 32768)
        return;
    const long double Scale = static_cast<long double>(Amplitude) - 1;
    for (uint32_t i = 0; i < N; ++i) {
        const long double Angle = 2 * std::numbers::pi_v<long double> * i / N;
        // N = 4, Amplitude 100 gives 0, 99, 0, -99; sin(pi) is not exactly zero but rounds to 0.
        Table[i] = static_cast<int16_t>(RoundToInt(std::sin(Angle) * Scale));
    }
}

bool SameData(const void* P1, const void* P2, size_t Size) noexcept {
    return Size == 0 || std::memcmp(P1, P2, Size) == 0;
}

bool SameRect(const void* P1, const void* P2) noexcept {
    // Two rectangles of four 32-bit coordinates take 16 bytes.
    return SameData(P1, P2, 16);
}

void FillLongs(uint32_t* P, size_t Count, uint32_t Value) noexcept {
    for (size_t i = 0; i < Count; ++i)
        P[i] = Value;
}

void FillOrder(uint32_t* P, size_t Count) noexcept {
    for (size_t i = 0; i < Count; ++i)
        P[i] = static_cast<uint32_t>(i);
}

void Reverse(uint32_t* P, size_t Count) noexcept {
    // For an odd Count the middle cell stays where it is.
    for (size_t i = 0; i < Count / 2; ++i)
        std::swap(P[i], P[Count - 1 - i]);
}

int32_t CalcShr(uint32_t N) noexcept {
    if (N == 0)
        return -1;
    // N = 1 gives bit_width(0) = 0; N = 5 gives bit_width(4) = 3, and 2^3 = 8 >= 5.
    return static_cast<int32_t>(std::bit_width(N - 1));
}

bool AllocByExp(int64_t OldSize, int64_t& NewSize) noexcept {
    return AllocByExpT(OldSize, NewSize);
}
bool AllocByExp(int32_t OldSize, int32_t& NewSize) noexcept {
    return AllocByExpT(OldSize, NewSize);
}

bool FitSize(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) noexcept {
    if (W <= 0 || H <= 0)
        return false;
    bool Halved = false;
    // W 1000, H 500, both maxima 300: 500 x 250, then 250 x 125; the result is true.
    while ((W > MaxW || H > MaxH) && (W > 0 || H > 0)) {
        W /= 2;
        H /= 2;
        Halved = true;
    }
    return Halved;
}

bool FitSizeEx(int32_t& W, int32_t& H, int32_t MaxW, int32_t MaxH) noexcept {
    if (W <= 0 || H <= 0)
        return false;
    if (FitSize(W, H, MaxW, MaxH))
        return true;
    bool Changed = false;
    constexpr int32_t Half = std::numeric_limits<int32_t>::max() / 2;
    // The Half bound stops the doubling before either side could overflow. With W 100, H 50 and
    // maxima 300: 200 x 100, then 400 x 200, and the second FitSize halves back to 200 x 100.
    while ((W < 200 || H < 192) && W <= Half && H <= Half) {
        W *= 2;
        H *= 2;
        Changed = true;
    }
    return FitSize(W, H, MaxW, MaxH) || Changed;
}
