#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FixedSimilarity.h"
#include "FlatGraph.h"
#include "NodeValueArray.h"
#include "RefinementObjective.h"

// What every chain of a search shares and never changes: both networks in
// flat form, the adjacency test of g2, the similarities and the objective.
struct SearchProblem {
    FlatGraph g1;
    FlatGraph g2;
    AdjacencyTest g1Adjacency;
    AdjacencyTest g2Adjacency;
    FixedSimilarity similarity;
    RefinementObjective objective;

    SearchProblem(const Network& first, const Network& second, const SparseSimilarity& sim,
                  Objective kind, double similarityWeight);
    // The adjacency tests read the row-table layout of the graphs beside
    // them, which a copy would leave behind.
    SearchProblem(const SearchProblem&) = delete;
    SearchProblem& operator=(const SearchProblem&) = delete;
};

// A complete one-to-one alignment (every g1 node has a partner) with its
// counts kept exact under two kinds of move: a g1 node moving to an
// unaligned g2 node, and two g1 nodes exchanging partners. Evaluating a move
// costs O(degree) of the nodes it touches, each adjacency test O(1)
// expected; nothing changes until the move is applied.
class SearchState {
public:
    SearchState(const SearchProblem& problem, const std::vector<int>& mapping);

    const std::vector<int>& mapping() const { return partner; }
    int ownerOf(int g2Node) const { return owner[g2Node]; }
    const TrackedCounts& counts() const { return tracked; }
    double value() const { return current; }

    // The counts after `u` moves to the unaligned g2 node `target`.
    TrackedCounts countsAfterMove(int u, int target) const;
    // The counts after `u` and `v` exchange partners.
    TrackedCounts countsAfterSwap(int u, int v) const;

    // The same counts with the conserved entries replaced by an upper bound
    // that needs no walk: a node at a g2 node can conserve no more edges
    // than it has, nor than that g2 node has partners next to it. Induced
    // entries and similarity are exact. O(1).
    TrackedCounts boundAfterMove(int u, int target) const;
    TrackedCounts boundAfterSwap(int u, int v) const;
    // The exact counts from the proposal's bound, whose induced entries and
    // similarity are exact already: only the conserved entries are walked.
    TrackedCounts countsAfterMove(int u, int target, const TrackedCounts& bound) const;
    // A tighter bound on a swap from its bound: u's side walked, v's side
    // bounded. `walked` receives u's walk, which countsAfterSwap then reuses.
    // O(degree of u).
    TrackedCounts halfBoundAfterSwap(int u, int v, const TrackedCounts& bound, std::int64_t& walked) const;
    TrackedCounts countsAfterSwap(int u, int v, const TrackedCounts& bound, std::int64_t walked) const;

    // `value` is the objective of `after`, when the caller has it already.
    void applyMove(int u, int target, const TrackedCounts& after, double value);
    void applySwap(int u, int v, const TrackedCounts& after, double value);
    void applyMove(int u, int target, const TrackedCounts& after)
    {
        applyMove(u, target, after, problem->objective.value(after));
    }
    void applySwap(int u, int v, const TrackedCounts& after)
    {
        applySwap(u, v, after, problem->objective.value(after));
    }
    void recount();

    // A uniformly drawn unaligned g2 node; there must be one.
    int freeNodeAt(std::uint32_t index) const { return freeNodes[index]; }
    int freeCount() const { return static_cast<int>(freeNodes.size()); }

private:
    // Conserved entries at u were its partner `at`, ignoring the neighbour
    // `skip`, which must be at's owner (-1 when `at` is free).
    std::int64_t conservedAround(int u, int at, int skip) const;
    // 2 x #partners among the neighbours of `at` (but the partner `skip`) + its self-loop.
    std::int64_t inducedAround(int at, int skip) const;
    // The conserved entries at u where it is.
    std::int64_t conservedHere(int u) const;
    // At least conservedAround(u, at, skip) for any skip: the neighbours of
    // u whose partners may neighbour `at`, counted both ways, plus a self-loop.
    std::int64_t conservedCeiling(int u, int at) const;
    std::int64_t similarityChange(int u, int from, int to) const;
    // 1 when u and the g2 node `at` both have a self-loop, else 0.
    std::int64_t loopsMeet(int u, int at) const
    {
        return loopsCanMeet && (problem->g1.selfLoop[u] & problem->g2.selfLoop[at]);
    }
    // 1 when u and v are neighbours and their edge is conserved, else 0.
    std::int64_t sharedConserved(int u, int v) const;
    // Moves the conserved-neighbour counts of u's neighbours (but `skip`)
    // from u's partner `from` to `to`; returns the change at u.
    int shiftConserved(int u, int from, int to, int skip);
    void setOwner(int g2Node, int g1Node);

    const SearchProblem* problem;
    // Both networks have a self-loop somewhere. Read by every walk and bound
    // (about twice a move), so kept here beside the partners rather than
    // behind the problem's two graphs: on the migraal pair 0.4% fewer
    // instructions over the moves (cachegrind).
    bool loopsCanMeet;
    std::vector<int> partner;
    NodeValueArray owner;
    // Per g2 node, how many of its neighbours are partners: induced entries
    // in O(1). Kept side by side with the owners (a proposal reads both of
    // its candidate), they ran no faster on the migraal and BioGRID pairs.
    NodeValueArray partnerNeighbours;
    // Per g1 node, how many of its other neighbours' edges to it are
    // conserved: the conserved entries of a node where it is, in O(1). At
    // most its degree, so 16 bits wide below hubs of 32,768 neighbours.
    NodeValueArray conservedNeighbours;
    std::vector<int> freeNodes;
    std::vector<int> freeSlot;
    TrackedCounts tracked;
    double current = 0;
};

// Walks the shorter of the two rows, so a hub on one side costs nothing
// when the other side is small: a g1 neighbour x of u counts when its
// partner is a g2 neighbour of `at`, which is the same as a g2 neighbour y
// of `at` counting when its owner is a g1 neighbour of u.
// A first pass over the row that only prefetches the buckets the tests will
// read ran 0.95 times the time on SCerevisiae x HSapiens (BioGRID) but 1.05
// on the migraal pair, side by side over the same moves.
inline std::int64_t SearchState::conservedAround(int u, int at, int skip) const
{
    const FlatGraph& g1 = problem->g1;
    const FlatGraph& g2 = problem->g2;
    std::int64_t count;
    if (g1.degree(u) <= g2.degree(at)) {
        count = problem->g2Adjacency.withRows(at, at, [&](const auto& row, const auto&) {
            return g1.withNeighbours([&](const auto& rows) {
                std::int64_t found = 0;
                for (auto x = rows.begin(u), end = rows.end(u); x != end; ++x)
                    found += row.contains(partner[*x]);
                return found;
            });
        });
        // The walk counted skip, at's owner, when it neighbours u and `at`
        // has a self-loop (every form of the test answers a node's self-loop):
        // taken off here instead of tested on every entry, 3.1% fewer
        // instructions over the moves on the migraal pair (cachegrind).
        if (g2.anySelfLoop && skip >= 0 && g2.selfLoop[at])
            count -= problem->g1Adjacency.adjacent(u, skip);
    } else {
        count = problem->g1Adjacency.withRows(u, u, [&](const auto& row, const auto&) {
            return owner.withValues([&](const auto* owners) {
                return g2.withNeighbours([&](const auto& rows) {
                    std::int64_t found = 0;
                    for (auto y = rows.begin(at), end = rows.end(at); y != end; ++y) {
                        // About half of a large g2 is free: testing node 0 in place of
                        // a free node's -1 (and discarding the answer) keeps the walk
                        // free of a branch that no predictor could guess. Written as
                        // arithmetic: GCC made a branch of `x >= 0 ? x : u`, which
                        // cachegrind put at 1.6 mispredicted branches a move on the
                        // migraal pair (over the moves, 2.75 of them in this walk
                        // before, 1.15 after, and 0.9% fewer instructions).
                        // No y is `at` itself, so x is never skip, at's owner: not
                        // testing it runs 1.7% fewer instructions over the moves on
                        // the migraal pair (cachegrind).
                        const int x = owners[*y];
                        const bool counts = (x >= 0) & (x != u);
                        const int tested = x + static_cast<int>(static_cast<unsigned>(x) >> 31);
                        found += counts & row.contains(tested);
                    }
                    return found;
                });
            });
        });
    }
    return 2 * count + loopsMeet(u, at);
}

inline std::int64_t SearchState::conservedHere(int u) const
{
    return 2 * static_cast<std::int64_t>(conservedNeighbours[u]) + loopsMeet(u, partner[u]);
}

inline std::int64_t SearchState::sharedConserved(int u, int v) const
{
    return problem->g1Adjacency.adjacent(u, v) && problem->g2Adjacency.adjacent(partner[u], partner[v]);
}

inline std::int64_t SearchState::inducedAround(int at, int skip) const
{
    const std::int64_t skipped = skip >= 0 && problem->g2Adjacency.adjacent(at, skip);
    return 2 * (partnerNeighbours[at] - skipped) + problem->g2.loopAt(at);
}

inline std::int64_t SearchState::conservedCeiling(int u, int at) const
{
    const std::int64_t neighbours = std::min(problem->g1.degree(u), partnerNeighbours[at]);
    return 2 * neighbours + loopsMeet(u, at);
}

inline std::int64_t SearchState::similarityChange(int u, int from, int to) const
{
    if (problem->similarity.empty())
        return 0;
    return problem->similarity.at(u, to) - problem->similarity.at(u, from);
}

inline TrackedCounts SearchState::countsAfterMove(int u, int target) const
{
    return countsAfterMove(u, target, boundAfterMove(u, target));
}

inline TrackedCounts SearchState::countsAfterMove(int u, int target, const TrackedCounts& bound) const
{
    TrackedCounts after = bound;
    after.conservedEntries = tracked.conservedEntries + conservedAround(u, target, -1) - conservedHere(u);
    return after;
}

inline TrackedCounts SearchState::countsAfterSwap(int u, int v) const
{
    return countsAfterSwap(u, v, boundAfterSwap(u, v), conservedAround(u, partner[v], v));
}

inline TrackedCounts SearchState::countsAfterSwap(int u, int v, const TrackedCounts& bound, std::int64_t walked) const
{
    TrackedCounts after = bound;
    // The edge between u and v, if any, stays as it was (both ends move
    // together), so it leaves both walks and both current counts.
    after.conservedEntries = tracked.conservedEntries + walked + conservedAround(v, partner[u], u) - conservedHere(u) -
                             conservedHere(v) + 4 * sharedConserved(u, v);
    return after;
}

inline TrackedCounts SearchState::boundAfterMove(int u, int target) const
{
    const int from = partner[u];
    TrackedCounts after = tracked;
    after.conservedEntries += conservedCeiling(u, target) - conservedHere(u);
    after.inducedEntries += inducedAround(target, from) - inducedAround(from, -1);
    after.similaritySum += similarityChange(u, from, target);
    // Every conserved entry is an induced one: the cap keeps S3's
    // denominator positive, where the objective grows with the conserved.
    after.conservedEntries = std::min(after.conservedEntries, after.inducedEntries);
    return after;
}

inline TrackedCounts SearchState::boundAfterSwap(int u, int v) const
{
    const int a = partner[u];
    const int b = partner[v];
    TrackedCounts after = tracked;
    // As in countsAfterSwap, with the shared edge's 4 entries at most.
    after.conservedEntries += conservedCeiling(u, b) + conservedCeiling(v, a) - conservedHere(u) -
                              conservedHere(v) + 4;
    after.similaritySum += similarityChange(u, a, b) + similarityChange(v, b, a);
    after.conservedEntries = std::min(after.conservedEntries, after.inducedEntries);
    return after;
}

inline TrackedCounts SearchState::halfBoundAfterSwap(int u, int v, const TrackedCounts& bound,
                                                     std::int64_t& walked) const
{
    walked = conservedAround(u, partner[v], v);
    TrackedCounts after = bound;
    after.conservedEntries =
        tracked.conservedEntries + walked + conservedCeiling(v, partner[u]) - conservedHere(u) - conservedHere(v) + 4;
    after.conservedEntries = std::min(after.conservedEntries, after.inducedEntries);
    return after;
}
