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

AdjacencyTest::AdjacencyTest(const FlatGraph& graph, int bitMatrixNodes)
{
    const int n = graph.nodeCount;
    if (n <= bitMatrixNodes) {
        stride = (static_cast<std::size_t>(n) + 63) / 64;
        bits.assign(stride * n + 1, 0);
        for (int a = 0; a < n; ++a) {
            for (const int* b = graph.begin(a); b != graph.end(a); ++b)
                bits[static_cast<std::size_t>(a) * stride + (*b >> 6)] |= std::uint64_t(1) << (*b & 63);
            if (graph.selfLoop[a])
                bits[static_cast<std::size_t>(a) * stride + (a >> 6)] |= std::uint64_t(1) << (a & 63);
        }
        return;
    }
    std::size_t edges = 0;
    for (int a = 0; a < n; ++a)
        edges += graph.degree(a) / 2 + 1;
    std::size_t capacity = 16;
    while (capacity < 2 * edges)
        capacity *= 2;
    slots.assign(capacity, emptyKey);
    mask = capacity - 1;
    for (std::size_t c = capacity; c > 1; c >>= 1)
        --shift;
    for (int a = 0; a < n; ++a) {
        for (const int* b = graph.begin(a); b != graph.end(a); ++b)
            if (a < *b)
                insert(edgeKey(a, *b));
        if (graph.selfLoop[a])
            insert(edgeKey(a, a));
    }
}

void AdjacencyTest::insert(std::uint64_t key)
{
    std::size_t at = home(key);
    while (slots[at] != emptyKey && slots[at] != key)
        at = (at + 1) & mask;
    slots[at] = key;
}
