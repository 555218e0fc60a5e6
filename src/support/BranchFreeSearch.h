#pragma once

#include <cstddef>

// The last of `length` (at least 1) items from `first`, ascending by
// keyOf, whose key is at most `key`, or `first` when none is. Each step
// halves the span without a branch on the keys met: in rows read at random
// which half holds the key is as good as random, and a wrong guess per step
// cost more than the step. O(log length), no extra memory.
template <typename Item, typename KeyOf>
const Item* lastAtMost(const Item* first, std::size_t length, int key, KeyOf keyOf)
{
    const Item* base = first;
    for (std::size_t span = length; span > 1;) {
        const std::size_t half = span / 2;
        base = keyOf(base[half]) <= key ? base + half : base;
        span -= half;
    }
    return base;
}
