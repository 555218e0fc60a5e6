#include "FixedSimilarity.h"

#include <cmath>

#include "RefinementObjective.h"

FixedSimilarity::FixedSimilarity(const SparseSimilarity& similarity)
{
    const int rows = similarity.rowCount();
    rowStart.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (int r = 0; r < rows; ++r) {
        for (const SparseSimilarity::Entry& entry : similarity.row(r)) {
            column.push_back(entry.column);
            // Normalised scores lie in [0, 1]; negative ones are kept as they are read.
            value.push_back(static_cast<std::int64_t>(
                std::nearbyint(static_cast<double>(entry.value) * RefinementObjective::similarityScale)));
        }
        rowStart[r + 1] = static_cast<std::uint32_t>(column.size());
    }
    // A padding entry past the last row, so that a look-up may read the
    // entry where its search ended even when that is the end of the rows.
    if (!column.empty()) {
        column.push_back(0);
        value.push_back(0);
    }
}

std::int64_t FixedSimilarity::at(int row, int g2Node) const
{
    if (column.empty())
        return 0;
    const int* first = column.data() + rowStart[row];
    const int* last = column.data() + rowStart[row + 1];
    const int* found = lowerBound(first, static_cast<std::size_t>(last - first), g2Node);
    // Both tests and the read done at once: whether the column is listed is
    // as hard to guess as each step of the search.
    const std::int64_t listed = value[found - column.data()];
    const std::int64_t hit = (found != last) & (*found == g2Node);
    return listed & -hit;
}

// The first place not below `key`, as std::lower_bound finds it, but with a
// conditional move in place of each step's branch: a proposal's look-ups hit
// random columns, whose branches no predictor could guess. The answer stays
// within [base, base + count] throughout.
const int* FixedSimilarity::lowerBound(const int* base, std::size_t count, int key)
{
    if (count == 0)
        return base;
    while (count > 1) {
        const std::size_t half = count / 2;
        base = base[half] < key ? base + half : base;
        count -= half;
    }
    return base + (*base < key);
}
