#pragma once

#include <cstddef>

// For a counting sort into buckets 0 to n - 1: turns the count of bucket i,
// held in offsets[i], into the bucket's end, with the total in offsets[n]
// (which must hold 0). Each bucket is then filled from its end by
// decrementing its offset, which leaves offsets[i] at the bucket's start, so
// no second array of cursors is needed; filled from the last item to the
// first, every bucket keeps its items in their order. O(n).
template <typename Offsets>
void endsFromCounts(Offsets& offsets)
{
    const std::size_t buckets = offsets.size() - 1;
    for (std::size_t i = 1; i < buckets; ++i)
        offsets[i] += offsets[i - 1];
    offsets[buckets] = buckets == 0 ? 0 : offsets[buckets - 1];
}
