#pragma once

#include <cstdint>
#include <vector>

// The free ranks of one side, walked in importance order: a tree of 64-bit
// words, a bit per rank in the bottom layer and, in each layer above, a bit
// per word below that is not zero. Every rank starts in the set. Removal
// and both searches cost O(log64 n); the set takes about n / 8 bytes, so
// its walks stay in cache where a tree of key bounds would not.
class RankSet {
public:
    RankSet() = default;
    explicit RankSet(int size);

    void remove(int rank);
    // The lowest member at or above `begin`, or -1.
    int firstFrom(int begin) const;
    // The highest member below `end`, or -1.
    int lastBefore(int end) const;

private:
    int size = 0;
    std::vector<std::vector<std::uint64_t>> layers;  // bottom layer first; the top is one word
};
