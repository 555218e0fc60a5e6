#pragma once

#include <cstdint>
#include <vector>

#include "Network.h"

// A network's adjacency in two flat arrays (row starts and neighbours), with
// self-loops kept apart as a flag, so that the search's inner loops walk
// contiguous memory and never meet the node itself. Memory: O(n + m).
struct FlatGraph {
    int nodeCount = 0;
    std::vector<std::uint32_t> rowStart;
    std::vector<int> neighbour;
    std::vector<char> selfLoop;

    explicit FlatGraph(const Network& network);

    int degree(int u) const { return static_cast<int>(rowStart[u + 1] - rowStart[u]); }
    const int* begin(int u) const { return neighbour.data() + rowStart[u]; }
    const int* end(int u) const { return neighbour.data() + rowStart[u + 1]; }
};

// O(1) expected adjacency tests in a network: a bit matrix when the network
// is small enough for it to stay under a few megabytes, otherwise an
// open-addressing set of the edges (two slots per edge at most).
class AdjacencyTest {
public:
    static constexpr int largestBitMatrixNodes = 16384;

    explicit AdjacencyTest(const FlatGraph& graph, int bitMatrixNodes = largestBitMatrixNodes);

    bool adjacent(int a, int b) const
    {
        if (!bits.empty()) {
            const std::size_t at = static_cast<std::size_t>(a) * stride + (static_cast<unsigned>(b) >> 6);
            return (bits[at] >> (b & 63)) & 1;
        }
        const std::uint64_t key = edgeKey(a, b);
        for (std::size_t at = home(key);; at = (at + 1) & mask) {
            const std::uint64_t found = slots[at];
            if (found == key)
                return true;
            if (found == emptyKey)
                return false;
        }
    }

private:
    static constexpr std::uint64_t emptyKey = ~static_cast<std::uint64_t>(0);

    static std::uint64_t edgeKey(int a, int b)
    {
        const std::uint32_t low = static_cast<std::uint32_t>(a < b ? a : b);
        const std::uint32_t high = static_cast<std::uint32_t>(a < b ? b : a);
        return (static_cast<std::uint64_t>(low) << 32) | high;
    }
    std::size_t home(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift);
    }
    void insert(std::uint64_t key);

    std::vector<std::uint64_t> bits;
    std::size_t stride = 0;
    std::vector<std::uint64_t> slots;
    std::size_t mask = 0;
    unsigned shift = 64;
};
