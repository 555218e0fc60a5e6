#include "NetworkBuilder.h"

#include <algorithm>
#include <utility>

#include "Network.h"

void NetworkBuilder::build(Network& network)
{
    const int nodeCount = names.size();
    // Every edge end once, grouped by node: a counting sort by node, then a
    // sort within each group.
    std::vector<std::size_t> start(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const Edge& e : edges) {
        ++start[static_cast<std::size_t>(e.u) + 1];
        ++start[static_cast<std::size_t>(e.v) + 1];
    }
    for (int i = 0; i < nodeCount; ++i)
        start[i + 1] += start[i];
    std::vector<int> ends(start[nodeCount]);
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const Edge& e : edges) {
            ends[next[e.u]++] = e.v;
            ends[next[e.v]++] = e.u;
        }
    }
    std::vector<Edge>().swap(edges);

    names.shrinkToFit();
    network.names = std::move(names);
    names = NodeNames();
    network.nodeCount = nodeCount;
    network.neighbors.allocate(nodeCount);
    network.degree.allocate(nodeCount);
    network.edgeCount = 0;
    for (int i = 0; i < nodeCount; ++i) {
        const auto first = ends.begin() + static_cast<std::ptrdiff_t>(start[i]);
        const auto last = ends.begin() + static_cast<std::ptrdiff_t>(start[i + 1]);
        std::sort(first, last);
        network.neighbors[i].assign(first, std::unique(first, last));
        network.degree[i] = static_cast<int>(network.neighbors[i].size());
        network.edgeCount += network.degree[i];
    }
    network.edgeCount /= 2;
}
