#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "RowSort.h"

namespace {

// Rows of every length around the switch to std::stable_sort, with few
// distinct keys so that ties are everywhere: the order must be exactly that
// of std::stable_sort, equal keys in their first order.
TEST(RowSortTest, OrdersLikeStableSortAcrossLengthsAndTies)
{
    std::mt19937 rng(5);
    const int lengths[] = {0, 1, 2, 3, 15, 16, 17, 40};
    const int keyRanges[] = {1, 2, 5, 1000};
    const auto byKey = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
    for (const int length : lengths)
        for (const int keys : keyRanges)
            for (int round = 0; round < 20; ++round) {
                std::uniform_int_distribution<int> key(0, keys - 1);
                std::vector<std::pair<int, int>> row;
                for (int k = 0; k < length; ++k)
                    row.push_back({key(rng), k});
                std::vector<std::pair<int, int>> expected = row;
                std::stable_sort(expected.begin(), expected.end(), byKey);
                stableSortRow(row.begin(), row.end(), byKey);
                ASSERT_EQ(row, expected) << "length " << length << ", keys " << keys;
            }
}

}  // namespace
