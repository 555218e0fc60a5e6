#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "HugeVector.h"

// The nodes still free on one side of the alignment, each under a key (its
// rank by importance). Finds the lowest or highest free node index whose key
// lies at or above a cut (or at or below it), starting from a given index.
//
// A removal only clears the node's flag: one word, often in cache, and no
// read of its key or of the tree, so the two removals of every aligned pair
// cost next to nothing. The keys never change and lie sixteen to a cache
// line; above them a tree with eight children per node holds bounds on the
// keys of each subtree's free nodes, a node's eight children in one cache
// line. Removals leave those bounds loose (a free set only shrinks, so they
// stay bounds), and a query that descends into a subtree on a loose bound
// and finds nothing there tightens that subtree's bound to what its
// children hold, which then shuts out the cut it failed. Every tightening
// moves a bound past at least one key that has left, so all queries
// together spend O(arity) per key per layer on failed descents beyond their
// O(log n) climbs. A query over the whole range under a cut asked before
// starts where the last such query ended, so queries under a fixed cut, each
// answer removed before the next, walk the nodes once in order, mostly
// within one leaf, instead of climbing from an end of the range each time;
// the bounds the walk leaves behind are made exact as it passes them.
// About 4.8 bytes per node; the flags, a quarter of a byte per node, are all
// a removal or a look-up touches.
class FreeNodeIndex {
public:
    struct Cut {
        int key;  // at least 0 when upward
        bool upward;  // keys >= key qualify; otherwise keys <= key
    };

    FreeNodeIndex() = default;
    // keys[i] < 0 leaves node i out from the start.
    template <typename Keys>
    explicit FreeNodeIndex(const Keys& keys) : FreeNodeIndex(keys.data(), keys.size())
    {
    }
    FreeNodeIndex(const int* keys, std::size_t count);

    // Takes the node out and clears its mark; returns whether it was in.
    bool remove(int node)
    {
        const std::size_t i = static_cast<std::size_t>(node);
        const bool wasIn = contains(node);
        flags[i / nodesPerWord] &= ~(flagBits << flagShift(i));
        return wasIn;
    }
    // Starts fetching the node's flags, for a remove(), contains() or
    // marked() soon after.
    void prefetch(int node) const
    {
        __builtin_prefetch(&flags[static_cast<std::size_t>(node) / nodesPerWord]);
    }
    bool contains(int node) const { return node < size && (flagsOf(static_cast<std::size_t>(node)) & inBit) != 0; }

    // A mark per node, in or not, beside its bit in the same word, until
    // the node's removal: the aligner marks its leaves, whose look-ups then
    // bring in the node's other flag too.
    void mark(int node)
    {
        const std::size_t i = static_cast<std::size_t>(node);
        flags[i / nodesPerWord] |= markBit << flagShift(i);
    }
    bool marked(int node) const { return node < size && (flagsOf(static_cast<std::size_t>(node)) & markBit) != 0; }
    // The key the node was given, -1 for one left out from the start.
    int keyOf(int node) const
    {
        const std::size_t i = static_cast<std::size_t>(node);
        return leaves[i / leafArity].key[i % leafArity];
    }

    // Highest qualifying node below `end`, or -1. Tightens loose bounds on
    // the way, which changes no answer.
    int lastBefore(int end, Cut cut) const;
    // Lowest qualifying node at or after `begin`, or -1.
    int firstFrom(int begin, Cut cut) const;

private:
    static constexpr int arity = 8;
    static constexpr int leafArity = 16;
    static constexpr std::size_t nodesPerWord = 32;
    static constexpr std::uint64_t inBit = 1, markBit = 2, flagBits = 3;
    static unsigned flagShift(std::size_t node) { return static_cast<unsigned>(node % nodesPerWord) * 2; }
    std::uint64_t flagsOf(std::size_t node) const { return flags[node / nodesPerWord] >> flagShift(node); }
    struct alignas(64) Leaf {
        int key[leafArity];  // -1 for a node never in
    };
    struct Bounds {
        int smallest;
        int largest;
    };
    struct alignas(64) Block {
        Bounds child[arity];
    };

    // What a query over the whole range proved about a cut: for the lowest
    // end, no node before `edge` qualifies; for the highest, none at or
    // after it. The set only shrinks, so that stays true, and true of every
    // cut at least as tight; a query under such a cut starts at the edge
    // instead of climbing the tree from the end of the range. The aligner
    // asks the same cut pass after pass, each answer taken out before the
    // next, so the next answer lies just past the edge. Two cuts are kept
    // per end, for searches that alternate between two.
    struct Known {
        Cut cut;
        int edge = -1;  // -1: nothing known
    };
    struct KnownEdges {
        Known slot[2];
        unsigned replaceNext = 0;
    };
    // The slot of `cut` itself, else one of a looser cut, or null.
    static Known* knownFor(KnownEdges& edges, Cut cut);
    // Records what a query from the very end found: `edge` for `cut`.
    static void learn(KnownEdges& edges, Known* used, Cut cut, int edge);
    // Makes exact the bounds of the leaf holding `edge` and of the subtrees
    // above it that do not hold `found` (-1: every one).
    void tightenPassed(std::size_t edge, int found) const;
    int firstFromUnknown(std::size_t from, Cut cut) const;
    int lastBeforeUnknown(std::size_t last, Cut cut) const;

    static bool qualifies(int key, Cut cut) { return key >= 0 && (cut.upward ? key >= cut.key : key <= cut.key); }
    static bool mayHold(const Bounds& b, Cut cut)
    {
        return cut.upward ? b.largest >= cut.key : b.smallest <= cut.key;
    }
    Bounds boundsOfLeaf(std::size_t i) const;
    static Bounds boundsOf(const Block& block);
    // The lowest or highest qualifying node beneath entry `i` of
    // `layers[level]`, or -1, after which that entry's bound is tightened.
    int descend(std::size_t level, std::size_t i, Cut cut, bool lowest) const;
    // The lowest or highest qualifying node of leaf `i` among places
    // `first` to `last`, or -1.
    int inLeaf(std::size_t i, Cut cut, bool lowest, unsigned first = 0, unsigned last = leafArity - 1) const;
    // A bit per free node of leaf `i`, its first node lowest.
    unsigned freeMaskOf(std::size_t i) const;

    int size = 0;
    HugeVector<Leaf> leaves;
    HugeVector<std::uint64_t> flags;  // two bits per node: free, marked
    // Each entry of layers[0] bounds one leaf; each entry of a higher layer
    // bounds one block below. The top layer is one block. Queries tighten
    // them, which leaves the set and every answer as they were.
    mutable std::vector<HugeVector<Block>> layers;
    mutable KnownEdges lowestKnown, highestKnown;
};
