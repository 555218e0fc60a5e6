#pragma once

#include <climits>
#include <vector>

#include "HugeVector.h"

// The nodes still free on one side of the alignment, each under a key (its
// rank by importance). Finds the lowest or highest free node index whose key
// lies at or above a cut (or at or below it), starting from a given index.
// The keys lie sixteen to a cache line at the bottom; above them a tree with
// eight children per node holds the smallest and largest key of each
// subtree, a node's eight children in one cache line. About 4.6 bytes per
// node, so that the removals, at random, find more of it in cache; O(log n)
// per removal and per query. A removal reads the node's key and its leaf's
// bounds, and goes on only when the key was one of them (one time in eight
// in a full leaf of distinct keys); a query climbs from its starting index
// to the first subtree on its side that holds a qualifying key, then
// descends into it, and the bounds are exact, so the descent never turns
// back.
class FreeNodeIndex {
public:
    struct Cut {
        int key;
        bool upward;  // keys >= key qualify; otherwise keys <= key
    };

    FreeNodeIndex() = default;
    // keys[i] < 0 leaves node i out from the start.
    template <typename Keys>
    explicit FreeNodeIndex(const Keys& keys) : FreeNodeIndex(keys.data(), keys.size())
    {
    }
    FreeNodeIndex(const int* keys, std::size_t count);

    // Takes the node out and returns its key, or -1 when it was not in.
    int remove(int node);
    // Starts fetching the node's key and the block that bounds it, for a
    // remove() soon after.
    void prefetch(int node) const
    {
        const std::size_t i = static_cast<std::size_t>(node) / leafArity;
        __builtin_prefetch(&leaves[i]);
        __builtin_prefetch(&layers[0][i / arity]);
    }
    bool contains(int node) const { return node < size && keyOf(static_cast<std::size_t>(node)) >= 0; }

    // Highest qualifying node below `end`, or -1.
    int lastBefore(int end, Cut cut) const;
    // Lowest qualifying node at or after `begin`, or -1.
    int firstFrom(int begin, Cut cut) const;

private:
    static constexpr int arity = 8;
    static constexpr int leafArity = 16;
    struct alignas(64) Leaf {
        int key[leafArity];  // -1 for a node not in
    };
    struct Bounds {
        int smallest;
        int largest;
    };
    struct alignas(64) Block {
        Bounds child[arity];
    };

    static bool qualifies(int key, Cut cut) { return key >= 0 && (cut.upward ? key >= cut.key : key <= cut.key); }
    static bool mayHold(const Bounds& b, Cut cut)
    {
        return cut.upward ? b.largest >= cut.key : b.smallest <= cut.key;
    }
    static Bounds boundsOf(const Leaf& leaf);
    static Bounds boundsOf(const Block& block);
    int keyOf(std::size_t node) const { return leaves[node / leafArity].key[node % leafArity]; }
    // From entry `i` of `layers[level]`, known to hold a qualifying key, down
    // to the lowest or highest qualifying node beneath it.
    int descend(std::size_t level, std::size_t i, Cut cut, bool lowest) const;
    // The lowest or highest qualifying node of leaf `i`, known to hold one.
    int inLeaf(std::size_t i, Cut cut, bool lowest) const;

    int size = 0;
    HugeVector<Leaf> leaves;
    // Each entry of layers[0] bounds one leaf; each entry of a higher layer
    // bounds one block below. The top layer is one block.
    std::vector<HugeVector<Block>> layers;
};
