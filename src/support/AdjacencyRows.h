#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "HugeVector.h"
#include "RowView.h"

// Every node's adjacency row in one flat array, row i from offset start[i]
// up to start[i + 1]: 4 bytes per entry and 4 per row, no allocation per
// node, and neighbouring rows side by side in memory. Copies share the rows.
// The offsets take 4 bytes: a network's edge count is an int, so its rows
// hold fewer than 2^32 entries, and half the bytes per row keep more of
// them in cache for the walks that look a row up at random.
class AdjacencyRows {
public:
    using Row = RowView<int>;
    using Offset = std::uint32_t;

    // Takes `start` (one more than the rows, start[0] = 0) and the entries,
    // fewer than 2^32 of them.
    void assign(HugeVector<Offset> start, HugeVector<int> entries)
    {
        data = std::make_shared<const Data>(Data{std::move(start), std::move(entries)});
    }
    void assign(const std::vector<std::size_t>& start, const std::vector<int>& entries)
    {
        assign(HugeVector<Offset>(start.begin(), start.end()), HugeVector<int>(entries.begin(), entries.end()));
    }
    Row operator[](std::size_t i) const
    {
        const int* const base = data->entries.data();
        return Row(base + data->start[i], base + data->start[i + 1]);
    }
    // Starts fetching where row i lies, for a look-up soon after.
    void prefetch(std::size_t i) const { __builtin_prefetch(&data->start[i]); }
    // Starts fetching row i's first entries; its offsets should be at hand.
    void prefetchRow(std::size_t i) const { __builtin_prefetch(data->entries.data() + data->start[i]); }
    // The number of rows.
    std::size_t size() const { return data ? data->start.size() - 1 : 0; }
    // Where each row starts in the flat order, with the total last.
    const HugeVector<Offset>& starts() const { return data->start; }
    // The flat array of all rows, in which starts() places each row; null
    // before any assign.
    const int* entries() const { return data ? data->entries.data() : nullptr; }

private:
    struct Data {
        HugeVector<Offset> start;
        HugeVector<int> entries;
    };
    std::shared_ptr<const Data> data;
};
