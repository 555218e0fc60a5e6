#pragma once

#include <cstdint>
#include <vector>

#include "HugePageAllocator.h"
#include "Network.h"

#if defined(__GNUC__)
#define TESSAREL_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TESSAREL_ALWAYS_INLINE inline
#endif

// A network's adjacency in two flat arrays (node places and neighbours), with
// self-loops kept apart as a flag, so that the search's inner loops walk
// contiguous memory and never meet the node itself. Memory: O(n + m).
struct FlatGraph {
    // Where a node's row starts and, up to AdjacencyTest::largestRowTableNodes
    // nodes, where its row table (see AdjacencyTest) starts. One record, so
    // that a walk's look-ups of its g2 node's degree and table cost one
    // cache line between them, not one each: on the migraal pair 4% fewer
    // first-level misses (cachegrind) for 0.7% more instructions.
    struct NodePlace {
        std::uint32_t rowStart;
        std::uint32_t tableStart;
    };

    // Node ids fit 16-bit rows up to this many nodes.
    static constexpr int largestNarrowRowNodes = 65536;

    // The rows of every node, ids held as `Id`: a walk over a row picks the
    // width once (see withNeighbours), not once per entry.
    template <typename Id>
    class Rows {
    public:
        Rows(const NodePlace* places, const Id* ids) : place(places), neighbour(ids) {}
        const Id* begin(int u) const { return neighbour + place[u].rowStart; }
        const Id* end(int u) const { return neighbour + place[u + 1].rowStart; }

    private:
        const NodePlace* place;
        const Id* neighbour;
    };

    int nodeCount = 0;
    // nodeCount + 1 records: a node's row and table end where the next
    // node's start.
    std::vector<NodePlace> place;
    std::vector<char> selfLoop;
    // Whether any node has a self-loop: without one, the walks and bounds
    // skip reading the flags (the real networks have none, and those reads
    // missed the L1 cache about once a proposal on the migraal pair).
    bool anySelfLoop = false;

    explicit FlatGraph(const Network& network);

    // selfLoop[u], read only when some node has one.
    int loopAt(int u) const { return anySelfLoop ? selfLoop[u] : 0; }

    int degree(int u) const { return static_cast<int>(place[u + 1].rowStart - place[u].rowStart); }
    // Neighbour entries of all rows (each edge but a self-loop twice).
    std::size_t entryCount() const { return place.back().rowStart; }

    // use(rows), a Rows of the width held: 16-bit ids up to
    // largestNarrowRowNodes nodes, else int. In place of the int rows, not
    // beside them (copies for the walks alone did not pay, see
    // AdjacencyTest), so every walk reads half the bytes and the working
    // set shrinks. Over the moves alone (cachegrind, runs of N moves less
    // runs of one): on the migraal pair 1% fewer instructions, 4% fewer
    // first-level misses and 34% fewer in a 512 KB cache; on SCerevisiae x
    // HSapiens (BioGRID) 1%, 4% and 15%. Side by side over the same moves,
    // 1.12 to 1.5 times the moves per second on BioGRID, by the load on the
    // machine, and within the noise on the migraal pair (0.95 to 1.11).
    // Memory: 2 or 4 bytes an entry.
    template <typename Use>
    auto withNeighbours(Use&& use) const
    {
        if (narrowRows)
            return use(Rows<std::uint16_t>(place.data(), narrowNeighbour.data()));
        return use(Rows<int>(place.data(), wideNeighbour.data()));
    }
    // The i-th neighbour of u, for the few single look-ups outside walks.
    int neighbourAt(int u, int i) const
    {
        const std::size_t at = place[u].rowStart + static_cast<std::size_t>(i);
        return narrowRows ? narrowNeighbour[at] : wideNeighbour[at];
    }

private:
    void layOutRowTables();

    bool narrowRows = false;
    std::vector<std::uint16_t> narrowNeighbour;
    std::vector<int> wideNeighbour;
};

// O(1) expected adjacency tests in a network (a self-loop makes a node
// adjacent to itself), answered without a data-dependent branch in the
// common case, so that the many independent tests of a walk overlap their
// cache misses. Three forms, by size:
// - a bit matrix, while it stays small enough for the caches;
// - a small hash table per row, four 16-bit keys to a 64-bit bucket
//   compared at once, with as few buckets (at least a quarter of the keys)
//   as leave no bucket with more than four keys: a test reads one bucket and
//   compares once, with no probe sequence and no branch, and the tables take
//   about 8 bytes per entry (fewer than half-full open addressing did on the
//   real networks);
// - above 65,534 nodes, where rows are short and the index of row tables
//   would cost a miss of its own, one open-addressing table of the edges,
//   at most half full.
// Memory: n^2 / 8 bytes for the matrix (bounded by largestBitMatrixNodes),
// else O(n + m).
// Tried on the migraal pair, none faster side by side over the same moves:
// a branch-free binary search in 16-bit copies of the sorted rows in place
// of the row tables (the working set fits the 512 KB cache, but 35% more
// instructions, 0.85 times the moves per second); 16-bit copies of the rows
// for the walks alone (a quarter fewer misses in a simulated 512 KB cache,
// no gain; 16-bit rows in their place did pay, see FlatGraph::withNeighbours);
// tables a quarter smaller, a key in its home bucket or, when that is full,
// the next one of its row, both compared (18% more instructions: 0.65 to 0.87
// times the moves per second on the migraal pair, and 0.85 to 1.15 on
// SCerevisiae x HSapiens, BioGRID, with its 1.7 MB of tables, by the load on
// the machine); tables as much smaller from a hash multiplier per row, the
// first of 16 that fits the row in the fewest buckets, its number in the top
// bits of the table start, on graphs with over 512 KB of tables (4% more
// instructions, 30% fewer misses in a 512 KB cache on the migraal pair:
// 0.82 to 1.17 times the moves per second on BioGRID, by the load). Looking a row's place up once per walk, with the form chosen
// once per walk too (withRows), runs 12% fewer instructions on the migraal
// pair and on syeast0 x syeast25: 1.06 to 1.10 times the moves per second on
// the latter (bit matrices), within the noise (1.00 to 1.02) on the former,
// whose walks wait on misses. Row tables in place of the matrix on syeast0 x syeast25 ran
// 0.81 times as fast; a matrix for the 2,390 migraal yeast nodes 0.96.
class AdjacencyTest {
public:
    enum class Kind { BitMatrix, RowTables, EdgeTable };
    // A matrix of up to 512 KB, about one core's share of the caches:
    // measured on the real pairs, one of 4.25 MB (5,831 nodes) makes the
    // search's moves 1.26 times slower than the row tables do, one of 10 MB
    // (9,141 nodes) gains nothing over them; one of 714 KB (the migraal
    // yeast network, 2,390 nodes) ran 11% fewer instructions but no faster
    // in side-by-side timing.
    static constexpr int largestBitMatrixNodes = 2048;
    static constexpr int largestRowTableNodes = 65534;

    static Kind kindFor(const FlatGraph& graph)
    {
        if (graph.nodeCount <= largestBitMatrixNodes)
            return Kind::BitMatrix;
        return graph.nodeCount <= largestRowTableNodes ? Kind::RowTables : Kind::EdgeTable;
    }

    explicit AdjacencyTest(const FlatGraph& graph) : AdjacencyTest(graph, kindFor(graph)) {}
    // Row tables need at most largestRowTableNodes nodes, and read their
    // layout from `graph`, which must outlive the test.
    AdjacencyTest(const FlatGraph& graph, Kind kind);

    // Inlined into every walk: a call per test would stall the walk.
    TESSAREL_ALWAYS_INLINE bool adjacent(int a, int b) const
    {
        if (kind == Kind::BitMatrix) {
            const std::size_t at = static_cast<std::size_t>(a) * stride + (static_cast<unsigned>(b) >> 6);
            return (bits[at] >> (b & 63)) & 1;
        }
        return kind == Kind::RowTables ? inRowTable(a, b) : inEdgeTable(a, b);
    }

    // The tests against one node `a` in a given form, with a's place in it
    // looked up once: a walk's many tests against one row then skip that
    // look-up and the choice of form. See withRows.
    template <Kind form>
    class Row {
    public:
        Row(const AdjacencyTest& test, int node) : whole(&test), a(node)
        {
            if constexpr (form == Kind::BitMatrix) {
                words = test.bits.data() + static_cast<std::size_t>(node) * test.stride;
            } else if constexpr (form == Kind::RowTables) {
                const FlatGraph::NodePlace* at = test.places + node;
                words = test.rowBuckets.data() + at[0].tableStart;
                buckets = at[1].tableStart - at[0].tableStart;
            }
        }

        TESSAREL_ALWAYS_INLINE bool contains(int b) const
        {
            if constexpr (form == Kind::BitMatrix)
                return (words[static_cast<unsigned>(b) >> 6] >> (b & 63)) & 1;
            else if constexpr (form == Kind::RowTables)
                return zeroLanes(words[bucketOf(b, buckets)] ^ (rowKey(b) * laneOnes)) != 0;
            else
                return whole->inEdgeTable(a, b);
        }

    private:
        const AdjacencyTest* whole;
        int a;
        const std::uint64_t* words = nullptr;
        std::uint32_t buckets = 0;
    };

    // walk(row of a, row of b), each a Row of this test's form: the form is
    // chosen once per walk instead of once per test. The answers are those
    // of adjacent().
    template <typename Walk>
    TESSAREL_ALWAYS_INLINE auto withRows(int a, int b, Walk&& walk) const
    {
        if (kind == Kind::BitMatrix)
            return walk(Row<Kind::BitMatrix>(*this, a), Row<Kind::BitMatrix>(*this, b));
        if (kind == Kind::RowTables)
            return walk(Row<Kind::RowTables>(*this, a), Row<Kind::RowTables>(*this, b));
        return walk(Row<Kind::EdgeTable>(*this, a), Row<Kind::EdgeTable>(*this, b));
    }

private:
    friend struct FlatGraph;

    static constexpr std::uint64_t laneOnes = 0x0001000100010001ULL;
    static constexpr std::uint64_t laneHighs = 0x8000800080008000ULL;
    static constexpr std::uint64_t emptyKey = ~static_cast<std::uint64_t>(0);

    // Every key sits in its home bucket, so that bucket alone answers.
    TESSAREL_ALWAYS_INLINE bool inRowTable(int a, int b) const
    {
        const std::uint32_t first = places[a].tableStart;
        const std::uint32_t buckets = places[a + 1].tableStart - first;
        const std::uint64_t bucket = rowBuckets[first + bucketOf(b, buckets)];
        return zeroLanes(bucket ^ (rowKey(b) * laneOnes)) != 0;
    }

    // Measured on the generated 1,000,000-node pair: probing slot by slot
    // does as well as comparing buckets of four at once.
    TESSAREL_ALWAYS_INLINE bool inEdgeTable(int a, int b) const
    {
        const std::uint64_t key = edgeKey(a, b);
        for (std::size_t at = home(key);; at = (at + 1) & mask) {
            const std::uint64_t found = edgeSlots[at];
            if (found == key)
                return true;
            if (found == emptyKey)
                return false;
        }
    }

    // Row keys are node + 1, so that an empty lane (0) matches no node.
    static std::uint64_t rowKey(int node) { return static_cast<std::uint64_t>(node) + 1; }
    static std::uint32_t bucketOf(int node, std::uint32_t buckets)
    {
        const std::uint32_t mixed = static_cast<std::uint32_t>(node + 1) * 0x9E3779B1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(mixed) * buckets) >> 32);
    }
    // Nonzero exactly when some 16-bit lane of `word` is zero (a borrow only
    // ever runs upwards from a lane that is zero itself).
    static std::uint64_t zeroLanes(std::uint64_t word) { return (word - laneOnes) & ~word & laneHighs; }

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

    void buildBitMatrix(const FlatGraph& graph);
    void buildRowTables(const FlatGraph& graph);
    static std::uint32_t bucketsWithoutOverflow(const FlatGraph& graph, int a, std::vector<std::uint8_t>& load);
    void buildEdgeTable(const FlatGraph& graph);
    void insertEdge(std::uint64_t key);

    Kind kind = Kind::BitMatrix;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> bits;
    std::size_t stride = 0;
    // The graph's places, whose table starts lay out rowBuckets.
    const FlatGraph::NodePlace* places = nullptr;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> rowBuckets;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> edgeSlots;
    std::size_t mask = 0;
    unsigned shift = 64;
};
