#pragma once

#include <cstdint>
#include <vector>

// A set of indices from 0 to size - 1, as a tree of 64-bit words: a bit of
// the bottom layer per index, and a bit per word of the layer below in each
// layer above, set while that word is not zero. Insertion, removal and the
// searches for the next and the previous member cost O(log64 size); memory
// is about size / 8 bytes, so look-ups scattered over a large set still
// find it in cache. An empty set allocates its layers on the first
// insertion.
class IndexSet {
public:
    IndexSet() = default;
    explicit IndexSet(int size) : size(size) {}
    // The set of every index from 0 to size - 1.
    static IndexSet filled(int size);

    bool empty() const { return count == 0; }
    bool contains(int i) const
    {
        return !layers.empty() && (layers[0][static_cast<std::size_t>(i) >> 6] >> (i & 63) & 1) != 0;
    }
    // Starts fetching the bottom word of index i, for an insert, erase or
    // look-up soon after.
    void prefetch(int i) const
    {
        if (!layers.empty())
            __builtin_prefetch(&layers[0][static_cast<std::size_t>(i) >> 6]);
    }
    void insert(int i);
    void erase(int i);
    // The smallest member at or above `from`, or -1.
    int nextFrom(int from) const;
    // The largest member below `end`, or -1.
    int lastBefore(int end) const;

private:
    void allocate();

    int size = 0;
    int count = 0;
    std::vector<std::vector<std::uint64_t>> layers;  // bottom layer first
};
