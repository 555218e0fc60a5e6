#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "GroupByRow.h"

namespace {

struct Item {
    int row;
    int order;
};

bool operator==(const Item& a, const Item& b) { return a.row == b.row && a.order == b.order; }

// What the grouping must give: a stable sort by row, and each row's offsets.
void expectStableByRow(const std::vector<Item>& items, std::size_t rowCount)
{
    HugeVector<Item> grouped;
    HugeVector<std::size_t> rowStart;
    groupByRow(items.data(), items.size(), rowCount, [](const Item& item) { return item.row; }, grouped,
               rowStart);
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.row < b.row; });
    ASSERT_EQ(std::vector<Item>(grouped.begin(), grouped.end()), expected);
    ASSERT_EQ(rowStart.size(), rowCount + 1);
    std::size_t at = 0;
    for (std::size_t r = 0; r < rowCount; ++r) {
        ASSERT_EQ(rowStart[r], at) << "row " << r;
        while (at < expected.size() && expected[at].row == static_cast<int>(r))
            ++at;
    }
    EXPECT_EQ(rowStart[rowCount], items.size());
}

// Row counts on both sides of the switch from one bucket per row to buckets
// of several rows, and of the row count that is not a whole number of
// buckets; items spread evenly, crowded into one row, or only in the last
// rows, with their order within a row to keep.
TEST(GroupByRowTest, GroupsLikeAStableSortByRow)
{
    std::mt19937 rng(23);
    const std::size_t rowCounts[] = {1, 2, 2047, 2048, 2049, 5000, 70001};
    for (const std::size_t rows : rowCounts)
        for (int spread = 0; spread < 3; ++spread) {
            SCOPED_TRACE(testing::Message() << rows << " rows, spread " << spread);
            std::uniform_int_distribution<int> anyRow(0, static_cast<int>(rows) - 1);
            std::uniform_int_distribution<int> lastRows(std::max(0, static_cast<int>(rows) - 3),
                                                        static_cast<int>(rows) - 1);
            std::vector<Item> items;
            for (int k = 0; k < 30000; ++k) {
                const int row = spread == 0   ? anyRow(rng)
                                : spread == 1 ? (k % 4 == 0 ? anyRow(rng) : static_cast<int>(rows / 2))
                                              : lastRows(rng);
                items.push_back({row, k});
            }
            expectStableByRow(items, rows);
        }
}

TEST(GroupByRowTest, NoItemsOrNoRows)
{
    expectStableByRow({}, 0);
    expectStableByRow({}, 5000);
    expectStableByRow({{0, 0}}, 1);
}

}  // namespace
