#include <gtest/gtest.h>

#include <random>
#include <set>

#include "RankSet.h"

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

// Removes ranks in random order and, after each removal, checks both
// searches from every start (or from random ones on large sets) against
// the recount, the starts before 0 and past the end included.
void checkAgainstOrderedSet(int size, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    RankSet set(size);
    std::set<int> members;
    for (int r = 0; r < size; ++r)
        members.insert(r);
    std::vector<int> order(members.begin(), members.end());
    std::shuffle(order.begin(), order.end(), random);
    const auto checkStarts = [&]() {
        const int probes = size <= 300 ? size + 4 : 300;
        for (int p = 0; p < probes; ++p) {
            const int start = size <= 300 ? p - 2 : static_cast<int>(random() % (size + 4)) - 2;
            ASSERT_EQ(set.firstFrom(start), firstFromOf(members, start)) << "size " << size << " from " << start;
            ASSERT_EQ(set.lastBefore(start), lastBeforeOf(members, start)) << "size " << size << " before " << start;
        }
    };
    checkStarts();
    for (std::size_t k = 0; k < order.size(); ++k) {
        set.remove(order[k]);
        members.erase(order[k]);
        // Every removal on small sets; on large ones a sample, the last
        // removals (an almost empty set) always.
        if (size <= 300 || k % 997 == 0 || order.size() - k < 70)
            checkStarts();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(RankSetTest, SearchesMatchAnOrderedSetUnderRemovals)
{
    // Empty, one rank, around the word and layer boundaries, and a set of
    // three layers.
    const int sizes[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 4095, 4096, 4097, 300000};
    for (int size : sizes) {
        checkAgainstOrderedSet(size, 1000 + static_cast<std::uint64_t>(size));
        if (HasFatalFailure())
            return;
    }
}

TEST(RankSetTest, FullSetAnswersAtItsEnds)
{
    const RankSet set(70);
    EXPECT_EQ(set.firstFrom(-5), 0);
    EXPECT_EQ(set.firstFrom(69), 69);
    EXPECT_EQ(set.firstFrom(70), -1);
    EXPECT_EQ(set.lastBefore(1000), 69);
    EXPECT_EQ(set.lastBefore(1), 0);
    EXPECT_EQ(set.lastBefore(0), -1);
}

}  // namespace
