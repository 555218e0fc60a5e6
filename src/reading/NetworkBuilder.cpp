#include "NetworkBuilder.h"

#include <algorithm>
#include <utility>

#include "BucketOffsets.h"
#include "Network.h"

void NetworkBuilder::startEdgeBlock()
{
    edges.emplace_back();
    if (edges.size() > 1)
        edges.back().reserve(edgeBlockSize);
}

void NetworkBuilder::build(Network& network)
{
    const int nodeCount = names.size();
    // Every edge end once, grouped by node: a counting sort by node, then a
    // sort within each group.
    HugeVector<std::size_t> start(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const HugeVector<Edge>& block : edges)
        for (const Edge& e : block) {
            ++start[static_cast<std::size_t>(e.u)];
            ++start[static_cast<std::size_t>(e.v)];
        }
    endsFromCounts(start);
    HugeVector<int> ends(start[nodeCount]);
    for (const HugeVector<Edge>& block : edges)
        for (const Edge& e : block) {
            ends[--start[e.u]] = e.v;
            ends[--start[e.v]] = e.u;
        }
    std::vector<HugeVector<Edge>>().swap(edges);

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
