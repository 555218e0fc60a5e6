#include "NetworkBuilder.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "GroupByRow.h"
#include "Network.h"
#include "RowSort.h"

void NetworkBuilder::startChunk(std::size_t bucket)
{
    if (bucket >= buckets.size()) {
        buckets.resize(bucket + 1);
        cursors.resize(bucket + 1);
    }
    Bucket& b = buckets[bucket];
    Cursor& cursor = cursors[bucket];
    if (cursor.at)
        b.count += chunkSize;
    b.chunks.push_back(takeChunk());
    cursor.at = b.chunks.back();
    cursor.limit = cursor.at + chunkSize;
}

NetworkBuilder::End* NetworkBuilder::takeChunk()
{
    if (chunkBlocks.empty() || chunksCut * chunkSize == chunkBlocks.back().size()) {
        const std::size_t chunks = std::min(largestChunkBlock, std::size_t(16) << chunkBlocks.size());
        chunkBlocks.emplace_back(chunks * chunkSize);
        chunksCut = 0;
    }
    return chunkBlocks.back().data() + chunkSize * chunksCut++;
}

// Each bucket's ends, copied chunk by chunk to a buffer the cache holds,
// are sorted by node into the bucket's rows, which get exactly
// their room.
HugeVector<int> NetworkBuilder::takeEndsByNode(int nodeCount, HugeVector<AdjacencyRows::Offset>& start)
{
    const std::size_t rows = static_cast<std::size_t>(nodeCount);
    std::size_t total = 0;
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        if (!buckets[b].chunks.empty())
            buckets[b].count += static_cast<std::size_t>(cursors[b].at - buckets[b].chunks.back());
        total += buckets[b].count;
    }
    // The row offsets take 4 bytes; so many ends would not fit in memory
    // as read either.
    if (total > std::numeric_limits<AdjacencyRows::Offset>::max())
        throw std::length_error("more edge ends than row offsets can place");
    std::vector<Cursor>().swap(cursors);
    start.assign(rows + 1, 0);
    HugeVector<int> ends(total);
    std::vector<End> bucketEnds;
    std::size_t from = 0;
    for (std::size_t b = 0; (b << bucketShift) < rows; ++b) {
        const std::size_t first = b << bucketShift;
        const std::size_t end = std::min(rows, (b + 1) << bucketShift);
        bucketEnds.clear();
        if (b < buckets.size()) {
            std::size_t left = buckets[b].count;
            for (const End* chunk : buckets[b].chunks) {
                const std::size_t taken = std::min(left, chunkSize);
                bucketEnds.insert(bucketEnds.end(), chunk, chunk + taken);
                left -= taken;
            }
        }
        sortBucketIntoRows(
            bucketEnds.data(), bucketEnds.data() + bucketEnds.size(), first, end, from,
            [](const End& e) { return e.node; }, start, [&](std::size_t at, const End& e) { ends[at] = e.other; });
        from += bucketEnds.size();
    }
    std::vector<Bucket>().swap(buckets);
    std::vector<HugeVector<End>>().swap(chunkBlocks);
    return ends;
}

namespace {

// Most rows of a large sparse network hold a few entries, for which
// std::sort's set-up costs more than the sort: those are sorted by
// insertion, as stableSortRow does for short rows.
template <typename Iterator>
void sortRow(Iterator first, Iterator last)
{
    if (last - first <= 16)
        stableSortRow(first, last, std::less<int>());
    else
        std::sort(first, last);
}

}  // namespace

void NetworkBuilder::build(Network& network)
{
    const int nodeCount = names.size();
    HugeVector<AdjacencyRows::Offset> start;
    HugeVector<int> ends = takeEndsByNode(nodeCount, start);

    names.shrinkToFit();
    network.names = std::move(names);
    names = NodeNames();
    network.nodeCount = nodeCount;
    network.degree.allocate(nodeCount);
    // Each group sorted and its repeats dropped, moved down in place so the
    // groups become the rows of one flat array.
    std::size_t kept = 0;
    for (int i = 0; i < nodeCount; ++i) {
        const auto first = ends.begin() + static_cast<std::ptrdiff_t>(start[i]);
        const auto last = ends.begin() + static_cast<std::ptrdiff_t>(start[i + 1]);
        sortRow(first, last);
        const auto rowEnd = std::unique(first, last);
        const auto rowStart = ends.begin() + static_cast<std::ptrdiff_t>(kept);
        std::move(first, rowEnd, rowStart);
        start[i] = kept;
        kept += static_cast<std::size_t>(rowEnd - first);
        network.degree[i] = static_cast<int>(kept - start[i]);
    }
    start[nodeCount] = kept;
    ends.resize(kept);
    ends.shrink_to_fit();
    network.edgeCount = static_cast<int>(kept / 2);
    network.neighbors.assign(std::move(start), std::move(ends));
}
