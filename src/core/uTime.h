#pragma once
// Time base of the whole program: a 64-bit monotonic tick counter with a known
// rate, and the differences between two of its readings.
//
// Measuring an interval: read PerformanceCounter() at the start and later, take
// TimeDifference64 and divide by PerformanceFrequency (seconds) or use
// RoundDiv64(difference * 1000000, PerformanceFrequency) (microseconds).
// A deadline is a counter value: a wait of N ticks adds N to the previous
// deadline, never to the current reading, so late wake-ups do not accumulate.

#include <cstdint>
#include <ctime>

// Ticks per second of PerformanceCounter(). InitPerformanceCounter() sets it
// once; from then on it is read-only and safe from any thread.
//
// The monotonic clock counts in units of 100 ns (10 MHz). The rate is chosen so
// that every interval the run parameters can ask for fits the 32-bit refresh
// interval: 0.01 refresh steps per second is 1e9 ticks, below 2^31 - 1.
// The fallback source, a millisecond count, has the rate 1000.
extern int64_t PerformanceFrequency;

// Rate of the monotonic clock source.
inline constexpr int64_t MonotonicFrequency = 10'000'000;

// Picks the counter source: the monotonic clock when its resolution can be
// queried and is 1 ms or finer, else the millisecond tick count (rate 1000).
void InitPerformanceCounter();

// As InitPerformanceCounter, with the resolution query given (the seam that
// tests use to simulate a system without a usable high-resolution clock).
using TClockResolutionQuery = int (*)(clockid_t, timespec*);
void InitPerformanceCounter(TClockResolutionQuery GetResolution);

// The current tick count: one vDSO clock read, no allocation, never blocks.
// With the millisecond source the value is the 32-bit tick count widened with
// zero high bits (it wraps after about 49.7 days).
int64_t PerformanceCounter();

// Milliseconds since an arbitrary start, wrapping modulo 2^32.
uint32_t GetTickCount();

// Later - Earlier as two's-complement 64-bit subtraction (wrap-safe).
inline int64_t TimeDifference64(int64_t Later, int64_t Earlier) {
    return static_cast<int64_t>(static_cast<uint64_t>(Later) - static_cast<uint64_t>(Earlier));
}

// Later - Earlier modulo 2^32, for millisecond tick counts.
inline uint32_t TimeDifference(uint32_t Later, uint32_t Earlier) {
    return Later - Earlier;
}

// Stores the processor's time-stamp counter in Value and returns it; 0 where
// the processor has none that user code may read.
uint64_t ReadTimeStampCounter(uint64_t& Value);
