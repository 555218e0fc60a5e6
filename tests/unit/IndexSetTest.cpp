#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>

#include "IndexSet.h"

namespace {

// The members an ordered set gives, as a plain recount.
int firstFromOf(const std::set<int>& members, int begin)
{
    const auto it = members.lower_bound(begin);
    return it == members.end() ? -1 : *it;
}

int lastBeforeOf(const std::set<int>& members, int end)
{
    const auto it = members.lower_bound(end);
    return it == members.begin() ? -1 : *std::prev(it);
}

// Removes the members of a filled set in random order and, after each
// removal, checks both searches from every start (or from random ones on
// large sets) against the recount, the starts before 0 and past the end
// included.
void checkAgainstOrderedSet(int size, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    IndexSet set = IndexSet::filled(size);
    std::set<int> members;
    for (int r = 0; r < size; ++r)
        members.insert(r);
    std::vector<int> order(members.begin(), members.end());
    std::shuffle(order.begin(), order.end(), random);
    const auto checkStarts = [&]() {
        const int probes = size <= 300 ? size + 4 : 300;
        for (int p = 0; p < probes; ++p) {
            const int start = size <= 300 ? p - 2 : static_cast<int>(random() % (size + 4)) - 2;
            ASSERT_EQ(set.nextFrom(start), firstFromOf(members, start)) << "size " << size << " from " << start;
            ASSERT_EQ(set.lastBefore(start), lastBeforeOf(members, start)) << "size " << size << " before " << start;
        }
    };
    checkStarts();
    for (std::size_t k = 0; k < order.size(); ++k) {
        set.erase(order[k]);
        members.erase(order[k]);
        // Every removal on small sets; on large ones a sample, the last
        // removals (an almost empty set) always.
        if (size <= 300 || k % 997 == 0 || order.size() - k < 70)
            checkStarts();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(IndexSetTest, FilledSetSearchesMatchAnOrderedSetUnderRemovals)
{
    // Empty, one member, around the word and layer boundaries, and a set of
    // three layers.
    const int sizes[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 4095, 4096, 4097, 300000};
    for (int size : sizes) {
        checkAgainstOrderedSet(size, 1000 + static_cast<std::uint64_t>(size));
        if (HasFatalFailure())
            return;
    }
}

TEST(IndexSetTest, FilledSetAnswersAtItsEnds)
{
    const IndexSet set = IndexSet::filled(70);
    EXPECT_FALSE(set.empty());
    EXPECT_TRUE(set.contains(0));
    EXPECT_TRUE(set.contains(69));
    EXPECT_EQ(set.nextFrom(-5), 0);
    EXPECT_EQ(set.nextFrom(69), 69);
    EXPECT_EQ(set.nextFrom(70), -1);
    EXPECT_EQ(set.lastBefore(1000), 69);
    EXPECT_EQ(set.lastBefore(1), 0);
    EXPECT_EQ(set.lastBefore(0), -1);
}


TEST(IndexSetTest, EmptyAndOneElementSets)
{
    IndexSet none(0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.nextFrom(0), -1);
    IndexSet one(1);
    EXPECT_EQ(one.nextFrom(0), -1);
    EXPECT_EQ(one.lastBefore(1), -1);
    one.insert(0);
    EXPECT_TRUE(one.contains(0));
    EXPECT_EQ(one.nextFrom(0), 0);
    EXPECT_EQ(one.nextFrom(1), -1);
    EXPECT_EQ(one.lastBefore(1), 0);
    EXPECT_EQ(one.lastBefore(0), -1);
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
                ASSERT_EQ(set.lastBefore(i), next == model.begin() ? -1 : *std::prev(next)) << "before " << i;
            }
            }
            ASSERT_EQ(set.empty(), model.empty());
            ASSERT_EQ(set.contains(i), model.count(i) == 1);
        }
        const int first = model.empty() ? -1 : *model.begin();
        EXPECT_EQ(set.nextFrom(-5), first);
        EXPECT_EQ(set.nextFrom(size), -1);
        const int last = model.empty() ? -1 : *model.rbegin();
        EXPECT_EQ(set.lastBefore(size + 5), last);
    }
}

}  // namespace
