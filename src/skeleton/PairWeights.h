#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AdjacencyRows.h"
#include "BlockLog.h"
#include "HugeVector.h"

// The skeleton's symmetric pair weights, stored only where they can be non
// zero. An input edge's weight sits beside the edge in both of its ends'
// adjacency rows, so a walk along a row reads its weights in order. A pair
// that node removals create between non-neighbours is only ever added to
// until rowsByColumn reads it, so its additions are logged in the order
// they come and summed there, pair by pair in that order: the sums are
// those of a running total, without a random access per addition. Memory:
// 4 bytes per adjacency entry (the rows' offsets are the adjacency's own)
// and 12 per logged addition; an addition costs O(log of the smaller
// degree) for a non-neighbour pair, O(log degree) for an edge. Copies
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
    // The weight at `place` in the flat order of all rows.
    float atFlat(std::size_t place) const { return state->onEdges[place]; }
    // Starts fetching the weight at `place`, for an atFlat soon after.
    void prefetchFlat(std::size_t place) const { __builtin_prefetch(state->onEdges.data() + place); }
    // weight(i, j) <- amount + weight(i, j), in both orders.
    void add(int i, int j, float amount);
    // Where a row lies in the flat order of all rows.
    struct RowPlace {
        std::size_t start;
        std::size_t length;
    };
    RowPlace placeOfRow(int i) const { return {startOf(i), rowLength(i)}; }
    // add with the places of both rows given, for a caller that keeps them
    // at hand: the row offsets are not looked up again.
    void add(int i, RowPlace rowOfI, int j, RowPlace rowOfJ, float amount);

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
    // for the created pairs only: 20 bytes per created pair, 16 per node,
    // and 12 per logged addition while they are summed.
    template <typename Visit>
    void forEachByColumn(int nodeCount, Visit visit) const;

private:
    // One addition to a created pair, its ends in ascending order.
    struct Addition {
        int low;
        int high;
        float amount;
    };
    // The log sits in blocks of 2^19 additions (6 MB, three huge pages with
    // nothing left over).
    using AdditionLog = BlockLog<Addition, std::size_t(1) << 19>;
    struct State {
        AdjacencyRows neighbors;
        HugeVector<float> onEdges;
        AdditionLog offEdges;
    };
    void logAddition(const Addition& addition) { state->offEdges.push_back(addition); }
    // Calls visit(addition) for every logged addition in the order made.
    template <typename Visit>
    void forEachAddition(Visit visit) const
    {
        state->offEdges.forEach(visit);
    }
    // The created pairs with their sums, in two views. Row r of `byLow` holds
    // the pairs whose low end is r, by ascending high end; row r of `byHigh`
    // those whose high end is r, by ascending low end.
    struct Created {
        HugeVector<std::size_t> lowStart;
        HugeVector<Addition> byLow;
        HugeVector<std::size_t> highStart;
        HugeVector<Addition> byHigh;
    };

    // The created pairs with their sums, both views.
    Created createdPairs(int nodeCount) const;
    // Where row i's weights begin in onEdges.
    std::size_t startOf(int i) const { return state->neighbors.starts()[i]; }
    std::size_t rowLength(int i) const { return state->neighbors.starts()[i + 1] - startOf(i); }
    // The place of j in i's row, or -1 when they are not neighbours.
    std::ptrdiff_t placeOf(int i, int j) const { return placeIn(placeOfRow(i), j); }
    std::ptrdiff_t placeIn(RowPlace row, int j) const;
    std::shared_ptr<State> state;
};

template <typename Visit>
void PairWeights::forEachByColumn(int nodeCount, Visit visit) const
{
    if (!state)
        return;
    const Created created = createdPairs(nodeCount);
    const float* const edgeWeights = state->onEdges.data();
    // Each row's edges, in column order already, merged with its created
    // pairs: those with a lower end in the row, then those from it upward.
    for (int i = 0; i < nodeCount; ++i) {
        const AdjacencyRows::Row row = state->neighbors[i];
        const float* const rowWeights = edgeWeights + startOf(i);
        std::size_t a = 0;
        const auto mergeUpTo = [&](int column) {
            for (; a < row.size() && row[a] < column; ++a)
                visit(i, Entry{row[a], rowWeights[a]});
        };
        const std::size_t r = static_cast<std::size_t>(i);
        for (std::size_t b = created.highStart[r]; b < created.highStart[r + 1]; ++b) {
            const Addition& pair = created.byHigh[b];
            // A pair of i with itself is in both views; it is visited from byLow.
            if (pair.low == i)
                continue;
            mergeUpTo(pair.low);
            visit(i, Entry{pair.low, pair.amount});
        }
        for (std::size_t b = created.lowStart[r]; b < created.lowStart[r + 1]; ++b) {
            const Addition& pair = created.byLow[b];
            mergeUpTo(pair.high);
            visit(i, Entry{pair.high, pair.amount});
        }
        for (; a < row.size(); ++a)
            visit(i, Entry{row[a], rowWeights[a]});
    }
}
