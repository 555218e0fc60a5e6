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

AdjacencyTest::AdjacencyTest(const FlatGraph& graph, Kind form) : kind(form)
{
    if (kind == Kind::BitMatrix)
        buildBitMatrix(graph);
    else if (kind == Kind::RowTables)
        buildRowTables(graph);
    else
        buildEdgeTable(graph);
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
    tableStart.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int a = 0; a < n; ++a) {
        const std::uint32_t keys = static_cast<std::uint32_t>(graph.degree(a) + graph.selfLoop[a]);
        tableStart[a + 1] = tableStart[a] + (keys + 1) / 2 + 1;
    }
    rowBuckets.assign(tableStart[n], 0);
    for (int a = 0; a < n; ++a) {
        const std::uint32_t first = tableStart[a];
        const std::uint32_t buckets = tableStart[a + 1] - first;
        for (const int* b = graph.begin(a); b != graph.end(a); ++b)
            insertInRow(first, buckets, *b);
        if (graph.selfLoop[a])
            insertInRow(first, buckets, a);
    }
}

void AdjacencyTest::insertInRow(std::uint32_t first, std::uint32_t buckets, int node)
{
    std::uint32_t at = first + bucketOf(node, buckets);
    for (;;) {
        for (int shift = 0; shift < 64; shift += 16) {
            if (((rowBuckets[at] >> shift) & 0xFFFF) == 0) {
                rowBuckets[at] |= rowKey(node) << shift;
                return;
            }
        }
        at = at + 1 == first + buckets ? first : at + 1;
    }
}

// At least twice as many slots as edges, a power of two, so every probe
// sequence ends at a free slot. Time and memory: O(n + m).
void AdjacencyTest::buildEdgeTable(const FlatGraph& graph)
{
    const int n = graph.nodeCount;
    std::size_t edges = 0;
    for (int a = 0; a < n; ++a)
        edges += graph.degree(a) / 2 + 1;
    std::size_t capacity = 16;
    while (capacity < 2 * edges)
        capacity *= 2;
    edgeSlots.assign(capacity, emptyKey);
    mask = capacity - 1;
    for (std::size_t c = capacity; c > 1; c >>= 1)
        --shift;
    for (int a = 0; a < n; ++a) {
        for (const int* b = graph.begin(a); b != graph.end(a); ++b)
            if (a < *b)
                insertEdge(edgeKey(a, *b));
        if (graph.selfLoop[a])
            insertEdge(edgeKey(a, a));
    }
}

void AdjacencyTest::insertEdge(std::uint64_t key)
{
    std::size_t at = home(key);
    while (edgeSlots[at] != emptyKey && edgeSlots[at] != key)
        at = (at + 1) & mask;
    edgeSlots[at] = key;
}
