#pragma once
// Counts the heap allocations of the whole test program, so that a test can
// show that a stretch of code allocates nothing: take AllocationCount()
// before and after and compare.

#include <cstdint>

// A count that grows with every allocation through operator new (every form)
// and, in builds with AddressSanitizer, with every malloc and its relatives.
uint64_t AllocationCount();
