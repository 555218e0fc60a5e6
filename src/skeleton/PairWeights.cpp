#include "PairWeights.h"

#include <algorithm>

#include "BranchFreeSearch.h"
#include "GroupByRow.h"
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
    state->offEdges.release();
}

void PairWeights::setEveryEdge(float weight)
{
    std::fill(state->onEdges.begin(), state->onEdges.end(), weight);
}

std::ptrdiff_t PairWeights::placeIn(RowPlace row, int j) const
{
    if (row.length == 0)
        return -1;
    const int* const first = state->neighbors.entries() + row.start;
    const int* const at = lastAtMost(first, row.length, j, [](int entry) { return entry; });
    return *at == j ? at - first : -1;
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
    forEachAddition([&](const Addition& addition) {
        if (addition.low == low && addition.high == high)
            weight = addition.amount + weight;
    });
    return weight;
}

// Whether i and j are neighbours is looked up in the shorter of their rows:
// a hub's row is long, and the removals pair many nodes with hubs, most of
// them not neighbours. The weight is the same in both rows either way.
void PairWeights::add(int i, int j, float amount)
{
    add(i, placeOfRow(i), j, placeOfRow(j), amount);
}

void PairWeights::add(int i, RowPlace rowOfI, int j, RowPlace rowOfJ, float amount)
{
    const bool fromI = rowOfI.length <= rowOfJ.length;
    const int far = fromI ? j : i;
    const RowPlace nearRow = fromI ? rowOfI : rowOfJ, farRow = fromI ? rowOfJ : rowOfI;
    const std::ptrdiff_t place = placeIn(nearRow, far);
    if (place < 0) {
        logAddition({std::min(i, j), std::max(i, j), amount});
        return;
    }
    float& weight = state->onEdges[nearRow.start + place];
    weight = amount + weight;
    if (i != j)
        state->onEdges[farRow.start + placeIn(farRow, fromI ? i : j)] = weight;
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

PairWeights::Created PairWeights::createdPairs(int nodeCount) const
{
    // A stable grouping by low end keeps each pair's additions in the order
    // they were made.
    const std::size_t rows = static_cast<std::size_t>(nodeCount);
    Created created;
    groupVisitedByRow([this](auto visit) { forEachAddition(visit); }, state->offEdges.size(), rows,
                      [](const Addition& a) { return a.low; }, created.byLow, created.lowStart);
    // Within a row, a stable sort by high end, then each pair's additions
    // summed in their order from 0, as a running total would have them. The
    // sums are packed down in place: a row's kept pairs never run ahead of
    // its unread additions.
    const auto byHigh = [](const Addition& a, const Addition& b) { return a.high < b.high; };
    HugeVector<Addition>& pairs = created.byLow;
    std::size_t kept = 0;
    std::size_t unread = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto first = pairs.begin() + static_cast<std::ptrdiff_t>(unread);
        const auto last = pairs.begin() + static_cast<std::ptrdiff_t>(created.lowStart[i + 1]);
        stableSortRow(first, last, byHigh);
        for (auto at = first; at != last;) {
            Addition pair{at->low, at->high, 0.0f};
            for (; at != last && at->high == pair.high; ++at)
                pair.amount = at->amount + pair.amount;
            pairs[kept++] = pair;
        }
        unread = created.lowStart[i + 1];
        created.lowStart[i + 1] = kept;
    }
    pairs.resize(kept);
    // Taken in order of low end, each high end's row gets its pairs by
    // ascending low end.
    groupByRow(pairs.data(), pairs.size(), rows, [](const Addition& a) { return a.high; }, created.byHigh,
               created.highStart);
    return created;
}
