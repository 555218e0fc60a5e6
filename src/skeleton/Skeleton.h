#pragma once

#include <cstdint>
#include <vector>

#include "AdjacencyRows.h"
#include "HugeVector.h"
#include "IndexSet.h"
#include "PairWeights.h"

class Network;

// The degree-by-degree removal on one network. Rather than rescanning every
// node for each pass and each choice of level, it keeps the nodes of each
// tracked remaining degree in an IndexSet; a pass walks its set upward from
// the last node processed, which visits exactly the nodes a full scan in
// index order would process, in the same order, so every float addition
// happens as in that scan. Cost: O((n + m) log64 n) for all levels together
// (m the input edges) plus O(d) per choice of level, beside the pairs that
// removals add to the weights; memory n / 8 bytes per level in use and 16
// bytes per node for a working copy of the node state.
//
// A removal reads the state of every neighbour, in no useful order on a
// large network, so the per-node values it needs (weight, remaining degree,
// removal and row place) are copied side by side for the run: one cache
// miss per neighbour rather than four. The network's arrays get them back
// when the Skeleton ends. Moving a node
// between levels changes a word of two level sets, and on a million nodes
// those sets outgrow the cache: a removal starts fetching those words for
// all its neighbours before it lowers any, so that their misses overlap.
class Skeleton {
public:
    // Tracks remaining degrees from 1 to `highestLevel`.
    Skeleton(Network& network, int highestLevel);
    // Writes the node state back into the network.
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void removeDegOne();
    void removeDeg(int d);

private:
    void passAtDegreeOne();
    void passAtLevel(int level);
    // Starts fetching the state of every node in the row: a removal reads
    // them all, and their misses overlap this way.
    void prefetchStates(AdjacencyRows::Row row) const;
    void forgetUpcoming();
    void findUpcoming(const IndexSet& nodes, int next);
    void fetchAhead(const IndexSet& nodes, int next);
    void removeAsLeaf(int i);
    void removeAtLevel(int i, int level);
    void lowerRemainingDegree(int i);
    // Starts fetching the level-set words that lowering i will change.
    void prefetchLevelMove(int i) const;
    void sweepExhausted();
    int highestOccupiedLevel(int d) const;

    // A node's row place rides along with its state: a removal at a level
    // searches its neighbours' rows, and their offsets would be one more
    // cache miss per neighbour. Rows of all nodes together have fewer than
    // 2^32 entries, as the edge count is an int.
    struct NodeState {
        float weight;
        int remaining;
        std::uint32_t rowStart;
        std::uint32_t rowLength : 31;
        std::uint32_t removed : 1;
    };
    static_assert(sizeof(NodeState) == 16, "four node states to a cache line");
    PairWeights::RowPlace rowPlace(int i) const { return {state[i].rowStart, state[i].rowLength}; }
    AdjacencyRows::Row rowOf(int i) const
    {
        const int* const first = rowEntries + state[i].rowStart;
        return AdjacencyRows::Row(first, first + state[i].rowLength);
    }

    Network& network;
    HugeVector<NodeState> state;
    int highestLevel;
    std::vector<IndexSet> atDegree;
    std::vector<int> exhausted;
    std::vector<int> live;
    // The members a pass is likely to take next, -1 past its end.
    int upcoming[3] = {-1, -1, -1};
    // The flat array of all rows, which the row places index.
    const int* rowEntries = nullptr;
};
