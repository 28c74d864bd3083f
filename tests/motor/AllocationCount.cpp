// Replaces the global operator new and delete with counting forwarders to
// malloc and free; under AddressSanitizer a malloc hook also counts the
// allocations that bypass operator new (C code, Qt's containers).

#include "motor/AllocationCount.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#ifdef __SANITIZE_ADDRESS__
// Provided by the sanitizer runtime; it installs callbacks run on each malloc and free, and a
// non-zero result means the hooks were taken.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*,
                                                                  std::size_t),
                                                         void (*)(const volatile void*));
#endif

namespace {

// Relaxed ordering is enough: a test compares totals read before and after a stretch of code, and
// nothing else is ordered by this counter.
std::atomic<uint64_t> Allocations{0};

// Counts before allocating, so a failed attempt still counts. A zero size is raised to one byte so
// a successful call never returns null.
void* Allocate(std::size_t Size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* P = std::malloc(Size ? Size : 1))
        return P;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    void* P = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller requests
    // are raised; a 4-byte alignment becomes 8 on a 64-bit build.
    const std::size_t Align = std::max(static_cast<std::size_t>(Alignment), sizeof(void*));
    if (posix_memalign(&P, Align, Size ? Size : 1) == 0)
        return P;
    throw std::bad_alloc();
}

#ifdef __SANITIZE_ADDRESS__
std::atomic<uint64_t> Mallocs{0};

// Also sees the malloc inside Allocate, so under the sanitizer one operator new adds two; tests
// only compare for no change.
void CountMalloc(const volatile void*, std::size_t) {
    Mallocs.fetch_add(1, std::memory_order_relaxed);
}
// Frees are not counted; this no-op exists because the install call takes both hooks.
void IgnoreFree(const volatile void*) {}

// Initialising a namespace-scope constant installs the hooks during static initialisation, before
// main and the tests run.
[[maybe_unused]] const bool HookInstalled =
    __sanitizer_install_malloc_and_free_hooks(&CountMalloc, &IgnoreFree) != 0;
#endif

} // namespace

uint64_t AllocationCount() {
    uint64_t Count = Allocations.load(std::memory_order_relaxed);
#ifdef __SANITIZE_ADDRESS__
    Count += Mallocs.load(std::memory_order_relaxed);
#endif
    return Count;
}

void* operator new(std::size_t Size) {
    return Allocate(Size);
}
void* operator new[](std::size_t Size) {
    return Allocate(Size);
}
// The nothrow forms reuse the throwing path and turn its bad_alloc into a null result.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t Size, std::align_val_t Alignment) {
    return AllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
    return AllocateAligned(Size, Alignment);
}
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(Size, Alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(Size, Alignment);
    } catch (...) {
        return nullptr;
    }
}

// Every delete form goes to free, which releases memory from both malloc and posix_memalign; the
// size and alignment arguments are not needed for that.
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete[](void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    std::free(P);
}
void operator delete(void* P, const std::nothrow_t&) noexcept {
    std::free(P);
}
void operator delete[](void* P, const std::nothrow_t&) noexcept {
    std::free(P);
}
void operator delete(void* P, std::align_val_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::align_val_t) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t, std::align_val_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::size_t, std::align_val_t) noexcept {
    std::free(P);
}
void operator delete(void* P, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(P);
}
