/*
 * Finds a pair by binary search within its row and replaces rows in the flat array, shifting the
 * offsets to match; lookups rely on each row ascending by column.
 */
#include "SparseSimilarity.h"

#include <algorithm>
#include <iterator>
#include <utility>

const SparseSimilarity::Entry* SparseSimilarity::findEntry(int row, int column) const
{
    const Row entries = this->row(row);
    const Entry* found = std::lower_bound(entries.begin(), entries.end(), column,
                                          [](const Entry& e, int c) { return e.column < c; });
    return found != entries.end() && found->column == column ? found : nullptr;
}

float SparseSimilarity::at(int row, int column) const
{
    const Entry* entry = findEntry(row, column);
    return entry ? entry->value : 0.0f;
}

// Tells a listed score of 0 from an unlisted pair, for both of which `at` returns 0.
bool SparseSimilarity::isListed(int row, int column) const
{
    return findEntry(row, column) != nullptr;
}

void SparseSimilarity::setRow(int r, std::vector<Entry> row)
{
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(start[r]);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(start[r + 1]);
    // Taken before the erase, which invalidates `first` and `last`; signed because a shorter row
    // pulls later ones down: 2 entries replacing 5 give -3.
    const std::ptrdiff_t growth = static_cast<std::ptrdiff_t>(row.size()) - (last - first);
    const auto at = entries.erase(first, last);
    entries.insert(at, row.begin(), row.end());
    // start[r] itself stays; the closing offset moves too.
    for (std::size_t k = static_cast<std::size_t>(r) + 1; k < start.size(); ++k)
        start[k] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start[k]) + growth);
}

void SparseSimilarity::assign(std::vector<std::size_t> rowStart, std::vector<Entry> allEntries)
{
    start = std::move(rowStart);
    entries.assign(allEntries.begin(), allEntries.end());
}
