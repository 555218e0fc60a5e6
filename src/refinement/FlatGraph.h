#pragma once

#include <cstdint>
#include <vector>

#include "HugePageAllocator.h"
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

// O(1) expected adjacency tests in a network (a self-loop makes a node
// adjacent to itself), answered without a data-dependent branch in the
// common case, so that the many independent tests of a walk overlap their
// cache misses. Two forms:
// - a bit matrix, when it is small enough to stay in the caches;
// - a small open-addressing table per row: each 64-bit bucket holds four
//   16-bit keys (two 32-bit keys on networks of 65,535 nodes and more),
//   compared all at once, at most half full, so a test reads one bucket
//   almost always and the whole structure is a few bytes per entry.
// Memory: n^2 / 8 bytes for the matrix (bounded by largestBitMatrixNodes),
// else O(n + m).
class AdjacencyTest {
public:
    enum class Kind { BitMatrix, RowTables };
    // A matrix of up to 12.5 MB; measured on the real pairs, one of 22 MB
    // (13,276 nodes) loses to the row tables, one of 10 MB does not.
    static constexpr int largestBitMatrixNodes = 10000;

    static Kind kindFor(const FlatGraph& graph)
    {
        return graph.nodeCount <= largestBitMatrixNodes ? Kind::BitMatrix : Kind::RowTables;
    }

    explicit AdjacencyTest(const FlatGraph& graph) : AdjacencyTest(graph, kindFor(graph)) {}
    AdjacencyTest(const FlatGraph& graph, Kind kind);

    bool adjacent(int a, int b) const
    {
        if (!bits.empty()) {
            const std::size_t at = static_cast<std::size_t>(a) * stride + (static_cast<unsigned>(b) >> 6);
            return (bits[at] >> (b & 63)) & 1;
        }
        return inRowTable(a, b);
    }

private:
    bool inRowTable(int a, int b) const
    {
        const std::uint32_t first = tableStart[a];
        const std::uint32_t buckets = tableStart[a + 1] - first;
        const std::uint64_t pattern = key(b) * laneOnes;
        std::uint32_t at = first + bucketOf(b, buckets);
        for (;;) {
            const std::uint64_t bucket = table[at];
            const std::uint64_t found = zeroLanes(bucket ^ pattern);
            // A bucket with a free lane ends the search (insertion fills the
            // buckets from the home one on, without gaps), and almost every
            // search ends at the home bucket: one predictable branch, so
            // that neighbouring tests overlap their cache misses.
            if (__builtin_expect((found | zeroLanes(bucket)) != 0, 1))
                return found != 0;
            at = at + 1 == first + buckets ? first : at + 1;
        }
    }

    // Keys are node + 1, so that an empty lane (0) matches no node.
    static std::uint64_t key(int node) { return static_cast<std::uint64_t>(node) + 1; }
    static std::uint32_t bucketOf(int node, std::uint32_t buckets)
    {
        const std::uint32_t mixed = static_cast<std::uint32_t>(node + 1) * 0x9E3779B1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(mixed) * buckets) >> 32);
    }
    // Nonzero exactly when some lane of `word` is zero (a borrow only ever
    // runs upwards from a lane that is zero itself).
    std::uint64_t zeroLanes(std::uint64_t word) const { return (word - laneOnes) & ~word & laneHighs; }

    void buildBitMatrix(const FlatGraph& graph);
    void buildRowTables(const FlatGraph& graph);
    void insert(std::uint32_t first, std::uint32_t buckets, int node);

    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> bits;
    std::size_t stride = 0;
    std::vector<std::uint32_t> tableStart;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> table;
    int laneBits = 16;
    std::uint64_t laneOnes = 0;
    std::uint64_t laneHighs = 0;
};
