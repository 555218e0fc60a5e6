/*
 * Picks a set S of g1 nodes, no two adjacent, and finds the best way to spread them over their own
 * partners and some free g2 nodes. A plan draws S, then the candidates, fills a matrix with the
 * objective of each node on each candidate, and has the assignment solver choose. It only returns
 * the placements; the search state stays as it was. The marks inSet and candidateIndex are shared
 * by these steps and must be clear again when a plan ends.
 */
#include "NeighbourhoodReassign.h"

#include <algorithm>

// A set size of at least one means S is never empty, since the root always joins it. In
// candidateIndex, -1 marks a g2 node that is no candidate.
NeighbourhoodReassign::NeighbourhoodReassign(const SearchProblem& searched, int setSize)
    : problem(searched), largestSet(std::max(setSize, 1)), inSet(searched.g1.nodeCount, 0),
      visited(searched.g1.nodeCount, 0), candidateIndex(searched.g2.nodeCount, -1)
{
}

const std::vector<NeighbourhoodReassign::Placement>& NeighbourhoodReassign::plan(const SearchState& state,
                                                                                 RandomStream& random)
{
    placements.clear();
    if (problem.g1.nodeCount == 0)
        return placements;
    // The order matters: candidates are drawn around the nodes of S, and the weights need both
    // lists and their marks.
    chooseSet(state, random);
    chooseCandidates(state, random);
    weigh(state);
    const int rows = static_cast<int>(set.size());
    const int columns = static_cast<int>(candidates.size());
    const std::vector<int>& column = assignment.solve(weight, rows, columns);
    solved += static_cast<std::uint64_t>(rows) * rows * columns;
    // Node i of S holds candidate i now.
    double gain = 0;
    // Staying put is itself a valid assignment, so the gain is measured against the diagonal.
    // Columns 1, 0, 2 make the first two nodes swap and leave the third out of the placements. A
    // placement may target a g2 node that another one vacates, so they belong together.
    for (int i = 0; i < rows; ++i) {
        const double* row = weight.data() + static_cast<std::size_t>(i) * columns;
        gain += row[column[i]] - row[i];
    }
    if (gain > 0)
        for (int i = 0; i < rows; ++i)
            if (column[i] != i)
                placements.emplace_back(set[i], candidates[column[i]]);
    // Only the entries that were set are cleared, which costs the size of S and not that of the
    // network.
    for (int u : set)
        inSet[u] = 0;
    for (int c : candidates)
        candidateIndex[c] = -1;
    return placements;
}

// The first of a few drawn nodes with a broken edge (else the last drawn)
// roots a breadth-first search that scans each row from a random offset.
void NeighbourhoodReassign::chooseSet(const SearchState& state, RandomStream& random)
{
    const FlatGraph& g1 = problem.g1;
    const std::vector<int>& partner = state.mapping();
    set.clear();
    visitOrder.clear();
    int root = 0;
    for (int draw = 0; draw < 8; ++draw) {
        root = static_cast<int>(random.below(static_cast<std::uint32_t>(g1.nodeCount)));
        const int degree = g1.degree(root);
        if (degree == 0)
            continue;
        const int x = g1.begin(root)[random.below(static_cast<std::uint32_t>(degree))];
        if (!problem.g2Adjacency.adjacent(partner[root], partner[x]))
            break;
    }
    // Bounds the walk where few nodes can join S, as around a hub whose neighbours are linked to
    // each other.
    const std::size_t mostVisits = static_cast<std::size_t>(visitsPerSetNode) * largestSet;
    visited[root] = 1;
    visitOrder.push_back(root);
    for (std::size_t head = 0; head < visitOrder.size() && static_cast<int>(set.size()) < largestSet; ++head) {
        const int w = visitOrder[head];
        // A node that cannot join is still expanded, since the nodes beyond it may: on a path a,
        // b, c from root a, b is refused but leads to c.
        if (independentOfSet(w)) {
            set.push_back(w);
            inSet[w] = 1;
        }
        const std::uint32_t degree = static_cast<std::uint32_t>(g1.degree(w));
        if (degree == 0)
            continue;
        // With degree 5 and offset 3 the scan reads 3, 4, 0, 1, 2, so a row cut short by the visit
        // limit does not always lose the same neighbours.
        const std::uint32_t offset = random.below(degree);
        for (std::uint32_t i = 0; i < degree && visitOrder.size() < mostVisits; ++i) {
            const int x = g1.begin(w)[(offset + i) % degree];
            if (!visited[x]) {
                visited[x] = 1;
                visitOrder.push_back(x);
            }
        }
    }
    spent += visitOrder.size();
    for (int w : visitOrder)
        visited[w] = 0;
}

bool NeighbourhoodReassign::independentOfSet(int w) const
{
    // Takes the cheaper side: with ten nodes in S, a node of degree 3 reads three flags, while one
    // of degree 500 makes ten adjacency tests.
    const FlatGraph& g1 = problem.g1;
    if (g1.degree(w) <= static_cast<int>(set.size()))
        return std::none_of(g1.begin(w), g1.end(w), [this](int x) { return inSet[x] != 0; });
    return std::none_of(set.begin(), set.end(), [this, w](int s) { return problem.g1Adjacency.adjacent(w, s); });
}

// S's own partners come first, in S's order, so node i holds candidate i.
void NeighbourhoodReassign::chooseCandidates(const SearchState& state, RandomStream& random)
{
    const FlatGraph& g1 = problem.g1;
    const FlatGraph& g2 = problem.g2;
    const std::vector<int>& partner = state.mapping();
    candidates.clear();
    // One candidate per node of S also gives the solver at least as many columns as rows, which it
    // requires.
    for (int u : set)
        addCandidate(partner[u]);
    for (int u : set) {
        const std::uint32_t degree = static_cast<std::uint32_t>(g1.degree(u));
        for (int draw = 0; draw < freeDraws; ++draw) {
            int y;
            // A node without neighbours has no edge to conserve, so any free g2 node will do.
            if (degree == 0) {
                if (state.freeCount() == 0)
                    break;
                y = state.freeNodeAt(random.below(static_cast<std::uint32_t>(state.freeCount())));
            } else {
                // A neighbour of the image of one of u's neighbours: placing u there conserves at
                // least that edge.
                const int image = partner[g1.begin(u)[random.below(degree)]];
                const std::uint32_t imageDegree = static_cast<std::uint32_t>(g2.degree(image));
                if (imageDegree == 0)
                    continue;
                y = g2.begin(image)[random.below(imageDegree)];
            }
            // A node owned outside S would have to be displaced, and a duplicate would be a second
            // column for the same g2 node, which two nodes of S could then both receive.
            if (state.ownerOf(y) < 0 && candidateIndex[y] < 0)
                addCandidate(y);
        }
    }
}

void NeighbourhoodReassign::addCandidate(int g2Node)
{
    candidateIndex[g2Node] = static_cast<int>(candidates.size());
    candidates.push_back(g2Node);
}

// Each node of S is weighed alone against the alignment with all of S
// lifted out: the objective of those counts plus what the node brings on
// the candidate.
void NeighbourhoodReassign::weigh(const SearchState& state)
{
    countConserved(state);
    countInduced(state);
    const FlatGraph& g1 = problem.g1;
    const FlatGraph& g2 = problem.g2;
    const std::vector<int>& partner = state.mapping();
    const int rows = static_cast<int>(set.size());
    const int columns = static_cast<int>(candidates.size());
    const bool similar = !problem.similarity.empty();
    // The g2 edges between two candidates enter no weight, as each node is weighed without the
    // rest of S, so the gain summed in plan is an estimate.
    TrackedCounts lifted = state.counts();
    for (int i = 0; i < rows; ++i) {
        const int u = set[i];
        const int at = partner[u];
        // Edges count as two entries and self-loops as one. Entry (i, i) is node i on its present
        // partner.
        lifted.conservedEntries -= 2 * conserved[static_cast<std::size_t>(i) * columns + i] +
                                   (g1.selfLoop[u] & g2.selfLoop[at]);
        // An edge to an outside partner is seen from one end only and so counts double here. One
        // between two partners of S is seen from both ends, 1 + 1 = 2, and must not be doubled.
        lifted.inducedEntries -= 2 * inducedOutside[i] + inducedBySet[i] + g2.selfLoop[at];
        if (similar)
            lifted.similaritySum -= problem.similarity.at(u, at);
    }
    weight.resize(static_cast<std::size_t>(rows) * columns);
    for (int i = 0; i < rows; ++i) {
        const int u = set[i];
        for (int j = 0; j < columns; ++j) {
            const int c = candidates[j];
            TrackedCounts placed = lifted;
            placed.conservedEntries +=
                2 * conserved[static_cast<std::size_t>(i) * columns + j] + (g1.selfLoop[u] & g2.selfLoop[c]);
            placed.inducedEntries += 2 * inducedOutside[j] + g2.selfLoop[c];
            if (similar)
                placed.similaritySum += problem.similarity.at(u, c);
            weight[static_cast<std::size_t>(i) * columns + j] = problem.objective.value(placed);
        }
    }
}

// No neighbour of a node of S is in S, so its partner stays where it is.
void NeighbourhoodReassign::countConserved(const SearchState& state)
{
    const FlatGraph& g1 = problem.g1;
    const FlatGraph& g2 = problem.g2;
    const std::vector<int>& partner = state.mapping();
    const int columns = static_cast<int>(candidates.size());
    conserved.assign(set.size() * candidates.size(), 0);
    for (std::size_t i = 0; i < set.size(); ++i) {
        int* row = conserved.data() + i * columns;
        for (const int* x = g1.begin(set[i]); x != g1.end(set[i]); ++x) {
            const int image = partner[*x];
            // Both branches add the same counts; the test picks the shorter scan, the image's row
            // or the candidate list. With 40 candidates, an image of degree 12 costs 12 look-ups
            // and one of degree 300 costs 40 tests.
            if (g2.degree(image) <= columns) {
                spent += static_cast<std::uint64_t>(g2.degree(image));
                for (const int* y = g2.begin(image); y != g2.end(image); ++y)
                    if (candidateIndex[*y] >= 0)
                        ++row[candidateIndex[*y]];
            } else {
                spent += static_cast<std::uint64_t>(columns);
                for (int j = 0; j < columns; ++j)
                    row[j] += problem.g2Adjacency.adjacent(image, candidates[j]);
            }
        }
    }
}

void NeighbourhoodReassign::countInduced(const SearchState& state)
{
    const FlatGraph& g2 = problem.g2;
    // Neighbours held by S are counted apart because they vanish once S is lifted out: they matter
    // for the removal but not for a new placement. Free neighbours count in neither.
    inducedOutside.assign(candidates.size(), 0);
    inducedBySet.assign(candidates.size(), 0);
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        const int c = candidates[j];
        spent += static_cast<std::uint64_t>(g2.degree(c));
        for (const int* y = g2.begin(c); y != g2.end(c); ++y) {
            const int owner = state.ownerOf(*y);
            if (owner >= 0)
                ++(inSet[owner] ? inducedBySet[j] : inducedOutside[j]);
        }
    }
}
