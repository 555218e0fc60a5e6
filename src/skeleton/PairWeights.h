#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "AdjacencyRows.h"
#include "OpenHashMap.h"

// The skeleton's symmetric pair weights, stored only where they can be non
// zero. An input edge's weight sits beside the edge in both of its ends'
// adjacency rows, so a walk along a row reads its weights in order; a pair
// that node removals create between non-neighbours goes to a hash table
// under one key for both orders. Memory: 4 bytes per adjacency entry (the
// rows' offsets are the adjacency's own) and 16 per slot of the table; a
// look-up costs O(log degree) plus one probe. Copies share the weights.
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
    // O(n + m + p log p) for m adjacency entries and p other pairs.
    Rows rowsByColumn(int nodeCount) const;

private:
    struct State {
        AdjacencyRows neighbors;
        std::vector<float> onEdges;
        OpenHashMap<std::uint64_t, float> offEdges;
    };

    static std::uint64_t keyOf(int i, int j);
    // Where row i's weights begin in onEdges.
    std::size_t startOf(int i) const { return state->neighbors.starts()[i]; }
    // The place of j in i's row, or -1 when they are not neighbours.
    std::ptrdiff_t placeOf(int i, int j) const;
    std::shared_ptr<State> state;
};
