#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "AdjacencyRows.h"
#include "HugeVector.h"
#include "NodeNames.h"

class Network;

// What every network reader hands over: the node names in index order and
// the edges between indices, as the file gives them (repeats, both orders
// and self-loops allowed). `build` turns them into the network's names,
// ascending duplicate-free rows, degrees and counts. Each edge's two ends
// are dealt to the buckets of their nodes as they come, so that `build`
// sorts each bucket into its rows without another pass over the edges.
// Cost: O(n + m log d) time for m edges and largest degree d; memory,
// beside the names, 16 bytes per edge while reading and at most 24 per
// edge and 4 per node at the peak of `build`.
class NetworkBuilder {
public:
    // The index of `name`; a name not seen before gets the next index.
    int addName(std::string_view name) { return names.add(name); }
    // addName for each of `count` names in turn, their indices written to
    // `ids`; faster than one by one on large networks.
    void addNames(const std::string_view* batch, std::size_t count, int* ids) { names.addAll(batch, count, ids); }
    int nodeCount() const { return names.size(); }
    // Sizes the name table for `expected` names.
    void reserveNames(std::size_t expected) { names.reserve(expected); }
    // Both ends must be indices already given out.
    void addEdge(int u, int v)
    {
        addEnd(u, v);
        addEnd(v, u);
    }

    // Fills the names, `neighbors`, `degree`, `nodeCount` and `edgeCount` of
    // `network`; the builder is left empty.
    void build(Network& network);

private:
    // One edge end: the node it belongs to and the node at the other end.
    struct End {
        int node;
        int other;
    };
    // The ends of 2^bucketShift consecutive nodes, in chunks of `chunkSize`
    // (8 kB) that never move. With a thousand or so buckets to a million
    // nodes, dealing the ends keeps one write stream per bucket, which the
    // cache holds, where writing them straight into their rows would miss
    // it at every end. The chunks are cut from large blocks, up to 2 MB,
    // which are given back whole once the rows are built.
    static constexpr unsigned bucketShift = 10;
    static constexpr std::size_t chunkSize = 1024;
    static constexpr std::size_t largestChunkBlock = 256;
    struct Bucket {
        std::vector<End*> chunks;
        std::size_t count = 0;
    };
    // Where a bucket's next end goes, and the end of its last chunk: kept
    // apart from the chunk lists so that the dealing touches little else.
    struct Cursor {
        End* at = nullptr;
        End* limit = nullptr;
    };

    void addEnd(int node, int other)
    {
        const std::size_t b = static_cast<std::size_t>(node) >> bucketShift;
        if (b >= cursors.size() || cursors[b].at == cursors[b].limit)
            startChunk(b);
        *cursors[b].at++ = End{node, other};
    }
    void startChunk(std::size_t bucket);
    End* takeChunk();
    // Every edge end once, grouped by node (in no order within a node),
    // with node i's from start[i] up to start[i + 1]; the buckets are spent.
    HugeVector<int> takeEndsByNode(int nodeCount, HugeVector<AdjacencyRows::Offset>& start);

    NodeNames names;
    std::vector<Bucket> buckets;
    std::vector<Cursor> cursors;
    // The blocks the chunks are cut from; the first ones are small, so that
    // a small network takes little.
    std::vector<HugeVector<End>> chunkBlocks;
    std::size_t chunksCut = 0;  // in the last block
};
