#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AdjacencyRows.h"
#include "HugeVector.h"

// The skeleton's symmetric pair weights, stored only where they can be non
// zero. An input edge's weight sits beside the edge in both of its ends'
// adjacency rows, so a walk along a row reads its weights in order. A pair
// that node removals create between non-neighbours is only ever added to
// until rowsByColumn reads it, so its additions are logged in the order
// they come and summed there, pair by pair in that order: the sums are
// those of a running total, without a random access per addition. Memory:
// 4 bytes per adjacency entry (the rows' offsets are the adjacency's own)
// and 12 per logged addition; an addition costs O(log degree). Copies
// share the weights.
class PairWeights {
public:
    struct Entry {
        int column;
        float weight;
    };

    // Weights for the network with these adjacency rows, all 0.
    void allocate(const AdjacencyRows& neighbors);
    // Every pair back to 0.
    void clear();
    // Gives every input edge the weight `weight`.
    void setEveryEdge(float weight);

    // O(log degree) for an input edge, O(additions logged) for other pairs:
    // meant for checks, not for the running alignment.
    float at(int i, int j) const;
    // The weight of i with its k-th neighbour.
    float atNeighbour(int i, std::size_t k) const { return state->onEdges[startOf(i) + k]; }
    // weight(i, j) <- amount + weight(i, j), in both orders.
    void add(int i, int j, float amount);

    // Every node's non-zero weights, row by row, each row in ascending
    // column order: row i is entries[start[i]] up to entries[start[i + 1]].
    struct Rows {
        std::vector<std::size_t> start;
        std::vector<Entry> entries;
    };
    // O(n + m + a log a) for m adjacency entries and a logged additions.
    Rows rowsByColumn(int nodeCount) const;
    // Calls visit(i, entry) for the same weights in the same order, row by
    // row from row 0, without copying the rows: the same time, and memory
    // for the created pairs only.
    template <typename Visit>
    void forEachByColumn(int nodeCount, Visit visit) const;

private:
    // One addition to a created pair, its ends in ascending order.
    struct Addition {
        int low;
        int high;
        float amount;
    };
    struct State {
        AdjacencyRows neighbors;
        HugeVector<float> onEdges;
        std::vector<Addition> offEdges;
    };

    // The created pairs with their sums, ordered by low end, then high end.
    std::vector<Addition> createdPairs(int nodeCount) const;
    // Each node's created pairs as weights by column, rows sorted.
    Rows createdRows(int nodeCount) const;
    // Where row i's weights begin in onEdges.
    std::size_t startOf(int i) const { return state->neighbors.starts()[i]; }
    // The place of j in i's row, or -1 when they are not neighbours.
    std::ptrdiff_t placeOf(int i, int j) const;
    std::shared_ptr<State> state;
};

template <typename Visit>
void PairWeights::forEachByColumn(int nodeCount, Visit visit) const
{
    if (!state)
        return;
    const Rows created = createdRows(nodeCount);
    const float* const edgeWeights = state->onEdges.data();
    // Each row's edges, in column order already, merged with its created pairs.
    for (int i = 0; i < nodeCount; ++i) {
        const AdjacencyRows::Row row = state->neighbors[i];
        const float* const rowWeights = edgeWeights + startOf(i);
        std::size_t a = 0;
        for (std::size_t b = created.start[i]; b < created.start[i + 1]; ++b) {
            const Entry& pair = created.entries[b];
            for (; a < row.size() && row[a] < pair.column; ++a)
                visit(i, Entry{row[a], rowWeights[a]});
            visit(i, pair);
        }
        for (; a < row.size(); ++a)
            visit(i, Entry{row[a], rowWeights[a]});
    }
}
