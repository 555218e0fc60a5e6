#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "HugeVector.h"
#include "IndexSet.h"
#include "RowView.h"

// The free neighbours of the g2 nodes that seeded a boost, each beside its
// importance, taken when the node seeded (it does so once) and shedding the
// aligned neighbours a walk meets. A walk thus reads one row front to back
// and nothing at random but the aligned set. A node once aligned stays
// aligned, so a row always holds every free neighbour, still in ascending
// order; the aligned ones it still holds are those aligned since a walk
// last passed their place, so each is stepped over at most once however
// many raised rows walk that row later.
// Memory: 8 bytes per node, and 8 per neighbour free when its node seeded,
// in one block reserved for all of them but touched only as rows are added.
// A walk costs the row's current length; one ended early, the part walked,
// plus a move of the rest when it stepped over aligned entries.
class FreeNeighbourRows {
public:
    struct Entry {
        int column;
        float importance;
    };

    FreeNeighbourRows() = default;
    // Rows for `nodes` nodes, with room for `capacity` entries in all: the
    // network's adjacency entries, fewer than 2^32 as its edges are counted
    // in an int.
    FreeNeighbourRows(std::size_t nodes, std::size_t capacity) : spans(nodes) { entries.reserve(capacity); }

    // Makes node i's row its free neighbours, ascending, with their
    // importances; a row is added once, before any walk of it.
    template <typename Importances>
    void add(std::size_t i, const std::vector<int>& freeNeighbours, const Importances& importance)
    {
        spans[i] = Span{static_cast<std::uint32_t>(entries.size()), static_cast<std::uint32_t>(freeNeighbours.size())};
        for (int column : freeNeighbours)
            entries.push_back(Entry{column, importance[static_cast<std::size_t>(column)]});
    }

    // The row as its last walk left it.
    RowView<Entry> operator[](std::size_t i) const
    {
        const Entry* const first = entries.data() + spans[i].start;
        return RowView<Entry>(first, first + spans[i].length);
    }

    // Calls `visit(entry)` for each free neighbour of node i, ascending, and
    // drops the aligned ones on the way, until a visit returns false. A walk
    // ended early moves the row's rest down whole, so its length still
    // bounds the next walk; returns whether the walk went to the end.
    template <typename Visit>
    bool walkFree(std::size_t i, const IndexSet& aligned, Visit visit)
    {
        Entry* const row = entries.data() + spans[i].start;
        const std::uint32_t length = spans[i].length;
        std::uint32_t kept = 0;
        for (std::uint32_t k = 0; k < length; ++k) {
            const Entry entry = row[k];
            const bool isFree = !aligned.contains(entry.column);
            // Written whether kept or not, so the copy has no branch on it.
            row[kept] = entry;
            kept += isFree;
            if (isFree && !visit(entry)) {
                if (kept != k + 1)
                    std::copy(row + k + 1, row + length, row + kept);
                spans[i].length = kept + (length - k - 1);
                return false;
            }
        }
        spans[i].length = kept;
        return true;
    }

    // Starts fetching where row i lies and how long it is now.
    void prefetch(std::size_t i) const { __builtin_prefetch(&spans[i]); }
    // Starts fetching row i's first entries; where it lies should be at hand.
    void prefetchRow(std::size_t i) const { __builtin_prefetch(entries.data() + spans[i].start); }

private:
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    HugeVector<Span> spans;
    HugeVector<Entry> entries;
};
