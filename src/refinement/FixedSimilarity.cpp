#include "FixedSimilarity.h"

#include <algorithm>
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
}

std::int64_t FixedSimilarity::at(int row, int g2Node) const
{
    if (column.empty())
        return 0;
    const int* first = column.data() + rowStart[row];
    const int* last = column.data() + rowStart[row + 1];
    const int* found = std::lower_bound(first, last, g2Node);
    return found != last && *found == g2Node ? value[found - column.data()] : 0;
}
