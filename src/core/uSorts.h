#pragma once
// Sorting and searching on index arrays: pairs of an index and a 32-bit key,
// index arrays ordered by texts or by a caller's comparison, and the search in
// an ascending array of signed 32-bit values.
//
// Counts are item counts; a count below 2 leaves the arrays unchanged. A
// reversed sort is the ascending sort reversed afterwards, so equal items end
// up in the reverse of their stable order.

#include <QString>

#include <cstdint>
#include <functional>

// Sorts the pairs (Index[i], Key[i]), i in 0..Count-1, together by Key as
// unsigned values, ascending (descending with Reverse). Stable keeps the
// order of equal keys (insertion sort up to 71 pairs, merge sort above);
// otherwise a quicksort that may reorder equal keys and runs in O(n log n)
// time and O(log n) stack on any input.
void SortS4(bool Stable, bool Reverse, uint32_t* Index, int32_t Count, uint32_t* Key);

// A comparison of two index values: negative when the first sorts before the
// second, 0 when they are equal, positive otherwise. Must be a consistent
// order.
using TCompare = std::function<int32_t(uint32_t Index0, uint32_t Index1)>;

// Stable sort of Index[0..Count-1] by Compare (a top-down merge sort that takes
// the left item on ties), reversed afterwards with Reverse. The merge buffer is
// per thread and kept between calls, except after a sort of more than 262144
// items; Compare may itself sort.
void SortCompare(uint32_t* Index, int32_t Count, const TCompare& Compare, bool Reverse);

// SortCompare of Index, whose entries are positions in Values, by the texts
// they point to in the collation order of the system locale (numbers in texts
// compared as characters).
void SortStr(uint32_t* Index, const QString* Values, int32_t Count, bool Reverse);

// Interpolation search of Value in the ascending Values[FromV..ToV]. Found:
// true, with FromV = ToV = the position found, or, with FindGroup, FromV..ToV
// = all the positions holding Value. Not found: false, with FromV = the
// position where Value would be inserted and ToV = FromV - 1. An empty range
// (ToV < FromV) gives false with ToV := FromV. Requires 0 <= FromV and
// ToV < 2^31 - 1 within the array.
bool FindS4(const int32_t* Values, int32_t& FromV, int32_t& ToV, bool FindGroup, int32_t Value);
