#include "Skeleton.h"

#include <algorithm>
#include <iterator>

#include "Network.h"

Skeleton::Skeleton(Network& network, int highestLevel)
    : network(network),
      state(static_cast<std::size_t>(network.nodeCount)),
      highestLevel(std::max(highestLevel, 1)),
      atDegree(this->highestLevel + 1, IndexSet(network.nodeCount))
{
    for (int i = 0; i < network.nodeCount; ++i) {
        const PairWeights::RowPlace row = network.edgeWeight.placeOfRow(i);
        state[i] = NodeState{network.nodeWeight[i], network.remainingDegree[i], static_cast<std::uint32_t>(row.start),
                             static_cast<std::uint32_t>(row.length), network.removed[i] != 0};
    }
    rowEntries = network.neighbors.entries();
    for (int i = 0; i < network.nodeCount; ++i) {
        const int remaining = state[i].remaining;
        if (remaining >= 1 && remaining <= this->highestLevel)
            atDegree[remaining].insert(i);
        else if (remaining <= 0 && state[i].removed == 0)
            exhausted.push_back(i);
    }
}

Skeleton::~Skeleton()
{
    for (int i = 0; i < network.nodeCount; ++i) {
        network.nodeWeight[i] = state[i].weight;
        network.remainingDegree[i] = state[i].remaining;
        network.removed[i] = state[i].removed;
    }
}

void Skeleton::lowerRemainingDegree(int i)
{
    NodeState& node = state[i];
    if (node.remaining >= 1 && node.remaining <= highestLevel)
        atDegree[node.remaining].erase(i);
    --node.remaining;
    if (node.remaining >= 1 && node.remaining <= highestLevel)
        atDegree[node.remaining].insert(i);
    if (node.remaining <= 0 && node.removed == 0)
        exhausted.push_back(i);
}

void Skeleton::prefetchLevelMove(int i) const
{
    const int remaining = state[i].remaining;
    if (remaining >= 1 && remaining <= highestLevel)
        atDegree[remaining].prefetch(i);
    if (remaining >= 2 && remaining <= highestLevel + 1)
        atDegree[remaining - 1].prefetch(i);
}

void Skeleton::sweepExhausted()
{
    for (int i : exhausted)
        if (state[i].remaining <= 0)
            state[i].removed = 1;
    exhausted.clear();
}

int Skeleton::highestOccupiedLevel(int d) const
{
    for (int level = std::min(d, highestLevel); level >= 2; --level)
        if (!atDegree[level].empty())
            return level;
    return 0;
}

void Skeleton::removeDegOne()
{
    do
        passAtDegreeOne();
    while (!atDegree[1].empty());
    sweepExhausted();
}

void Skeleton::removeDeg(int d)
{
    for (;;) {
        const int level = highestOccupiedLevel(d);
        if (level >= 2)
            passAtLevel(level);
        else if (!atDegree[1].empty())
            removeDegOne();
        else
            break;
    }
    sweepExhausted();
}

// A node that drops to the level behind the cursor waits for the next pass,
// one ahead of it is met in this pass: the order of a scan by index.
void Skeleton::passAtDegreeOne()
{
    const IndexSet& ones = atDegree[1];
    forgetUpcoming();
    for (int next = ones.nextFrom(0); next >= 0; next = ones.nextFrom(next + 1)) {
        fetchAhead(ones, next);
        removeAsLeaf(next);
    }
}

void Skeleton::passAtLevel(int level)
{
    const IndexSet& nodes = atDegree[level];
    forgetUpcoming();
    for (int next = nodes.nextFrom(0); next >= 0; next = nodes.nextFrom(next + 1)) {
        fetchAhead(nodes, next);
        removeAtLevel(next, level);
    }
}

void Skeleton::forgetUpcoming()
{
    std::fill(std::begin(upcoming), std::end(upcoming), -1);
}

// The three members after `next`, as found at the step before when the
// pass has come to the first of them, so that a step searches the set for
// one member ahead rather than three; a search from `next` otherwise. A
// removal may have changed the set since: they are used for fetching only.
void Skeleton::findUpcoming(const IndexSet& nodes, int next)
{
    if (next == upcoming[0] && upcoming[1] >= 0) {
        upcoming[0] = upcoming[1];
        upcoming[1] = upcoming[2];
        upcoming[2] = upcoming[1] >= 0 ? nodes.nextFrom(upcoming[1] + 1) : -1;
        return;
    }
    int from = next + 1;
    for (int& member : upcoming) {
        member = from >= 0 ? nodes.nextFrom(from) : -1;
        from = member >= 0 ? member + 1 : -1;
    }
}

// The node three ahead gets its state fetched, which holds its row place,
// the one two ahead its row and the row's edge weights, the next one the
// state of its neighbours: each what the stage before brought in. Fetching
// the neighbours' rows a stage ahead as well made the skeleton slower.
void Skeleton::fetchAhead(const IndexSet& nodes, int next)
{
    findUpcoming(nodes, next);
    const int first = upcoming[0], second = upcoming[1], third = upcoming[2];
    if (first < 0)
        return;
    const AdjacencyRows::Row row = rowOf(first);
    prefetchStates(row);
    if (second < 0)
        return;
    __builtin_prefetch(rowEntries + state[second].rowStart);
    network.edgeWeight.prefetchFlat(state[second].rowStart);
    if (third >= 0)
        __builtin_prefetch(&state[third]);
}

void Skeleton::prefetchStates(AdjacencyRows::Row row) const
{
    for (const int n : row)
        __builtin_prefetch(&state[n]);
}

void Skeleton::removeAsLeaf(int i)
{
    const AdjacencyRows::Row row = rowOf(i);
    prefetchStates(row);
    for (const int n : row)
        if (state[n].removed == 0)
            prefetchLevelMove(n);
    for (std::size_t k = 0; k < row.size(); ++k) {
        const int n = row[k];
        if (state[n].removed != 0)
            continue;
        // n may be i itself (a self-loop): both weights are read before the write.
        state[n].weight = (network.edgeWeight.atFlat(state[i].rowStart + k) + state[i].weight) + state[n].weight;
        lowerRemainingDegree(n);
        lowerRemainingDegree(i);
    }
    state[i].removed = 1;
}

void Skeleton::removeAtLevel(int i, int level)
{
    float x = state[i].weight;
    live.clear();
    const AdjacencyRows::Row row = rowOf(i);
    prefetchStates(row);
    for (std::size_t k = 0; k < row.size(); ++k) {
        const int n = row[k];
        if (state[n].removed != 0)
            continue;
        live.push_back(n);
        x = x + network.edgeWeight.atFlat(state[i].rowStart + k);
    }
    // Their rows are searched for the pairs below, and their places in the
    // level sets are about to change.
    for (const int n : live) {
        __builtin_prefetch(rowEntries + state[n].rowStart);
        prefetchLevelMove(n);
    }
    atDegree[level].erase(i);
    state[i].remaining = 0;
    // Lowering touches only the node state and the level sets, adding only
    // the pair weights, so all the lowering may come first.
    for (const int n : live)
        lowerRemainingDegree(n);
    const float pairs = static_cast<float>(level * (level - 1) / 2);
    for (std::size_t k = 0; k < live.size(); ++k)
        for (std::size_t l = k + 1; l < live.size(); ++l)
            network.edgeWeight.add(live[k], rowPlace(live[k]), live[l], rowPlace(live[l]), x / pairs);
    state[i].removed = 1;
}
