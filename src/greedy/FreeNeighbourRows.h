#pragma once

#include <cstddef>
#include <cstdint>

#include "AdjacencyRows.h"
#include "HugeVector.h"
#include "IndexSet.h"
#include "RowView.h"

// A private copy of every g2 node's neighbour row, each neighbour beside its
// importance, that sheds the aligned neighbours a walk meets. A walk thus
// reads one row front to back and nothing at random but the aligned set,
// and a node once aligned stays aligned, so a row always holds every free
// neighbour, still in ascending order; the aligned ones it still holds are
// those aligned since its last walk, so each is stepped over at most once
// however many raised rows walk that row later.
// Memory: 8 bytes per entry and 4 per row beside the shared row offsets.
// A walk costs the row's current length.
class FreeNeighbourRows {
public:
    struct Entry {
        int column;
        float importance;
    };

    FreeNeighbourRows() = default;
    template <typename Importances>
    FreeNeighbourRows(const AdjacencyRows& rows, const Importances& importance)
        : offsets(rows), entries(rows.size() == 0 ? 0 : rows.starts().back()), lengths(rows.size())
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Entry* out = entries.data() + start(i);
            for (int column : rows[i])
                *out++ = Entry{column, importance[static_cast<std::size_t>(column)]};
            lengths[i] = static_cast<std::uint32_t>(rows[i].size());
        }
    }

    // The row as its last walk left it.
    RowView<Entry> operator[](std::size_t i) const
    {
        const Entry* const first = entries.data() + start(i);
        return RowView<Entry>(first, first + lengths[i]);
    }

    // Calls `visit(entry)` for each free neighbour of node i, ascending, and
    // drops the aligned ones on the way.
    template <typename Visit>
    void walkFree(std::size_t i, const IndexSet& aligned, Visit visit)
    {
        Entry* const row = entries.data() + start(i);
        const std::uint32_t length = lengths[i];
        std::uint32_t kept = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
            const Entry entry = row[k];
            const bool isFree = !aligned.contains(entry.column);
            // Written whether kept or not, so the copy has no branch on it.
            row[kept] = entry;
            kept += isFree;
            if (isFree)
                visit(entry);
        }
        lengths[i] = kept;
    }

    // Starts fetching where row i lies and how long it is now.
    void prefetch(std::size_t i) const
    {
        offsets.prefetch(i);
        __builtin_prefetch(&lengths[i]);
    }

private:
    std::size_t start(std::size_t i) const { return offsets.starts()[i]; }

    AdjacencyRows offsets;  // shared with the network, only its offsets read
    HugeVector<Entry> entries;
    HugeVector<std::uint32_t> lengths;
};
