#include "SeamRepair.h"

#include <algorithm>

SeamRepair::SeamRepair(const SearchProblem& searched)
    : problem(searched), parent(searched.g1.nodeCount), size(searched.g1.nodeCount), broken(searched.g1.nodeCount),
      inBlock(searched.g1.nodeCount, 0), placedNeighbours(searched.g1.nodeCount, 0),
      newPartner(searched.g1.nodeCount, -1), taken(searched.g2.nodeCount, 0), plannedOwner(searched.g2.nodeCount, -1),
      score(searched.g2.nodeCount, 0)
{
}

const std::vector<SeamRepair::Placement>& SeamRepair::plan(const SearchState& state, RandomStream& random,
                                                           bool withBrokenEdges)
{
    placements.clear();
    findBlock(state, withBrokenEdges);
    if (!block.empty())
        rebuildBlock(state, random);
    for (int u : block) {
        inBlock[u] = 0;
        placedNeighbours[u] = 0;
        if (newPartner[u] >= 0)
            taken[newPartner[u]] = 0;
        newPartner[u] = -1;
    }
    return placements;
}

int SeamRepair::root(int u)
{
    while (parent[u] != u) {
        parent[u] = parent[parent[u]];
        u = parent[u];
    }
    return u;
}

// Union-find over the conserved edges, by size with path halving.
void SeamRepair::findBlock(const SearchState& state, bool withBrokenEdges)
{
    const FlatGraph& g1 = problem.g1;
    const std::vector<int>& partner = state.mapping();
    block.clear();
    scanned += g1.entryCount();
    for (int u = 0; u < g1.nodeCount; ++u) {
        parent[u] = u;
        size[u] = 1;
    }
    int withEdges = 0;
    for (int u = 0; u < g1.nodeCount; ++u) {
        withEdges += g1.degree(u) > 0;
        broken[u] = 0;
        g1.withNeighbours([&](const auto& rows) {
            for (auto x = rows.begin(u); x != rows.end(u); ++x) {
                if (!problem.g2Adjacency.adjacent(partner[u], partner[*x])) {
                    broken[u] = 1;
                    continue;
                }
                if (*x < u)
                    continue;
                int a = root(u);
                int b = root(*x);
                if (a == b)
                    continue;
                if (size[a] < size[b])
                    std::swap(a, b);
                parent[b] = a;
                size[a] += size[b];
            }
        });
    }
    int largest = -1;
    for (int u = 0; u < g1.nodeCount; ++u)
        if (parent[u] == u && (largest < 0 || size[u] > size[largest]))
            largest = u;
    if (largest < 0 || size[largest] < anchoredShare * withEdges)
        return;
    for (int u = 0; u < g1.nodeCount; ++u) {
        if (g1.degree(u) > 0 && (root(u) != largest || (withBrokenEdges && broken[u]))) {
            inBlock[u] = 1;
            block.push_back(u);
        }
    }
    if (static_cast<double>(withEdges - static_cast<int>(block.size())) < anchoredShare * withEdges) {
        for (int u : block)
            inBlock[u] = 0;
        block.clear();
    }
}

bool SeamRepair::available(int g2Node, const SearchState& state) const
{
    const int owner = state.ownerOf(g2Node);
    return !taken[g2Node] && (owner < 0 || inBlock[owner]);
}

int SeamRepair::positionOf(int g1Node, const SearchState& state) const
{
    return inBlock[g1Node] ? newPartner[g1Node] : state.mapping()[g1Node];
}

// Nodes in order of most placed neighbours (a lazy heap: an entry whose
// count is out of date is skipped), so each is decided by as many anchors
// as the block can give it.
void SeamRepair::rebuildBlock(const SearchState& state, RandomStream& random)
{
    const FlatGraph& g1 = problem.g1;
    queue.clear();
    leftovers.clear();
    for (int u : block) {
        g1.withNeighbours([&](const auto& rows) {
            for (auto x = rows.begin(u); x != rows.end(u); ++x)
                placedNeighbours[u] += !inBlock[*x];
        });
        queue.emplace_back(placedNeighbours[u], u);
    }
    std::make_heap(queue.begin(), queue.end());
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end());
        const int count = queue.back().first;
        // A plain variable, not a structured binding: the walk below takes
        // it into a lambda, which C++17 does not allow of a binding.
        const int u = queue.back().second;
        queue.pop_back();
        if (newPartner[u] >= 0 || count != placedNeighbours[u])
            continue;
        const int target = count > 0 ? mostConservingTarget(u, state, random) : -1;
        if (target < 0) {
            // Counted as placed so that its entry is never taken again.
            placedNeighbours[u] = -1;
            leftovers.push_back(u);
            continue;
        }
        newPartner[u] = target;
        taken[target] = 1;
        g1.withNeighbours([&](const auto& rows) {
            for (auto x = rows.begin(u); x != rows.end(u); ++x) {
                const int w = *x;
                if (inBlock[w] && newPartner[w] < 0 && placedNeighbours[w] >= 0) {
                    ++placedNeighbours[w];
                    queue.emplace_back(placedNeighbours[w], w);
                    std::push_heap(queue.begin(), queue.end());
                }
            }
        });
    }
    placeLeftovers(state);
    polish(state, random);
    for (int u : block)
        if (newPartner[u] != state.mapping()[u])
            placements.emplace_back(u, newPartner[u]);
}

// The block's partners number as many as its nodes, and a placed node took
// at most one of them, so one is left for every leftover.
void SeamRepair::placeLeftovers(const SearchState& state)
{
    const std::vector<int>& partner = state.mapping();
    std::size_t spare = 0;
    for (int u : leftovers) {
        int target = partner[u];
        while (taken[target]) {
            while (taken[partner[block[spare]]])
                ++spare;
            target = partner[block[spare]];
        }
        newPartner[u] = target;
        taken[target] = 1;
    }
}

int SeamRepair::conservedAt(int u, int at, int skip, const SearchState& state)
{
    scanned += static_cast<std::uint64_t>(problem.g1.degree(u));
    return problem.g1.withNeighbours([&](const auto& rows) {
        int count = 0;
        for (auto x = rows.begin(u); x != rows.end(u); ++x)
            count += *x != skip && problem.g2Adjacency.adjacent(at, positionOf(*x, state));
        return count;
    });
}

int SeamRepair::mostConservingTarget(int u, const SearchState& state, RandomStream& random)
{
    const FlatGraph& g1 = problem.g1;
    const FlatGraph& g2 = problem.g2;
    touched.clear();
    for (int i = 0; i < g1.degree(u); ++i) {
        const int at = positionOf(g1.neighbourAt(u, i), state);
        if (at < 0)
            continue;
        scanned += static_cast<std::uint64_t>(g2.degree(at));
        g2.withNeighbours([&](const auto& rows) {
            for (auto y = rows.begin(at); y != rows.end(at); ++y) {
                const int w = *y;
                if (w == newPartner[u] || (plannedOwner[w] < 0 && !available(w, state)))
                    continue;
                if (score[w]++ == 0)
                    touched.push_back(w);
            }
        });
    }
    int best = -1;
    std::uint32_t ties = 0;
    for (int y : touched) {
        if (best < 0 || score[y] > score[best]) {
            best = y;
            ties = 1;
        } else if (score[y] == score[best] && random.below(++ties) == 0) {
            best = y;
        }
    }
    for (int y : touched)
        score[y] = 0;
    return best;
}

// A node placed early was decided by few anchors: with every neighbour
// placed, each node in turn takes the candidate conserving most edges, by
// a move to a g2 node the plan leaves free or an exchange with the block
// node planned there, when that conserves more edges than it breaks.
void SeamRepair::polish(const SearchState& state, RandomStream& random)
{
    for (int u : block)
        plannedOwner[newPartner[u]] = u;
    for (int pass = 0; pass < polishPasses; ++pass) {
        for (int u : block) {
            const int best = mostConservingTarget(u, state, random);
            if (best < 0)
                continue;
            const int here = newPartner[u];
            const int w = plannedOwner[best];
            if (w < 0) {
                if (conservedAt(u, best, -1, state) <= conservedAt(u, here, -1, state))
                    continue;
                taken[here] = 0;
                plannedOwner[here] = -1;
                taken[best] = 1;
            } else {
                // Their own edge, if any, stays as it was: both ends move.
                const int gain = conservedAt(u, best, w, state) + conservedAt(w, here, u, state) -
                                 conservedAt(u, here, w, state) - conservedAt(w, best, u, state);
                if (gain <= 0)
                    continue;
                newPartner[w] = here;
                plannedOwner[here] = w;
            }
            newPartner[u] = best;
            plannedOwner[best] = u;
        }
    }
    for (int u : block)
        plannedOwner[newPartner[u]] = -1;
}
