#pragma once

#include <vector>

#include "IndexSet.h"

class Network;

// The degree-by-degree removal on one network. Rather than rescanning every
// node for each pass and each choice of level, it keeps the nodes of each
// tracked remaining degree in an IndexSet; a pass walks its set upward from
// the last node processed, which visits exactly the nodes a full scan in
// index order would process, in the same order, so every float addition
// happens as in that scan. Cost: O((n + m) log64 n) for all levels together
// (m the input edges) plus O(d) per choice of level, beside the pairs that
// removals add to the weights; memory n / 8 bytes per level in use.
class Skeleton {
public:
    // Tracks remaining degrees from 1 to `highestLevel`.
    Skeleton(Network& network, int highestLevel);

    void removeDegOne();
    void removeDeg(int d);

private:
    void passAtDegreeOne();
    void passAtLevel(int level);
    void removeAsLeaf(int i);
    void removeAtLevel(int i, int level);
    void lowerRemainingDegree(int i);
    void sweepExhausted();
    int highestOccupiedLevel(int d) const;

    Network& network;
    int highestLevel;
    std::vector<IndexSet> atDegree;
    std::vector<int> exhausted;
    std::vector<int> live;
};
