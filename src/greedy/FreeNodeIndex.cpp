#include "FreeNodeIndex.h"

#include <algorithm>

FreeNodeIndex::FreeNodeIndex(const std::vector<int>& keys)
    : size(static_cast<int>(keys.size())), keyOf(keys)
{
    while (leaves < size)
        leaves *= 2;
    smallest.assign(2 * leaves, INT_MAX);
    largest.assign(2 * leaves, -1);
    for (int i = 0; i < size; ++i)
        if (keys[i] >= 0) {
            smallest[leaves + i] = keys[i];
            largest[leaves + i] = keys[i];
        } else {
            keyOf[i] = -1;
        }
    for (int t = leaves - 1; t >= 1; --t) {
        smallest[t] = std::min(smallest[2 * t], smallest[2 * t + 1]);
        largest[t] = std::max(largest[2 * t], largest[2 * t + 1]);
    }
}

void FreeNodeIndex::remove(int node)
{
    if (!contains(node))
        return;
    keyOf[node] = -1;
    int t = leaves + node;
    smallest[t] = INT_MAX;
    largest[t] = -1;
    // Above the first subtree whose bounds stay as they were, none change.
    for (t /= 2; t >= 1; t /= 2) {
        const int newSmallest = std::min(smallest[2 * t], smallest[2 * t + 1]);
        const int newLargest = std::max(largest[2 * t], largest[2 * t + 1]);
        if (newSmallest == smallest[t] && newLargest == largest[t])
            break;
        smallest[t] = newSmallest;
        largest[t] = newLargest;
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
