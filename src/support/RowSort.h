#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// Sorts one short row of a sparse table stably by `less`. std::stable_sort
// takes a scratch buffer from the heap on every call, which costs more than
// the sort itself on the rows of a few entries that a large network has by
// the million. Up to `insertionLimit` elements are sorted by insertion in
// place, O(k^2) for k elements and no allocation; longer rows go to
// std::stable_sort, O(k log k).
template <typename Iterator, typename Less>
void stableSortRow(Iterator first, Iterator last, Less less)
{
    constexpr std::ptrdiff_t insertionLimit = 16;
    if (last - first > insertionLimit) {
        std::stable_sort(first, last, less);
        return;
    }
    if (first == last)
        return;
    for (Iterator next = std::next(first); next != last; ++next) {
        auto moving = std::move(*next);
        Iterator hole = next;
        // Only strictly greater elements move past it: equal ones keep their order.
        for (; hole != first && less(moving, *std::prev(hole)); --hole)
            *hole = std::move(*std::prev(hole));
        *hole = std::move(moving);
    }
}
