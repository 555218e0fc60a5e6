#include "PairWeights.h"

#include <algorithm>

#include "RowSort.h"

void PairWeights::allocate(const AdjacencyRows& neighbors)
{
    state = std::make_shared<State>();
    state->neighbors = neighbors;
    state->onEdges.assign(neighbors.size() == 0 ? 0 : neighbors.starts().back(), 0.0f);
}

void PairWeights::clear()
{
    std::fill(state->onEdges.begin(), state->onEdges.end(), 0.0f);
    std::vector<Addition>().swap(state->offEdges);
}

void PairWeights::setEveryEdge(float weight)
{
    std::fill(state->onEdges.begin(), state->onEdges.end(), weight);
}

std::ptrdiff_t PairWeights::placeOf(int i, int j) const
{
    const AdjacencyRows::Row row = state->neighbors[i];
    const auto found = std::lower_bound(row.begin(), row.end(), j);
    return found != row.end() && *found == j ? found - row.begin() : -1;
}

float PairWeights::at(int i, int j) const
{
    if (!state)
        return 0.0f;
    const std::ptrdiff_t place = placeOf(i, j);
    if (place >= 0)
        return state->onEdges[startOf(i) + place];
    const int low = std::min(i, j), high = std::max(i, j);
    float weight = 0.0f;
    for (const Addition& addition : state->offEdges)
        if (addition.low == low && addition.high == high)
            weight = addition.amount + weight;
    return weight;
}

void PairWeights::add(int i, int j, float amount)
{
    const std::ptrdiff_t place = placeOf(i, j);
    if (place < 0) {
        state->offEdges.push_back({std::min(i, j), std::max(i, j), amount});
        return;
    }
    float& weight = state->onEdges[startOf(i) + place];
    weight = amount + weight;
    if (i != j)
        state->onEdges[startOf(j) + placeOf(j, i)] = weight;
}

PairWeights::Rows PairWeights::rowsByColumn(int nodeCount) const
{
    Rows rows;
    rows.start.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    if (!state)
        return rows;
    // A logged addition makes at most one created pair, which is in two rows.
    rows.entries.reserve(state->onEdges.size() + 2 * state->offEdges.size());
    forEachByColumn(nodeCount, [&rows](int i, const Entry& entry) {
        rows.entries.push_back(entry);
        rows.start[static_cast<std::size_t>(i) + 1] = rows.entries.size();
    });
    // Rows without weights end where the row before them ends.
    for (int i = 0; i < nodeCount; ++i)
        rows.start[i + 1] = std::max(rows.start[i + 1], rows.start[i]);
    return rows;
}

PairWeights::Rows PairWeights::createdRows(int nodeCount) const
{
    // Each created pair in both of its rows. Taken in order of low end, then
    // high end, row r gets its lower columns in ascending order before the
    // higher ones: every row comes out sorted.
    const std::vector<Addition> created = createdPairs(nodeCount);
    Rows rows;
    rows.start.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const Addition& pair : created) {
        ++rows.start[static_cast<std::size_t>(pair.low) + 1];
        if (pair.low != pair.high)
            ++rows.start[static_cast<std::size_t>(pair.high) + 1];
    }
    for (int i = 0; i < nodeCount; ++i)
        rows.start[i + 1] += rows.start[i];
    rows.entries.resize(rows.start[nodeCount]);
    std::vector<std::size_t> next(rows.start.begin(), rows.start.end() - 1);
    for (const Addition& pair : created) {
        rows.entries[next[pair.low]++] = {pair.high, pair.amount};
        if (pair.low != pair.high)
            rows.entries[next[pair.high]++] = {pair.low, pair.amount};
    }
    return rows;
}

std::vector<PairWeights::Addition> PairWeights::createdPairs(int nodeCount) const
{
    // A stable counting sort by low end keeps each pair's additions in the
    // order they were made.
    const std::vector<Addition>& log = state->offEdges;
    std::vector<std::size_t> start(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const Addition& addition : log)
        ++start[static_cast<std::size_t>(addition.low) + 1];
    for (int i = 0; i < nodeCount; ++i)
        start[i + 1] += start[i];
    std::vector<Addition> byLow(log.size());
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const Addition& addition : log)
            byLow[next[addition.low]++] = addition;
    }
    // Within a row, a stable sort by high end, then each pair's additions
    // summed in their order from 0, as a running total would have them.
    const auto byHigh = [](const Addition& a, const Addition& b) { return a.high < b.high; };
    std::size_t kept = 0;
    for (int i = 0; i < nodeCount; ++i) {
        const auto first = byLow.begin() + static_cast<std::ptrdiff_t>(start[i]);
        const auto last = byLow.begin() + static_cast<std::ptrdiff_t>(start[i + 1]);
        stableSortRow(first, last, byHigh);
        for (auto at = first; at != last;) {
            Addition pair{at->low, at->high, 0.0f};
            for (; at != last && at->high == pair.high; ++at)
                pair.amount = at->amount + pair.amount;
            byLow[kept++] = pair;
        }
    }
    byLow.resize(kept);
    return byLow;
}
