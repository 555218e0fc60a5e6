#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "MaxWeightAssignment.h"
#include "RandomStream.h"
#include "SearchState.h"

// A large-neighbourhood step: a set S of g1 nodes, no two of them
// neighbours, leaves its partners, and S is placed anew on those partners
// and on some free g2 nodes near the partners of S's neighbours, all at once,
// by a maximum-weight assignment. Since no edge joins two nodes of S, the
// conserved edges of any placement are exactly the sum of each node's
// conserved edges to its (fixed) neighbours, so the assignment finds the best
// of all the |C|! / (|C| - |S|)! placements of S for the conserved edges;
// induced edges and similarity enter each pair's weight as the objective's
// change for that pair alone, which leaves out only the g2 edges between
// the candidates taken. It is a move of many nodes along cycles and chains
// that no sequence of single moves and swaps makes without first losing.
// S grows from a node with a broken edge, breadth first, taking each node
// met that has no neighbour in S yet, so its nodes share neighbours and
// compete for the same g2 region. The caller applies the plan and keeps it
// only if the exact objective gains.
// Cost of a plan: O(|S| x |C|) for the weights (each neighbour of a node of
// S adds the cheaper of its partner's g2 row and |C| adjacency tests) and
// O(|S|^2 x |C|) for the assignment, with |C| <= (1 + freeDraws) x |S|.
// Memory: O(n1 + n2 + |S| x |C|), kept from plan to plan.
class NeighbourhoodReassign {
public:
    using Placement = std::pair<int, int>;

    explicit NeighbourhoodReassign(const SearchProblem& problem, int setSize = defaultSetSize);

    // The placements that change a partner, in an order in which applying
    // each as a move or a swap reaches the planned alignment (the owner of a
    // target is free or a node of S still to come). Empty when the
    // assignment predicts no gain.
    const std::vector<Placement>& plan(const SearchState& state, RandomStream& random);

    // The set S and the candidates C of the last plan, S's partners first.
    const std::vector<int>& lastSet() const { return set; }
    const std::vector<int>& lastCandidates() const { return candidates; }

    // Adjacency and row entries read by every plan so far.
    std::uint64_t entriesScanned() const { return spent; }
    // Inner steps of every assignment so far.
    std::uint64_t assignmentSteps() const { return solved; }

    static constexpr int defaultSetSize = 24;
    // Free candidates drawn per node of S, near its neighbours' partners.
    static constexpr int freeDraws = 2;
    // Nodes the breadth-first search may meet before S is taken as it is.
    static constexpr int visitsPerSetNode = 16;

private:
    void chooseSet(const SearchState& state, RandomStream& random);
    bool independentOfSet(int w) const;
    void chooseCandidates(const SearchState& state, RandomStream& random);
    void addCandidate(int g2Node);
    void weigh(const SearchState& state);
    void countConserved(const SearchState& state);
    void countInduced(const SearchState& state);

    const SearchProblem& problem;
    int largestSet;
    std::vector<int> set;
    std::vector<char> inSet;
    std::vector<char> visited;
    std::vector<int> visitOrder;
    std::vector<int> candidates;
    std::vector<int> candidateIndex;
    // Per node of S and candidate, the node's neighbours whose partners
    // neighbour the candidate.
    std::vector<int> conserved;
    // Per candidate, its g2 neighbours held by g1 nodes outside S, and
    // those held by S.
    std::vector<int> inducedOutside;
    std::vector<int> inducedBySet;
    std::vector<double> weight;
    MaxWeightAssignment assignment;
    std::vector<Placement> placements;
    std::uint64_t spent = 0;
    std::uint64_t solved = 0;
};
