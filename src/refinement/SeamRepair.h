#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "RandomStream.h"
#include "SearchState.h"

// A seam: a group of g1 nodes aligned consistently among themselves but
// shifted against the rest, so that the edges inside the group are conserved
// and those across its border are not. No single move or swap undoes it,
// since every step out of it first breaks edges inside the group. A repair
// plan re-places, as one block, the g1 nodes outside the largest component
// of conserved edges, anchored on their neighbours inside it: the next node
// is the one with most placed neighbours, and it goes to the g2 node (a free
// one or a partner of the block) that conserves most edges to them, ties
// drawn at random; a node with no such candidate keeps its partner if no
// other took it, else takes one the block left. A polish then revisits the
// block with all its neighbours placed. The caller applies the plan and
// keeps it only if the objective gains.
// Cost of a plan: O(n1 + m1) to find the block, plus, per block node and
// pass (the rebuild and each polish), the g2 degrees of its neighbours'
// partners. Memory: O(n1 + n2), kept from plan to plan.
class SeamRepair {
public:
    // A g1 node and its new partner.
    using Placement = std::pair<int, int>;

    explicit SeamRepair(const SearchProblem& problem);

    // The placements that change a partner, in an order in which applying
    // each as a move or a swap reaches the planned alignment. The block is
    // the g1 nodes with edges outside the largest component of conserved
    // edges, and with `withBrokenEdges` also those with a broken edge. The
    // plan is empty when the anchors (the nodes with edges outside the
    // block) are fewer than anchoredShare of the nodes with edges, or when
    // nothing changes.
    const std::vector<Placement>& plan(const SearchState& state, RandomStream& random, bool withBrokenEdges);

    // Adjacency entries scanned by every plan so far: the cost of repairs.
    std::uint64_t entriesScanned() const { return scanned; }

    static constexpr double anchoredShare = 0.5;
    // Passes of polish over a rebuilt block. Measured on the real pairs in
    // the quality bench.
    static constexpr int polishPasses = 2;

private:
    // Marks the block (inBlock) and lists it; empty when the gate fails.
    void findBlock(const SearchState& state, bool withBrokenEdges);
    int root(int u);
    void rebuildBlock(const SearchState& state, RandomStream& random);
    bool available(int g2Node, const SearchState& state) const;
    int positionOf(int g1Node, const SearchState& state) const;
    void placeLeftovers(const SearchState& state);
    // Conserved edges of u if it sat at `at`, the others where the plan puts
    // them, leaving out its edge to `skip`.
    int conservedAt(int u, int at, int skip, const SearchState& state);
    // Among the g2 neighbours of its placed neighbours' partners that are
    // free or the block's (planned for a block node, or held by one and not
    // yet taken), the one next to most of them, ties drawn at random; never
    // its own planned partner; -1 when there is none. While the block is
    // being rebuilt no node has been planned, so this is the free or
    // block-held node conserving most edges to the placed neighbours.
    int mostConservingTarget(int u, const SearchState& state, RandomStream& random);
    void polish(const SearchState& state, RandomStream& random);

    const SearchProblem& problem;
    std::vector<int> parent;
    std::vector<int> size;
    std::vector<char> broken;
    std::vector<char> inBlock;
    std::vector<int> block;
    std::vector<int> placedNeighbours;
    std::vector<int> newPartner;
    std::vector<char> taken;
    // The block node planned on each g2 node during polish, else -1.
    std::vector<int> plannedOwner;
    std::vector<int> score;
    std::vector<int> touched;
    std::vector<int> leftovers;
    std::vector<std::pair<int, int>> queue;
    std::vector<Placement> placements;
    std::uint64_t scanned = 0;
};
