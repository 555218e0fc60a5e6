#include "FreeNodeIndex.h"

#include <algorithm>

FreeNodeIndex::FreeNodeIndex(const std::vector<int>& keys)
    : size(static_cast<int>(keys.size())), keyOf(keys)
{
    while (leaves < size)
        leaves *= 2;
    bounds.assign(2 * leaves, Bounds{INT_MAX, -1});
    for (int i = 0; i < size; ++i)
        if (keys[i] >= 0)
            bounds[leaves + i] = Bounds{keys[i], keys[i]};
        else
            keyOf[i] = -1;
    for (int t = leaves - 1; t >= 1; --t)
        bounds[t] = Bounds{std::min(bounds[2 * t].smallest, bounds[2 * t + 1].smallest),
                           std::max(bounds[2 * t].largest, bounds[2 * t + 1].largest)};
}

void FreeNodeIndex::remove(int node)
{
    if (!contains(node))
        return;
    keyOf[node] = -1;
    int t = leaves + node;
    bounds[t] = Bounds{INT_MAX, -1};
    // Above the first subtree whose bounds stay as they were, none change.
    for (t /= 2; t >= 1; t /= 2) {
        const Bounds updated{std::min(bounds[2 * t].smallest, bounds[2 * t + 1].smallest),
                             std::max(bounds[2 * t].largest, bounds[2 * t + 1].largest)};
        if (updated.smallest == bounds[t].smallest && updated.largest == bounds[t].largest)
            break;
        bounds[t] = updated;
    }
}

int FreeNodeIndex::lastBefore(int end, Cut cut) const
{
    return end <= 0 ? -1 : lastBefore(1, 0, leaves, end, cut);
}

int FreeNodeIndex::firstFrom(int begin, Cut cut) const
{
    return begin >= size ? -1 : firstFrom(1, 0, leaves, std::max(begin, 0), cut);
}

int FreeNodeIndex::lastBefore(int tree, int low, int high, int end, Cut cut) const
{
    if (low >= end || !mayHold(tree, cut))
        return -1;
    if (high - low == 1)
        return low;
    const int middle = (low + high) / 2;
    const int right = lastBefore(2 * tree + 1, middle, high, end, cut);
    return right >= 0 ? right : lastBefore(2 * tree, low, middle, end, cut);
}

int FreeNodeIndex::firstFrom(int tree, int low, int high, int begin, Cut cut) const
{
    if (high <= begin || !mayHold(tree, cut))
        return -1;
    if (high - low == 1)
        return low;
    const int middle = (low + high) / 2;
    const int left = firstFrom(2 * tree, low, middle, begin, cut);
    return left >= 0 ? left : firstFrom(2 * tree + 1, middle, high, begin, cut);
}
