#pragma once

#include <string_view>
#include <vector>

#include "HugeVector.h"
#include "NodeNames.h"

class Network;

// What every network reader hands over: the node names in index order and
// the edges between indices, as the file gives them (repeats, both orders
// and self-loops allowed). `build` turns them into the network's names,
// ascending duplicate-free rows, degrees and counts. Cost: O(n + m log d)
// time for m edges and largest degree d; memory, beside the names, 24
// bytes per edge and 8 per node at the peak of `build`.
class NetworkBuilder {
public:
    // The index of `name`; a name not seen before gets the next index.
    int addName(std::string_view name) { return names.add(name); }
    // addName for each of `count` names in turn, their indices written to
    // `ids`; faster than one by one on large networks.
    void addNames(const std::string_view* batch, std::size_t count, int* ids) { names.addAll(batch, count, ids); }
    int nodeCount() const { return names.size(); }
    // Both ends must be indices already given out.
    void addEdge(int u, int v)
    {
        if (edges.empty() || edges.back().size() == edgeBlockSize)
            startEdgeBlock();
        edges.back().push_back({u, v});
    }

    // Fills the names, `neighbors`, `degree`, `nodeCount` and `edgeCount` of
    // `network`; the builder is left empty.
    void build(Network& network);

private:
    struct Edge {
        int u;
        int v;
    };

    // The edges sit in blocks of `edgeBlockSize` (2 MB) that never move, so
    // that growing copies none and pages in no outgrown buffer; only the
    // first block grows by doubling, so a small network takes no more than
    // its edges.
    static constexpr std::size_t edgeBlockSize = std::size_t(1) << 18;
    void startEdgeBlock();
    // Every edge end once, grouped by node (in no order within a node),
    // with node i's from start[i] up to start[i + 1]; the edges are spent.
    HugeVector<int> takeEndsByNode(int nodeCount, HugeVector<std::size_t>& start);

    NodeNames names;
    std::vector<HugeVector<Edge>> edges;
};
