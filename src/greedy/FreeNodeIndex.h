#pragma once

#include <climits>
#include <vector>

// The nodes still free on one side of the alignment, each under a key (its
// rank by importance). Finds the lowest or highest free node index whose key
// lies at or above a cut (or at or below it), starting from a given index.
// A segment tree over node indices holding the smallest and largest key of
// each subtree: O(n) memory, O(log n) per removal, and O(log n) amortised
// per query, since a query descends into a subtree only when it holds a
// qualifying key.
class FreeNodeIndex {
public:
    struct Cut {
        int key;
        bool upward;  // keys >= key qualify; otherwise keys <= key
    };

    FreeNodeIndex() = default;
    // keys[i] < 0 leaves node i out from the start.
    explicit FreeNodeIndex(const std::vector<int>& keys);

    void remove(int node);
    bool contains(int node) const { return node < size && keyOf[node] >= 0; }

    // Highest qualifying node below `end`, or -1.
    int lastBefore(int end, Cut cut) const;
    // Lowest qualifying node at or after `begin`, or -1.
    int firstFrom(int begin, Cut cut) const;

private:
    bool mayHold(int tree, Cut cut) const
    {
        return cut.upward ? bounds[tree].largest >= cut.key : bounds[tree].smallest <= cut.key;
    }
    int lastBefore(int tree, int low, int high, int end, Cut cut) const;
    int firstFrom(int tree, int low, int high, int begin, Cut cut) const;

    int size = 0;
    int leaves = 1;
    // The smallest and largest key of each subtree, side by side so that a
    // step of a query or an update touches one place in memory.
    struct Bounds {
        int smallest;
        int largest;
    };
    std::vector<int> keyOf;
    std::vector<Bounds> bounds;
};
