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
    // Above the first subtree whose largest value stays as it was, none
    // changes. No value is NaN, so the comparison is exact.
    for (t /= 2; t >= 1; t /= 2) {
        const double updated = std::max(best[2 * t], best[2 * t + 1]);
        if (updated == best[t])
            break;
        best[t] = updated;
    }
}
