#include "NetworkBuilder.h"

#include <algorithm>
#include <utility>

#include "GroupByRow.h"
#include "Network.h"

void NetworkBuilder::startEdgeBlock()
{
    edges.emplace_back();
    if (edges.size() > 1)
        edges.back().reserve(edgeBlockSize);
}

// Deals each edge's two ends to the buckets of their nodes as (node, other
// end) pairs, freeing each block of edges once it is dealt, then sorts each
// bucket's pairs by node into the rows, which get exactly their room. The
// pairs, 16 bytes per edge, are let go on return.
HugeVector<int> NetworkBuilder::takeEndsByNode(int nodeCount, HugeVector<std::size_t>& start)
{
    const RowBuckets buckets(static_cast<std::size_t>(nodeCount));
    std::vector<std::size_t> bucketStart(buckets.count + 1, 0);
    for (const HugeVector<Edge>& block : edges)
        for (const Edge& e : block) {
            ++bucketStart[buckets.of(static_cast<std::size_t>(e.u)) + 1];
            ++bucketStart[buckets.of(static_cast<std::size_t>(e.v)) + 1];
        }
    for (std::size_t b = 0; b < buckets.count; ++b)
        bucketStart[b + 1] += bucketStart[b];
    const std::size_t total = bucketStart[buckets.count];
    HugeVector<Edge> dealt(total);
    {
        std::vector<std::size_t> cursor(bucketStart.begin(), bucketStart.end() - 1);
        for (HugeVector<Edge>& block : edges) {
            for (const Edge& e : block) {
                dealt[cursor[buckets.of(static_cast<std::size_t>(e.u))]++] = e;
                dealt[cursor[buckets.of(static_cast<std::size_t>(e.v))]++] = Edge{e.v, e.u};
            }
            HugeVector<Edge>().swap(block);
        }
        std::vector<HugeVector<Edge>>().swap(edges);
    }
    start.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    HugeVector<int> ends(total);
    for (std::size_t b = 0; b < buckets.count; ++b) {
        const std::size_t first = buckets.firstRow(b), end = buckets.endRow(b);
        if (first == end)
            continue;
        const std::size_t from = bucketStart[b], to = bucketStart[b + 1];
        sortBucketIntoRows(
            dealt.data() + from, dealt.data() + to, first, end, from, [](const Edge& e) { return e.u; }, start,
            [&](std::size_t at, const Edge& e) { ends[at] = e.v; });
    }
    return ends;
}

void NetworkBuilder::build(Network& network)
{
    const int nodeCount = names.size();
    HugeVector<std::size_t> start;
    HugeVector<int> ends = takeEndsByNode(nodeCount, start);

    names.shrinkToFit();
    network.names = std::move(names);
    names = NodeNames();
    network.nodeCount = nodeCount;
    network.degree.allocate(nodeCount);
    // Each group sorted and its repeats dropped, moved down in place so the
    // groups become the rows of one flat array.
    std::size_t kept = 0;
    for (int i = 0; i < nodeCount; ++i) {
        const auto first = ends.begin() + static_cast<std::ptrdiff_t>(start[i]);
        const auto last = ends.begin() + static_cast<std::ptrdiff_t>(start[i + 1]);
        std::sort(first, last);
        const auto rowEnd = std::unique(first, last);
        const auto rowStart = ends.begin() + static_cast<std::ptrdiff_t>(kept);
        std::move(first, rowEnd, rowStart);
        start[i] = kept;
        kept += static_cast<std::size_t>(rowEnd - first);
        network.degree[i] = static_cast<int>(kept - start[i]);
    }
    start[nodeCount] = kept;
    ends.resize(kept);
    ends.shrink_to_fit();
    network.edgeCount = static_cast<int>(kept / 2);
    network.neighbors.assign(std::move(start), std::move(ends));
}
