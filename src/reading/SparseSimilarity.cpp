#include "SparseSimilarity.h"

#include <algorithm>

const SparseSimilarity::Entry* SparseSimilarity::findEntry(int row, int column) const
{
    const std::vector<Entry>& entries = rows[row];
    const auto found = std::lower_bound(entries.begin(), entries.end(), column,
                                        [](const Entry& e, int c) { return e.column < c; });
    return found != entries.end() && found->column == column ? &*found : nullptr;
}

float SparseSimilarity::at(int row, int column) const
{
    const Entry* entry = findEntry(row, column);
    return entry ? entry->value : 0.0f;
}

bool SparseSimilarity::isListed(int row, int column) const
{
    return findEntry(row, column) != nullptr;
}
