#pragma once

#include <vector>

#include "FreeNodeIndex.h"
#include "IndexSet.h"
#include "Network.h"
#include "RaisedScores.h"
#include "ScanRule.h"
#include "SparseSimilarity.h"

// The greedy seed-and-extend loop. Every pass fixes the pair that a full
// scan of all free pairs would choose (row by row with a float running best,
// then across the rows' candidates the same way), pairs off the seed's
// degree-one neighbours and raises the scores of the seed's neighbour pairs.
//
// The winner of both scans is the lexicographic extreme, over all free
// pairs, of the set that ScanRule draws around the largest score: the
// highest (row, column) when that score rounds down to float, else the
// lowest. So a pass needs the largest score and that extreme, never a scan.
// A pair's score is either raised (kept in RaisedScores) or a function of
// the smaller of its two importances, monotone for a fixed alpha; those are
// found through the nodes' importance ranks (FreeNodeIndex). A pair with a
// listed similarity always counts as raised. A boost never lowers a score
// (it is negative only when every importance is NaN, and then no pair is
// ever fixed), so a raised pair's own importance-only score never exceeds
// its real one and can be left in the importance-only search.
//
// Cost per pass: O(log n) tree queries and walks that grow only by the
// listed pairs they step over and, amortised, by the aligned nodes they are
// the first to meet (a removal clears two bits and leaves the rest to
// them), a look at the seed row's few best scores (its whole table when
// they don't decide), and the boost of up to deg(s) x deg(c) pairs. Memory: O(n1 + n2) beside the raised scores.
class GreedyAligner {
public:
    // The importances are those importancesOf gives for each network, taken
    // before the aligner, which reads nothing else of the skeleton state,
    // so that each network may let go of that state as soon as its own are
    // known.
    GreedyAligner(const Network& g1, const Network& g2, const SparseSimilarity& similarity,
                  HugeVector<float> importances1, HugeVector<float> importances2, double alpha);

    // The importance of each node of g, from the skeleton's node and pair
    // weights. O(n + m + a log a) for a logged pair-weight additions.
    static HugeVector<float> importancesOf(const Network& g, double lambda);

    // Runs the loop, printing the pass count every 1000 passes, and returns
    // the mapping from g1 nodes to g2 nodes (-1 for none).
    std::vector<int> run();

private:
    struct Pair {
        int row;
        int column;
    };
    // Nodes of one side ordered by importance: a node's key is its rank.
    struct RankedSide {
        HugeVector<float> sortedImportance;
        HugeVector<int> nodeAt;  // the node of each rank
        int rankedCount = 0;      // ranks from here on hold NaN importances
        // By node, under its rank, which it alone keeps; the free leaves
        // marked.
        FreeNodeIndex free;
        // The highest free rank below `end`, or the lowest at or above
        // `from`, or -1: walks in importance order.
        int freeRankBelow(int end) const;
        int freeRankFrom(int from) const;
        // Every free rank, and some whose node has been aligned since: a
        // removal leaves the rank here, and a walk drops it when it meets
        // it, which spares each removal a look-up of the rank and a write
        // at random.
        mutable IndexSet freeRanks;
    };

    void scaleImportances();
    void rankSides();
    void markLeaves();
    void scoreListedRows();

    bool findSeed(Pair& seed);
    bool importanceOnlyMaximum(double& value) const;
    bool largestSmallerImportance(float& smaller) const;
    bool smallestSmallerImportance(float& smaller) const;
    bool hasUnlistedFreeColumn(int row) const;
    bool hasUnlistedFreeRow(int column) const;
    bool importanceOnlyExtreme(const ScanRule& rule, bool highest, Pair& found) const;
    double importanceOnlyScoreOf(float smaller) const;

    void fetchSeedRows(const Pair& seed) const;
    void alignPair(int row, int column);
    void pairDegreeOneNeighbours(const Pair& seed);
    void boostNeighbours(const Pair& seed);

    const Network& g1;
    const Network& g2;
    const SparseSimilarity& similarity;
    double alpha;
    HugeVector<float> importance1;
    HugeVector<float> importance2;
    float maxImportance = -10000;
    float neighborBoost = 0;
    IndexSet withLeaf1;  // the nodes with a neighbour of degree one
    IndexSet withLeaf2;
    HugeVector<int> mapping;
    IndexSet aligned2;
    RankedSide rows;
    RankedSide columns;
    RaisedScores raised;
    // Scratch lists of one pass, kept to spare an allocation per pass.
    std::vector<int> leaves1, leaves2, freeColumns, freeRows;
};
