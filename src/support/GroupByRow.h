#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "HugeVector.h"

// Buckets of 2^shift consecutive rows, at most `limit` of them, for
// the two-pass groupings below: with a few thousand buckets, a pass that
// deals items to their buckets keeps one write stream per bucket, which the
// cache holds, where a counting sort straight into the rows writes every
// item to a random place of a large array (a cache miss and, beyond the
// huge pages, a TLB miss each).
struct RowBuckets {
    static constexpr std::size_t limit = 2048;

    explicit RowBuckets(std::size_t rowCount) : rowCount(rowCount)
    {
        while ((rowCount >> shift) >= limit)
            ++shift;
        count = (rowCount >> shift) + 1;
    }
    std::size_t of(std::size_t row) const { return row >> shift; }
    std::size_t firstRow(std::size_t bucket) const { return std::min(rowCount, bucket << shift); }
    std::size_t endRow(std::size_t bucket) const { return std::min(rowCount, (bucket + 1) << shift); }

    std::size_t rowCount;
    unsigned shift = 0;
    std::size_t count;
};

// Sorts one bucket's items, first to last, into its rows firstRow to
// endRow - 1, which start at position `from`, keeping the items of a row
// in their order: place(position, item) writes each, and rowStart (zero
// for these rows on entry) gets their starts. Two passes over the bucket.
template <typename Item, typename RowOf, typename Offsets, typename Place>
void sortBucketIntoRows(const Item* first, const Item* last, std::size_t firstRow, std::size_t endRow,
                        std::size_t from, RowOf rowOf, Offsets& rowStart, Place place)
{
    for (const Item* item = first; item != last; ++item)
        ++rowStart[static_cast<std::size_t>(rowOf(*item)) + 1];
    rowStart[firstRow] = from;
    for (std::size_t r = firstRow; r < endRow; ++r)
        rowStart[r + 1] += rowStart[r];
    // Each row's start serves as its cursor, which leaves it at the row's
    // end; the starts are shifted back afterwards.
    for (const Item* item = first; item != last; ++item)
        place(rowStart[static_cast<std::size_t>(rowOf(*item))]++, *item);
    for (std::size_t r = endRow; r > firstRow; --r)
        rowStart[r] = rowStart[r - 1];
    rowStart[firstRow] = from;
}

// Groups `count` items by their row, rowOf(item) in [0, rowCount), keeping
// the items of a row in their given order (a stable counting sort), into
// `grouped` (a vector of items), with row r from rowStart[r] up to
// rowStart[r + 1] (a vector of std::size_t). The items are those that
// forEachItem(visit) hands to visit in turn, twice. A first pass deals the
// items to their RowBuckets; a second sorts each bucket, copied to a buffer
// that is small for all but a crowded bucket, into its rows. Cost: O(count
// + rowCount) time, two sequential passes over the items; memory,
// `grouped`, the offsets and the largest bucket.
template <typename ForEachItem, typename RowOf, typename Items, typename Offsets>
void groupVisitedByRow(ForEachItem forEachItem, std::size_t count, std::size_t rowCount, RowOf rowOf,
                       Items& grouped, Offsets& rowStart)
{
    using Item = typename Items::value_type;
    const RowBuckets buckets(rowCount);
    std::vector<std::size_t> bucketStart(buckets.count + 1, 0);
    forEachItem([&](const Item& item) { ++bucketStart[buckets.of(static_cast<std::size_t>(rowOf(item))) + 1]; });
    for (std::size_t b = 0; b < buckets.count; ++b)
        bucketStart[b + 1] += bucketStart[b];
    grouped.resize(count);
    {
        std::vector<std::size_t> cursor(bucketStart.begin(), bucketStart.end() - 1);
        forEachItem(
            [&](const Item& item) { grouped[cursor[buckets.of(static_cast<std::size_t>(rowOf(item)))]++] = item; });
    }
    rowStart.assign(rowCount + 1, 0);
    std::vector<Item> bucket;
    for (std::size_t b = 0; b < buckets.count; ++b) {
        const std::size_t first = buckets.firstRow(b), end = buckets.endRow(b);
        if (first == end)
            continue;
        const std::size_t from = bucketStart[b], to = bucketStart[b + 1];
        bucket.assign(grouped.begin() + static_cast<std::ptrdiff_t>(from),
                      grouped.begin() + static_cast<std::ptrdiff_t>(to));
        sortBucketIntoRows(bucket.data(), bucket.data() + bucket.size(), first, end, from, rowOf, rowStart,
                           [&](std::size_t at, const Item& item) { grouped[at] = item; });
    }
}

// groupVisitedByRow for the `count` items of an array.
template <typename Item, typename RowOf, typename Items, typename Offsets>
void groupByRow(const Item* items, std::size_t count, std::size_t rowCount, RowOf rowOf, Items& grouped,
                Offsets& rowStart)
{
    const auto forEachItem = [items, count](auto visit) {
        for (std::size_t k = 0; k < count; ++k)
            visit(items[k]);
    };
    groupVisitedByRow(forEachItem, count, rowCount, rowOf, grouped, rowStart);
}
