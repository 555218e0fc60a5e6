/*
 * Keeps an alignment together with the counts its objective is computed from. The constructor
 * derives the owners, free list and partner-neighbour counts from the mapping, then recount walks
 * every g1 node to fill in the conserved counts and totals. After that applyMove and applySwap
 * adjust only the entries around the nodes they touch, and store the totals the caller worked out
 * beforehand. Both use shiftConserved for the per-node conserved counts, while setOwner keeps the
 * free list and partner-neighbour counts in step with the owners.
 */
#include "SearchState.h"

#include <algorithm>
#include <type_traits>

SearchProblem::SearchProblem(const Network& first, const Network& second, const SparseSimilarity& sim,
                             Objective kind, double similarityWeight)
    : g1(first), g2(second), g1Adjacency(g1), g2Adjacency(g2)
{
    // Without a positive weight the table stays empty, and similarityChange then returns 0 without
    // a lookup.
    if (similarityWeight > 0)
        similarity = FixedSimilarity(sim);
    objective.kind = kind;
    objective.similarityWeight = similarityWeight;
    objective.smallerEdgeCount = std::min(first.edgeCount, second.edgeCount);
    objective.g1NodeCount = first.nodeCount;
}

namespace {

// The highest value a conservedNeighbours entry can reach; 0 for a graph without nodes.
int largestDegree(const FlatGraph& graph)
{
    int largest = 0;
    for (int u = 0; u < graph.nodeCount; ++u)
        largest = std::max(largest, graph.degree(u));
    return largest;
}

}  // namespace

SearchState::SearchState(const SearchProblem& searched, const std::vector<int>& mapping)
    : problem(&searched), loopsCanMeet(searched.g1.anySelfLoop && searched.g2.anySelfLoop), partner(mapping),
      owner(searched.g2.nodeCount, searched.g1.nodeCount, -1),
      partnerNeighbours(searched.g2.nodeCount, searched.g1.nodeCount, 0),
      conservedNeighbours(searched.g1.nodeCount, largestDegree(searched.g1), 0),
      freeSlot(searched.g2.nodeCount, -1)
{
    const FlatGraph& g2 = searched.g2;
    g2.withNeighbours([&](const auto& rows) {
        // The mapping must be complete and one-to-one: partner[u] is used as an index unchecked,
        // and a repeated partner would add to partnerNeighbours twice.
        for (int u = 0; u < static_cast<int>(partner.size()); ++u) {
            owner.set(partner[u], u);
            for (auto y = rows.begin(partner[u]); y != rows.end(partner[u]); ++y)
                partnerNeighbours.add(*y, 1);
        }
    });
    for (int w = 0; w < searched.g2.nodeCount; ++w) {
        if (owner[w] < 0) {
            freeSlot[w] = static_cast<int>(freeNodes.size());
            freeNodes.push_back(w);
        }
    }
    recount();
}

void SearchState::recount()
{
    const FlatGraph& g1 = problem->g1;
    const FlatGraph& g2 = problem->g2;
    TrackedCounts counts;
    for (int u = 0; u < g1.nodeCount; ++u) {
        const int conserved = g1.withNeighbours([&](const auto& rows) {
            int found = 0;
            for (auto x = rows.begin(u); x != rows.end(u); ++x)
                found += problem->g2Adjacency.adjacent(partner[u], partner[*x]);
            return found;
        });
        conservedNeighbours.set(u, conserved);
        // A conserved edge is met from both its ends, a self-loop once: a triangle conserved whole
        // adds 2 at each node, 6 in total.
        counts.conservedEntries += conserved;
        counts.conservedEntries += g1.selfLoop[u] & g2.selfLoop[partner[u]];
        const int image = partner[u];
        g2.withNeighbours([&](const auto& rows) {
            for (auto y = rows.begin(image); y != rows.end(image); ++y)
                counts.inducedEntries += owner[*y] >= 0;
        });
        counts.inducedEntries += g2.selfLoop[image];
        counts.similaritySum += problem->similarity.at(u, partner[u]);
    }
    tracked = counts;
    current = problem->objective.value(tracked);
}

void SearchState::setOwner(int g2Node, int g1Node)
{
    const bool wasFree = owner[g2Node] < 0;
    owner.set(g2Node, g1Node);
    // The neighbour counts depend on whether g2Node is a partner, not on whose, so a mere change
    // of owner leaves them alone.
    if (wasFree != (g1Node < 0)) {
        const FlatGraph& g2 = problem->g2;
        const int change = wasFree ? 1 : -1;
        partnerNeighbours.withValues([&](auto* counts) {
            using Count = std::remove_reference_t<decltype(*counts)>;
            g2.withNeighbours([&](const auto& rows) {
                for (auto y = rows.begin(g2Node), end = rows.end(g2Node); y != end; ++y)
                    counts[*y] = static_cast<Count>(counts[*y] + change);
            });
        });
    }
    if (wasFree && g1Node >= 0) {
        // The last free node fills the gap, which makes removal O(1): taking 4 from {4, 7, 9}
        // leaves {9, 7}, with 9 now at slot 0. The -1 is written last because g2Node may itself be
        // the last entry.
        const int slot = freeSlot[g2Node];
        const int last = freeNodes.back();
        freeNodes[slot] = last;
        freeSlot[last] = slot;
        freeNodes.pop_back();
        freeSlot[g2Node] = -1;
    } else if (!wasFree && g1Node < 0) {
        freeSlot[g2Node] = static_cast<int>(freeNodes.size());
        freeNodes.push_back(g2Node);
    }
}

// Both partners tested afresh. Tried on the migraal pair, none timed faster
// side by side (30M moves): a conserved flag per neighbour entry with a
// mirror index, which turns the test at `from` into a read (2% fewer
// instructions, 7% more misses in a 512 KB cache, by cachegrind); reusing
// the evaluating walk's answers for the test at `to` (2.6% more
// instructions, for the walks' stores); fetching the next proposal's row
// and candidate while this one is evaluated.
int SearchState::shiftConserved(int u, int from, int to, int skip)
{
    const FlatGraph& g1 = problem->g1;
    return problem->g2Adjacency.withRows(to, from, [&](const auto& rowTo, const auto& rowFrom) {
        return conservedNeighbours.withValues([&](auto* counts) {
            using Count = std::remove_reference_t<decltype(*counts)>;
            return g1.withNeighbours([&](const auto& rows) {
                int total = 0;
                for (auto x = rows.begin(u), end = rows.end(u); x != end; ++x) {
                    if (*x == skip)
                        continue;
                    // The edge to x gains 1 if only `to` neighbours x's partner and loses 1 if
                    // only `from` does. Both ends change alike: x's count here, u's through the
                    // total the caller adds.
                    const int image = partner[*x];
                    const int change =
                        static_cast<int>(rowTo.contains(image)) - static_cast<int>(rowFrom.contains(image));
                    counts[*x] = static_cast<Count>(counts[*x] + change);
                    total += change;
                }
                return total;
            });
        });
    });
}

// `after` must be computed from the state just before this move, since it replaces the totals
// unchecked. The old partner joins the free list as the target leaves it, so freeCount stays the
// same.
void SearchState::applyMove(int u, int target, const TrackedCounts& after, double value)
{
    conservedNeighbours.add(u, shiftConserved(u, partner[u], target, -1));
    setOwner(partner[u], -1);
    setOwner(target, u);
    partner[u] = target;
    tracked = after;
    current = value;
}

void SearchState::applySwap(int u, int v, const TrackedCounts& after, double value)
{
    // Their shared edge, if any, stays as it was: both ends move together.
    const int a = partner[u];
    const int b = partner[v];
    // Each call skips the other node, whose partner is changing too: with a and b adjacent,
    // testing v's old partner b against the rows of b and a would wrongly take 1 from u.
    conservedNeighbours.add(u, shiftConserved(u, a, b, v));
    conservedNeighbours.add(v, shiftConserved(v, b, a, u));
    std::swap(partner[u], partner[v]);
    owner.set(partner[u], u);
    owner.set(partner[v], v);
    tracked = after;
    current = value;
}
