/*
 * Picks once, during this file's static initialization, between a 10 MHz count taken from
 * CLOCK_MONOTONIC and a millisecond count. InitPerformanceCounter sets CounterSource and
 * PerformanceFrequency together, so the rate of PerformanceCounter always matches the published
 * one.
 */
#include "core/uTime.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

int64_t PerformanceFrequency = MonotonicFrequency;

namespace {

enum TCounterSource : uint8_t { csMonotonic, csTickCount };

TCounterSource CounterSource = csMonotonic;

// 100 ns per tick: nanoseconds divided by it give ticks at MonotonicFrequency.
constexpr int64_t NanosecondsPerTick = 1'000'000'000 / MonotonicFrequency;

int64_t MonotonicNanoseconds() {
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<int64_t>(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}

// Initialized before main() so that every user sees a chosen source.
[[maybe_unused]] const bool Initialized = (InitPerformanceCounter(), true);

} // namespace

void InitPerformanceCounter() {
    InitPerformanceCounter(&clock_getres);
}

void InitPerformanceCounter(TClockResolutionQuery GetResolution) {
    timespec Resolution{};
    // A resolution of 1 ns passes; a resolution of 2 ms, or a failing query, selects the tick
    // count.
    const bool Usable = GetResolution(CLOCK_MONOTONIC, &Resolution) == 0 &&
                        Resolution.tv_sec == 0 && Resolution.tv_nsec > 0 &&
                        Resolution.tv_nsec <= 1'000'000;
    CounterSource = Usable ? csMonotonic : csTickCount;
    PerformanceFrequency = Usable ? MonotonicFrequency : 1000;
}

int64_t PerformanceCounter() {
    if (CounterSource == csMonotonic)
        return MonotonicNanoseconds() / NanosecondsPerTick;
    return static_cast<int64_t>(GetTickCount());
}

uint32_t GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps modulo 2^32.
    return static_cast<uint32_t>(MonotonicNanoseconds() / 1'000'000);
}

uint64_t ReadTimeStampCounter(uint64_t& Value) {
#if defined(__x86_64__) || defined(__i386__)
    Value = __rdtsc();
#else
    Value = 0;
#endif
    return Value;
}
