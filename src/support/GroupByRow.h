#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "HugeVector.h"

// Groups `count` items by their row, rowOf(item) in [0, rowCount), keeping
// the items of a row in their given order (a stable counting sort), into
// `grouped`, with row r from rowStart[r] up to rowStart[r + 1].
//
// One counting sort straight into the rows writes every item to a random
// place of a large array: a cache miss and, beyond the huge pages, a TLB
// miss each. Here a first pass deals the items to at most 2048 buckets of
// consecutive rows, a write stream each, which the cache holds; a second
// pass sorts each bucket, copied to a buffer that is small for all but a
// crowded bucket, into its rows. Cost: O(count + rowCount) time, two
// sequential passes over the items; memory, `grouped`, the offsets and the
// largest bucket.
template <typename Item, typename RowOf>
void groupByRow(const Item* items, std::size_t count, std::size_t rowCount, RowOf rowOf,
                HugeVector<Item>& grouped, HugeVector<std::size_t>& rowStart)
{
    constexpr std::size_t bucketLimit = 2048;
    unsigned shift = 0;
    while ((rowCount >> shift) >= bucketLimit)
        ++shift;
    const std::size_t buckets = (rowCount >> shift) + 1;
    std::vector<std::size_t> bucketStart(buckets + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        ++bucketStart[(static_cast<std::size_t>(rowOf(items[k])) >> shift) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        bucketStart[b + 1] += bucketStart[b];
    grouped.resize(count);
    {
        std::vector<std::size_t> cursor(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t k = 0; k < count; ++k)
            grouped[cursor[static_cast<std::size_t>(rowOf(items[k])) >> shift]++] = items[k];
    }
    rowStart.assign(rowCount + 1, 0);
    std::vector<Item> bucket;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t firstRow = b << shift;
        if (firstRow >= rowCount)
            break;
        const std::size_t lastRow = std::min(rowCount, (b + 1) << shift);
        const std::size_t from = bucketStart[b], to = bucketStart[b + 1];
        bucket.assign(grouped.begin() + static_cast<std::ptrdiff_t>(from),
                      grouped.begin() + static_cast<std::ptrdiff_t>(to));
        // rowStart[r + 1] counts row r, then becomes its end; rowStart[r]
        // serves as row r's cursor and ends at its start.
        for (const Item& item : bucket)
            ++rowStart[static_cast<std::size_t>(rowOf(item)) + 1];
        rowStart[firstRow] = from;
        for (std::size_t r = firstRow; r < lastRow; ++r)
            rowStart[r + 1] += rowStart[r];
        std::size_t* const cursor = rowStart.data();
        for (const Item& item : bucket)
            grouped[cursor[static_cast<std::size_t>(rowOf(item))]++] = item;
        // The cursors now hold each row's end, one row early: shift them back.
        for (std::size_t r = lastRow; r > firstRow; --r)
            rowStart[r] = rowStart[r - 1];
        rowStart[firstRow] = from;
    }
}
