#include "FlatGraph.h"

#include <algorithm>
#include <type_traits>

FlatGraph::FlatGraph(const Network& network)
    : nodeCount(network.nodeCount), narrowRows(network.nodeCount <= largestNarrowRowNodes)
{
    place.assign(static_cast<std::size_t>(nodeCount) + 1, NodePlace{0, 0});
    selfLoop.assign(nodeCount, 0);
    std::size_t entries = 0;
    for (int u = 0; u < nodeCount; ++u)
        entries += network.neighbors[u].size();
    const auto fill = [&](auto& ids) {
        using Id = typename std::remove_reference_t<decltype(ids)>::value_type;
        ids.reserve(entries);
        for (int u = 0; u < nodeCount; ++u) {
            for (int v : network.neighbors[u]) {
                if (v == u) {
                    selfLoop[u] = 1;
                    anySelfLoop = true;
                } else {
                    ids.push_back(static_cast<Id>(v));
                }
            }
            place[u + 1].rowStart = static_cast<std::uint32_t>(ids.size());
        }
    };
    if (narrowRows)
        fill(narrowNeighbour);
    else
        fill(wideNeighbour);
    if (nodeCount <= AdjacencyTest::largestRowTableNodes)
        layOutRowTables();
}

// The table sizes depend on the rows alone, so every row-table test of this
// graph shares one layout.
void FlatGraph::layOutRowTables()
{
    std::vector<std::uint8_t> load;
    for (int a = 0; a < nodeCount; ++a)
        place[a + 1].tableStart = place[a].tableStart + AdjacencyTest::bucketsWithoutOverflow(*this, a, load);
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
    graph.withNeighbours([&](const auto& rows) {
        for (int a = 0; a < n; ++a) {
            for (auto b = rows.begin(a); b != rows.end(a); ++b)
                bits[static_cast<std::size_t>(a) * stride + (*b >> 6)] |= std::uint64_t(1) << (*b & 63);
            if (graph.selfLoop[a])
                bits[static_cast<std::size_t>(a) * stride + (a >> 6)] |= std::uint64_t(1) << (a & 63);
        }
    });
}

// The keys of a row are a's neighbours and, with a self-loop, a itself.
// Each row starts at a quarter of its keys (one bucket at least) and grows
// by about 1/64 until no bucket holds more than four: a few tries per row on
// the real networks, and always an end, since distinct keys get distinct
// buckets once there are enough. Time: O(n + m) times the tries; memory:
// O(n + m).
void AdjacencyTest::buildRowTables(const FlatGraph& graph)
{
    const int n = graph.nodeCount;
    places = graph.place.data();
    rowBuckets.assign(places[n].tableStart, 0);
    graph.withNeighbours([&](const auto& rows) {
        for (int a = 0; a < n; ++a) {
            const std::uint32_t first = places[a].tableStart;
            const std::uint32_t buckets = places[a + 1].tableStart - first;
            const auto insert = [&](int node) {
                std::uint64_t& bucket = rowBuckets[first + bucketOf(node, buckets)];
                int shift = 0;
                while ((bucket >> shift) & 0xFFFF)
                    shift += 16;
                bucket |= rowKey(node) << shift;
            };
            for (auto b = rows.begin(a); b != rows.end(a); ++b)
                insert(*b);
            if (graph.selfLoop[a])
                insert(a);
        }
    });
}

std::uint32_t AdjacencyTest::bucketsWithoutOverflow(const FlatGraph& graph, int a, std::vector<std::uint8_t>& load)
{
    const std::uint32_t keys = static_cast<std::uint32_t>(graph.degree(a) + graph.selfLoop[a]);
    for (std::uint32_t buckets = std::max<std::uint32_t>(1, (keys + 3) / 4);; buckets += 1 + buckets / 64) {
        load.assign(buckets, 0);
        bool overflows = false;
        const auto count = [&](int node) { overflows |= ++load[bucketOf(node, buckets)] > 4; };
        graph.withNeighbours([&](const auto& rows) {
            for (auto b = rows.begin(a); b != rows.end(a) && !overflows; ++b)
                count(*b);
        });
        if (graph.selfLoop[a])
            count(a);
        if (!overflows)
            return buckets;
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
    graph.withNeighbours([&](const auto& rows) {
        for (int a = 0; a < n; ++a) {
            for (auto b = rows.begin(a); b != rows.end(a); ++b)
                if (a < *b)
                    insertEdge(edgeKey(a, *b));
            if (graph.selfLoop[a])
                insertEdge(edgeKey(a, a));
        }
    });
}

void AdjacencyTest::insertEdge(std::uint64_t key)
{
    std::size_t at = home(key);
    while (edgeSlots[at] != emptyKey && edgeSlots[at] != key)
        at = (at + 1) & mask;
    edgeSlots[at] = key;
}
