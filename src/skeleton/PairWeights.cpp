#include "PairWeights.h"

#include <algorithm>

std::uint64_t PairWeights::keyOf(int i, int j)
{
    if (i > j)
        std::swap(i, j);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
}

void PairWeights::allocate(std::size_t expectedPairs)
{
    table = std::make_shared<OpenHashMap<std::uint64_t, float>>();
    table->reserve(expectedPairs);
}

void PairWeights::clear()
{
    const std::size_t entries = table->size();
    table->release();
    table->reserve(entries);
}

float PairWeights::at(int i, int j) const
{
    const float* weight = table ? table->find(keyOf(i, j)) : nullptr;
    return weight ? *weight : 0.0f;
}

float& PairWeights::ref(int i, int j)
{
    return *table->insert(keyOf(i, j), 0.0f).first;
}

std::vector<std::vector<PairWeights::Entry>> PairWeights::rowsByColumn(int nodeCount) const
{
    std::vector<std::vector<Entry>> rows(nodeCount);
    if (!table)
        return rows;
    table->forEach([&rows](std::uint64_t key, float weight) {
        const int i = static_cast<int>(key >> 32);
        const int j = static_cast<int>(key & 0xFFFFFFFFu);
        rows[i].push_back({j, weight});
        if (i != j)
            rows[j].push_back({i, weight});
    });
    for (auto& row : rows)
        std::sort(row.begin(), row.end(), [](const Entry& a, const Entry& b) { return a.column < b.column; });
    return rows;
}
