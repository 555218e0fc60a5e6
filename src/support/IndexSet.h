#pragma once

#include <cstdint>
#include <vector>

// A set of indices from 0 to size - 1, as a tree of 64-bit words: a bit of
// the bottom layer per index, and a bit per word of the layer below in each
// layer above, set while that word is not zero. Insertion, removal and the
// search for the next member cost O(log64 size); memory is about size / 8
// bytes. The layers are allocated on the first insertion.
class IndexSet {
public:
    IndexSet() = default;
    explicit IndexSet(int size) : size(size) {}

    bool empty() const { return count == 0; }
    bool contains(int i) const
    {
        return !layers.empty() && (layers[0][static_cast<std::size_t>(i) >> 6] >> (i & 63) & 1) != 0;
    }
    void insert(int i);
    void erase(int i);
    // The smallest member at or above `from`, or -1.
    int nextFrom(int from) const;

private:
    void allocate();

    int size = 0;
    int count = 0;
    std::vector<std::vector<std::uint64_t>> layers;  // bottom layer first
};
