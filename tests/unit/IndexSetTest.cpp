#include <gtest/gtest.h>

#include <random>
#include <set>

#include "IndexSet.h"

namespace {

TEST(IndexSetTest, EmptyAndOneElementSets)
{
    IndexSet none(0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.nextFrom(0), -1);
    IndexSet one(1);
    EXPECT_EQ(one.nextFrom(0), -1);
    one.insert(0);
    EXPECT_TRUE(one.contains(0));
    EXPECT_EQ(one.nextFrom(0), 0);
    EXPECT_EQ(one.nextFrom(1), -1);
    one.erase(0);
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(one.nextFrom(0), -1);
}

// Random insertions and removals on sizes around the word and layer
// boundaries, each answer checked against an ordered set.
TEST(IndexSetTest, MatchesOrderedSet)
{
    std::mt19937 rng(5);
    for (int size : {2, 63, 64, 65, 4095, 4096, 4097, 300000}) {
        SCOPED_TRACE(size);
        IndexSet set(size);
        std::set<int> model;
        std::uniform_int_distribution<int> index(0, size - 1);
        std::uniform_int_distribution<int> action(0, 2);
        for (int step = 0; step < 20000; ++step) {
            const int i = index(rng);
            switch (action(rng)) {
            case 0:
                set.insert(i);
                model.insert(i);
                break;
            case 1:
                set.erase(i);
                model.erase(i);
                break;
            default: {
                const auto next = model.lower_bound(i);
                ASSERT_EQ(set.nextFrom(i), next == model.end() ? -1 : *next) << "from " << i;
            }
            }
            ASSERT_EQ(set.empty(), model.empty());
            ASSERT_EQ(set.contains(i), model.count(i) == 1);
        }
        const int first = model.empty() ? -1 : *model.begin();
        EXPECT_EQ(set.nextFrom(-5), first);
        EXPECT_EQ(set.nextFrom(size), -1);
    }
}

}  // namespace
