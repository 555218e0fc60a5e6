// The tie rule that lets the aligner find a scan's winner without the scan,
// checked against the scan itself.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "FreeNodeIndex.h"
#include "MaxTree.h"
#include "ScanRule.h"

namespace {

// The aligner's scan: a float running best, replaced on a strictly greater
// double score.
int scanWinner(const std::vector<double>& scores)
{
    float best = -100000;
    int winner = -1;
    for (int j = 0; j < static_cast<int>(scores.size()); ++j)
        if (scores[j] > static_cast<double>(best)) {
            winner = j;
            best = static_cast<float>(scores[j]);
        }
    return winner;
}

int ruleWinner(const std::vector<double>& scores)
{
    double maximum = 0;
    bool any = false;
    for (double s : scores)
        if (isEligible(s) && (!any || s > maximum)) {
            maximum = s;
            any = true;
        }
    if (!any)
        return -1;
    const ScanRule rule = ScanRule::forMaximum(maximum);
    int winner = -1;
    for (int j = 0; j < static_cast<int>(scores.size()); ++j)
        if (rule.accepts(scores[j]) && (winner < 0 || rule.highestWins()))
            winner = j;
    return winner;
}

const double seven = 0.7;                            // narrows downward
const double third = 1.0 / 3.0;                      // narrows upward
const double justAboveSeven = std::nextafter(0.7, 1.0);
const double belowSevenF = std::nextafter(static_cast<double>(0.7f), 0.0);

TEST(ScanRule, HandBuiltRowsAtBothRoundingDirections)
{
    ASSERT_LT(static_cast<double>(static_cast<float>(seven)), seven);
    ASSERT_GT(static_cast<double>(static_cast<float>(third)), third);
    struct Case {
        std::vector<double> scores;
        int winner;
    } cases[] = {
        {{seven, seven, seven}, 2},                    // rounded down: the last equal score wins
        {{third, third, third}, 0},                    // rounded up: the first equal score wins
        {{1.0, 1.0}, 0},                               // exact: the first wins
        {{justAboveSeven, seven, 0.1}, 1},             // a lower score above the narrowed best still wins
        {{seven, belowSevenF, 0.1}, 0},                // one at or below the narrowed best does not
        {{0.2, third, 0.3, third}, 1},                 // the first of those that narrow to the maximum's float
        {{std::nan(""), -100000.0, -200000.0}, -1},    // nothing eligible
        {{-99999.5, std::nan(""), -99999.5}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanWinner(c.scores), c.winner);
        EXPECT_EQ(ruleWinner(c.scores), c.winner);
    }
}

TEST(ScanRule, AgreesWithTheScanOnRandomNearTies)
{
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 20000; ++trial) {
        const float base = static_cast<float>(random() % 1000) / 997.0f;
        std::vector<double> scores(1 + random() % 12);
        for (double& s : scores) {
            const int kind = static_cast<int>(random() % 6);
            const double around = static_cast<double>(base) * (kind < 3 ? 0.7 : 1.0);
            const int ulps = static_cast<int>(random() % 5) - 2;
            s = around;
            for (int u = 0; u < std::abs(ulps); ++u)
                s = std::nextafter(s, ulps > 0 ? 2.0 : -2.0);
            if (kind == 5)
                s = static_cast<double>(std::nextafter(static_cast<float>(around), 2.0f)) + ulps * 1e-17;
        }
        ASSERT_EQ(ruleWinner(scores), scanWinner(scores)) << "trial " << trial;
    }
}

// Random removals (`removalsPerQuery` between two queries, 0 for one every
// third query) and queries, each answer against a linear search; a node's
// membership, mark and key against the plain record after every step.
void checkFreeNodeIndex(int size, int removalsPerQuery, std::mt19937_64& random)
{
    std::vector<int> keys(size);
    for (int& k : keys)
        k = static_cast<int>(random() % 10) - 1;
    FreeNodeIndex index(keys);
    const std::vector<int> given = keys;
    // Marks go on nodes in and out alike, and only a removal clears one.
    std::vector<bool> marked(size);
    for (int i = 0; i < size; ++i)
        if (random() % 2 == 0) {
            index.mark(i);
            marked[i] = true;
        }
    for (int step = 0; step < 600; ++step) {
        const int removals = removalsPerQuery == 0 ? random() % 3 == 0 : removalsPerQuery;
        for (int r = 0; r < removals && size > 0; ++r) {
            // Runs of neighbours as well as single nodes, so that whole
            // leaves empty at once.
            const int node = static_cast<int>(random() % size);
            const int run = random() % 4 == 0 ? 1 + static_cast<int>(random() % 40) : 1;
            for (int i = node; i < std::min(size, node + run); ++i) {
                ASSERT_EQ(index.remove(i), keys[i] >= 0);
                keys[i] = -1;
                marked[i] = false;
            }
        }
        for (int i = 0; i < size; ++i) {
            ASSERT_EQ(index.contains(i), keys[i] >= 0) << i;
            ASSERT_EQ(index.marked(i), marked[i]) << i;
            // A node keeps the key it was given, removed or not.
            ASSERT_EQ(index.keyOf(i), given[i]) << i;
        }
        const FreeNodeIndex::Cut cut{static_cast<int>(random() % 10), random() % 2 == 0};
        const int from = size == 0 ? 0 : static_cast<int>(random() % (size + 1));
        const auto qualifies = [&](int i) {
            return keys[i] >= 0 && (cut.upward ? keys[i] >= cut.key : keys[i] <= cut.key);
        };
        int last = -1, first = -1;
        for (int i = 0; i < from; ++i)
            if (qualifies(i))
                last = i;
        for (int i = size - 1; i >= from; --i)
            if (qualifies(i))
                first = i;
        ASSERT_EQ(index.lastBefore(from, cut), last);
        ASSERT_EQ(index.firstFrom(from, cut), first);
    }
}

// Removals leave the index's bounds loose and queries tighten them, so the
// queries are checked while removals thin the set out at several rates,
// down to whole leaves and subtrees emptied between two queries.
TEST(FreeNodeIndex, FindsTheExtremeQualifyingNodeLikeALinearSearch)
{
    std::mt19937_64 random(11);
    for (int size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 100, 128, 129, 513, 1025, 4100})
        for (int removalsPerQuery : {0, 1, 3, 40}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " removals " << removalsPerQuery);
            checkFreeNodeIndex(size, removalsPerQuery, random);
        }
}

// The lowest and highest qualifying node below `end` and from `begin`, by
// a linear search over the plain record.
struct Extremes {
    int lastBefore = -1;
    int firstFrom = -1;
};
Extremes plainExtremes(const std::vector<int>& keys, int begin, int end, FreeNodeIndex::Cut cut)
{
    const auto qualifies = [&](int i) {
        return keys[i] >= 0 && (cut.upward ? keys[i] >= cut.key : keys[i] <= cut.key);
    };
    const int size = static_cast<int>(keys.size());
    Extremes found;
    for (int i = 0; i < std::min(end, size); ++i)
        if (qualifies(i))
            found.lastBefore = i;
    for (int i = size - 1; i >= std::max(begin, 0); --i)
        if (qualifies(i))
            found.firstFrom = i;
    return found;
}

// Queries the way the aligner asks them: mostly over the whole range under
// the cut asked last, its answer then removed, so that the index answers
// from what earlier queries proved; with cuts that tighten, loosen, switch
// direction or alternate between two, and queries from inside the range or
// past its ends among them.
void checkRepeatedCuts(int size, std::mt19937_64& random)
{
    std::vector<int> keys(size);
    for (int& k : keys)
        k = static_cast<int>(random() % 12) - 1;
    FreeNodeIndex index(keys);
    FreeNodeIndex::Cut cut{5, true}, other{2, false};
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 16) {
        // Keys are ranks, so an upward cut is never below 0.
        case 0:
            cut.key = std::min(cut.key + 1, 11);
            break;
        case 1:
            cut.key = std::max(cut.key - 1, 0);
            break;
        case 2:
            cut.upward = !cut.upward;
            break;
        case 3:
        case 4:
            std::swap(cut, other);
            break;
        default:
            break;
        }
        int begin = 0, end = size;
        switch (random() % 8) {
        case 0:
            begin = size == 0 ? 0 : static_cast<int>(random() % (size + 1));
            end = begin;
            break;
        case 1:
            begin = -3;
            end = size + 5;
            break;
        default:
            break;
        }
        const Extremes expected = plainExtremes(keys, begin, end, cut);
        const int last = index.lastBefore(end, cut);
        ASSERT_EQ(last, expected.lastBefore) << "step " << step;
        const int first = index.firstFrom(begin, cut);
        ASSERT_EQ(first, expected.firstFrom) << "step " << step;
        // The aligner takes the answer out before asking again.
        for (int taken : {first, last})
            if (taken >= 0 && random() % 4 != 0) {
                index.remove(taken);
                keys[taken] = -1;
            }
        if (size > 0 && random() % 8 == 0) {
            const int node = static_cast<int>(random() % size);
            index.remove(node);
            keys[node] = -1;
        }
    }
}

// A query starts where an earlier one under the same or a looser cut left
// off; every answer is checked against a linear search as the set thins out.
TEST(FreeNodeIndex, RepeatedCutsAnswerLikeALinearSearch)
{
    std::mt19937_64 random(12);
    for (int size : {0, 1, 2, 15, 16, 17, 129, 1025, 5000}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        checkRepeatedCuts(size, random);
    }
}

// Sizes around the tree's blocks of eight and its layers.
TEST(MaxTree, FindsTheLowestAndHighestSlotPassingAThreshold)
{
    std::mt19937_64 random(13);
    for (int size : {1, 8, 9, 37, 64, 65, 600}) {
        SCOPED_TRACE(size);
        MaxTree tree(size);
        std::vector<double> values(size, MaxTree::none);
        for (int step = 0; step < 2000; ++step) {
            const int slot = static_cast<int>(random() % size);
            values[slot] = random() % 5 == 0 ? MaxTree::none : static_cast<double>(random() % 20);
            tree.set(slot, values[slot]);
            const double threshold = static_cast<double>(random() % 22);
            const auto passes = [threshold](double v) { return v >= threshold; };
            int lowest = -1, highest = -1;
            for (int i = 0; i < size; ++i)
                if (passes(values[i])) {
                    highest = i;
                    if (lowest < 0)
                        lowest = i;
                }
            ASSERT_EQ(tree.lowest(passes), lowest);
            ASSERT_EQ(tree.highest(passes), highest);
            ASSERT_EQ(tree.maximum(), *std::max_element(values.begin(), values.end()));
            const int probe = static_cast<int>(random() % size);
            ASSERT_EQ(tree.at(probe), values[probe]);
        }
    }
}

}  // namespace
