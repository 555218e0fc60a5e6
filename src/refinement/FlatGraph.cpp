#include "FlatGraph.h"

FlatGraph::FlatGraph(const Network& network) : nodeCount(network.nodeCount)
{
    rowStart.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    selfLoop.assign(nodeCount, 0);
    std::size_t entries = 0;
    for (int u = 0; u < nodeCount; ++u)
        entries += network.neighbors[u].size();
    neighbour.reserve(entries);
    for (int u = 0; u < nodeCount; ++u) {
        for (int v : network.neighbors[u]) {
            if (v == u)
                selfLoop[u] = 1;
            else
                neighbour.push_back(v);
        }
        rowStart[u + 1] = static_cast<std::uint32_t>(neighbour.size());
    }
}

AdjacencyTest::AdjacencyTest(const FlatGraph& graph, Kind kind)
{
    if (kind == Kind::BitMatrix)
        buildBitMatrix(graph);
    else
        buildRowTables(graph);
}

void AdjacencyTest::buildBitMatrix(const FlatGraph& graph)
{
    const int n = graph.nodeCount;
    stride = (static_cast<std::size_t>(n) + 63) / 64;
    bits.assign(stride * n + 1, 0);
    for (int a = 0; a < n; ++a) {
        for (const int* b = graph.begin(a); b != graph.end(a); ++b)
            bits[static_cast<std::size_t>(a) * stride + (*b >> 6)] |= std::uint64_t(1) << (*b & 63);
        if (graph.selfLoop[a])
            bits[static_cast<std::size_t>(a) * stride + (a >> 6)] |= std::uint64_t(1) << (a & 63);
    }
}

// Every row gets at least one bucket and twice as many lanes as keys, so a
// probe sequence always ends at a free lane. Time and memory: O(n + m).
void AdjacencyTest::buildRowTables(const FlatGraph& graph)
{
    const int n = graph.nodeCount;
    laneBits = n < 65535 ? 16 : 32;
    const int lanes = 64 / laneBits;
    laneOnes = laneBits == 16 ? 0x0001000100010001ULL : 0x0000000100000001ULL;
    laneHighs = laneOnes << (laneBits - 1);
    tableStart.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int a = 0; a < n; ++a) {
        const std::uint32_t keys = static_cast<std::uint32_t>(graph.degree(a) + graph.selfLoop[a]);
        tableStart[a + 1] = tableStart[a] + (2 * keys + lanes - 1) / lanes + 1;
    }
    table.assign(tableStart[n], 0);
    for (int a = 0; a < n; ++a) {
        const std::uint32_t first = tableStart[a];
        const std::uint32_t buckets = tableStart[a + 1] - first;
        for (const int* b = graph.begin(a); b != graph.end(a); ++b)
            insert(first, buckets, *b);
        if (graph.selfLoop[a])
            insert(first, buckets, a);
    }
}

void AdjacencyTest::insert(std::uint32_t first, std::uint32_t buckets, int node)
{
    const std::uint64_t laneMask = laneBits == 16 ? 0xFFFFULL : 0xFFFFFFFFULL;
    std::uint32_t at = first + bucketOf(node, buckets);
    for (;;) {
        for (int shift = 0; shift < 64; shift += laneBits) {
            if (((table[at] >> shift) & laneMask) == 0) {
                table[at] |= key(node) << shift;
                return;
            }
        }
        at = at + 1 == first + buckets ? first : at + 1;
    }
}
