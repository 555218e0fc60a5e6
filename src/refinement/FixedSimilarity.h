#pragma once

#include <cstdint>
#include <vector>

#include "SparseSimilarity.h"

// The listed similarities of each g1 node in fixed point (multiples of
// 2^-32, rounded to nearest), flat and sorted by column. Look-ups cost
// O(log row length), without a branch on the data; memory is proportional
// to the listed pairs.
class FixedSimilarity {
public:
    FixedSimilarity() = default;
    explicit FixedSimilarity(const SparseSimilarity& similarity);

    bool empty() const { return column.empty(); }
    std::int64_t at(int row, int g2Node) const;
    int rowLength(int row) const { return static_cast<int>(rowStart[row + 1] - rowStart[row]); }
    int columnAt(int row, int index) const { return column[rowStart[row] + index]; }

private:
    static const int* lowerBound(const int* base, std::size_t count, int key);

    std::vector<std::uint32_t> rowStart;
    std::vector<int> column;
    std::vector<std::int64_t> value;
};
