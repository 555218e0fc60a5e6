#include "MaxTree.h"

#include <algorithm>

MaxTree::MaxTree(int size)
{
    while (leaves < size)
        leaves *= 2;
    best.assign(2 * leaves, none);
}

void MaxTree::set(int slot, double value)
{
    int t = leaves + slot;
    best[t] = value;
    for (t /= 2; t >= 1; t /= 2)
        best[t] = std::max(best[2 * t], best[2 * t + 1]);
}
