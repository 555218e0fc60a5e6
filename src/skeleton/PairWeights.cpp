#include "PairWeights.h"

#include <algorithm>

std::uint64_t PairWeights::keyOf(int i, int j)
{
    if (i > j)
        std::swap(i, j);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
}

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
    const float* weight = state->offEdges.find(keyOf(i, j));
    return weight ? *weight : 0.0f;
}

void PairWeights::add(int i, int j, float amount)
{
    const std::ptrdiff_t place = placeOf(i, j);
    if (place < 0) {
        float& weight = *state->offEdges.insert(keyOf(i, j), 0.0f).first;
        weight = amount + weight;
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
    // The created pairs first, grouped by row and sorted within each.
    std::vector<std::size_t> offStart(static_cast<std::size_t>(nodeCount) + 1, 0);
    state->offEdges.forEach([&offStart](std::uint64_t key, float) {
        const std::size_t i = key >> 32, j = key & 0xFFFFFFFFu;
        ++offStart[i + 1];
        if (i != j)
            ++offStart[j + 1];
    });
    for (int i = 0; i < nodeCount; ++i)
        offStart[i + 1] += offStart[i];
    std::vector<Entry> off(offStart[nodeCount]);
    {
        std::vector<std::size_t> next(offStart.begin(), offStart.end() - 1);
        state->offEdges.forEach([&off, &next](std::uint64_t key, float weight) {
            const int i = static_cast<int>(key >> 32);
            const int j = static_cast<int>(key & 0xFFFFFFFFu);
            off[next[i]++] = {j, weight};
            if (i != j)
                off[next[j]++] = {i, weight};
        });
    }
    const auto byColumn = [](const Entry& a, const Entry& b) { return a.column < b.column; };
    for (int i = 0; i < nodeCount; ++i)
        std::sort(off.begin() + static_cast<std::ptrdiff_t>(offStart[i]),
                  off.begin() + static_cast<std::ptrdiff_t>(offStart[i + 1]), byColumn);

    // Then each row merged with its edges, which are in column order already.
    rows.entries.reserve(state->onEdges.size() + off.size());
    for (int i = 0; i < nodeCount; ++i) {
        const AdjacencyRows::Row row = state->neighbors[i];
        std::size_t a = 0, b = offStart[i];
        while (a < row.size() || b < offStart[i + 1]) {
            if (b == offStart[i + 1] || (a < row.size() && row[a] < off[b].column)) {
                rows.entries.push_back({row[a], state->onEdges[startOf(i) + a]});
                ++a;
            } else {
                rows.entries.push_back(off[b++]);
            }
        }
        rows.start[i + 1] = rows.entries.size();
    }
    return rows;
}
