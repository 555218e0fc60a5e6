#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Access.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

class SkeletonTest : public ::testing::Test {
protected:
    Network reduce(const std::string& content, int limit)
    {
        Network net = readNetwork(dir, content);
        net.makeSkeleton(limit);
        return net;
    }

    static void expectNodeWeights(const Network& net, const std::vector<float>& expected)
    {
        ASSERT_EQ(net.nodeCount, static_cast<int>(expected.size()));
        for (int i = 0; i < net.nodeCount; ++i)
            EXPECT_EQ(net.nodeWeight[i], expected[i]) << "node " << i;
    }

    static void expectAllRemoved(const Network& net, bool removed)
    {
        for (int i = 0; i < net.nodeCount; ++i)
            EXPECT_EQ(net.removed[i], removed ? 1 : 0) << "node " << i;
    }

    // Edge weights given for one orientation; the other must match.
    static void expectPairWeight(const Network& net, int a, int b, float expected)
    {
        EXPECT_EQ(weightOf(net, a, b), expected) << a << "-" << b;
        EXPECT_EQ(weightOf(net, b, a), expected) << b << "-" << a;
    }

    ScratchDir dir;
};

TEST_F(SkeletonTest, SingleEdgeGivesItsWeightToTheLaterNode)
{
    // The degree-one pass always runs, whatever the limit.
    for (int limit : {0, 1, 2, 10}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Network net = reduce("A\tB\n", limit);
        expectNodeWeights(net, {0, 1});
        expectPairWeight(net, 0, 1, 1);
        expectAllRemoved(net, true);
        EXPECT_EQ(net.remainingDegree[0], 0);
        EXPECT_EQ(net.remainingDegree[1], 0);
    }
}

TEST_F(SkeletonTest, StarCentreCollectsOnePerLeaf)
{
    for (int leaves = 2; leaves <= 6; ++leaves) {
        SCOPED_TRACE(std::to_string(leaves) + " leaves");
        std::string content;
        for (int k = 1; k <= leaves; ++k)
            content += "centre\tleaf" + std::to_string(k) + "\n";
        Network net = reduce(content, 10);
        std::vector<float> expected(leaves + 1, 0.0f);
        expected[0] = static_cast<float>(leaves);
        expectNodeWeights(net, expected);
        expectAllRemoved(net, true);
        for (int k = 1; k <= leaves; ++k)
            expectPairWeight(net, 0, k, 1);
    }
}

TEST_F(SkeletonTest, TriangleCollapsesThroughLevelTwo)
{
    const std::string triangle = "A\tB\nB\tC\nC\tA\n";
    Network net = reduce(triangle, 10);
    expectNodeWeights(net, {0, 0, 3});
    expectPairWeight(net, 0, 1, 1);
    expectPairWeight(net, 0, 2, 1);
    expectPairWeight(net, 1, 2, 3);
    expectAllRemoved(net, true);

    for (int limit : {0, 1, 2}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Network kept = reduce(triangle, limit);
        expectNodeWeights(kept, {0, 0, 0});
        expectPairWeight(kept, 0, 1, 1);
        expectPairWeight(kept, 0, 2, 1);
        expectPairWeight(kept, 1, 2, 1);
        expectAllRemoved(kept, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kept.remainingDegree[i], 2);
    }
}

TEST_F(SkeletonTest, CompleteGraphOnFourNodes)
{
    const std::string k4 = "A\tB\nA\tC\nA\tD\nB\tC\nB\tD\nC\tD\n";
    for (int limit : {4, 10, 100}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Network net = reduce(k4, limit);
        expectNodeWeights(net, {0, 0, 0, 6});
        expectPairWeight(net, 0, 1, 1);
        expectPairWeight(net, 0, 2, 1);
        expectPairWeight(net, 0, 3, 1);
        expectPairWeight(net, 1, 2, 2);
        expectPairWeight(net, 1, 3, 2);
        expectPairWeight(net, 2, 3, 6);
        expectAllRemoved(net, true);
    }

    Network kept = reduce(k4, 3);
    expectNodeWeights(kept, {0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kept.remainingDegree[i], 3);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(weightOf(kept, i, j), i == j ? 0.0f : 1.0f);
    }
    expectAllRemoved(kept, false);
}

TEST_F(SkeletonTest, LoneSelfLoopCountsItselfTwice)
{
    for (int limit : {0, 10}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Network net = reduce("A\tA\n", limit);
        expectNodeWeights(net, {1});
        EXPECT_EQ(net.remainingDegree[0], -1);
        EXPECT_EQ(net.removed[0], 1);
        EXPECT_EQ(weightOf(net, 0, 0), 1.0f);
    }
}

TEST_F(SkeletonTest, SelfLoopRemovedAtDegreeStepEndsAtMinusOne)
{
    // A (self-loop, remaining degree 3) waits until B's removal at level 2
    // brings it down; its own level-2 step then counts itself among the live
    // neighbours, but a node is never paired with itself.
    Network net = reduce("A\tA\nA\tB\nA\tC\nB\tC\n", 10);
    expectNodeWeights(net, {0, 0, 0});
    expectPairWeight(net, 0, 0, 1);
    expectPairWeight(net, 0, 1, 1);
    expectPairWeight(net, 1, 2, 1);
    expectPairWeight(net, 0, 2, 7);
    expectAllRemoved(net, true);
    EXPECT_EQ(net.remainingDegree[0], -1);
    EXPECT_EQ(net.remainingDegree[1], 0);
    EXPECT_EQ(net.remainingDegree[2], 0);
}

// After the first level-3 pass node 2 is back at level 3 while nodes 1 and 5
// sit at level 2: node 2 must go first, spreading 7/3 over its three pairs.
TEST_F(SkeletonTest, HigherLevelIsEmptiedFirst)
{
    Network net = reduce("n0\tn1\nn0\tn2\nn2\tn3\nn0\tn4\nn1\tn5\nn1\tn2\nn2\tn4\nn2\tn5\nn3\tn4\nn3\tn5\n", 4);
    const float third = 1.0f + 7.0f / 3.0f;
    expectNodeWeights(net, {0, 0, 0, 0, 0, third});
    expectPairWeight(net, 0, 1, 1);
    expectPairWeight(net, 0, 2, 1);
    expectPairWeight(net, 0, 4, 1);
    expectPairWeight(net, 1, 2, 2);
    expectPairWeight(net, 1, 4, third);
    expectPairWeight(net, 1, 5, third);
    expectPairWeight(net, 2, 3, 1);
    expectPairWeight(net, 2, 4, 3);
    expectPairWeight(net, 2, 5, 2);
    expectPairWeight(net, 3, 4, 1);
    expectPairWeight(net, 3, 5, 1);
    expectPairWeight(net, 4, 5, third);
    expectPairWeight(net, 0, 3, 0);
    expectPairWeight(net, 0, 5, 0);
    expectAllRemoved(net, true);
}

TEST_F(SkeletonTest, PathWeightsDependOnNumbering)
{
    expectNodeWeights(reduce("A\tB\nB\tC\n", 10), {0, 1, 2});
    // Same path with the middle node first: both ends feed it.
    expectNodeWeights(reduce("B\tA\nB\tC\n", 10), {2, 0, 0});
}

TEST_F(SkeletonTest, CoreKeepsWeightOfRemovedPendant)
{
    for (int limit : {0, 2}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Network net = reduce("A\tB\nB\tC\nC\tA\nA\tD\n", limit);
        expectNodeWeights(net, {1, 0, 0, 0});
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(net.removed[i], 0);
            EXPECT_EQ(net.remainingDegree[i], 2);
        }
        EXPECT_EQ(net.removed[3], 1);
    }
}

TEST_F(SkeletonTest, EmptyNetworkIsLeftAlone)
{
    Network net = reduce("", 10);
    EXPECT_EQ(net.nodeCount, 0);
}

// A triangle with a long tail. Numbered against the tail, each degree-one
// pass removes a single node, so the chain takes one pass per node; numbered
// along it, one pass removes the lot. The weights must not differ.
TEST_F(SkeletonTest, LongTailAgainstAndAlongItsOrder)
{
    const int tail = 1500;
    std::string against = "T0\tT1\nT1\tT2\nT2\tT0\nT0\tP1\n";
    for (int k = 1; k < tail; ++k)
        against += "P" + std::to_string(k) + "\tP" + std::to_string(k + 1) + "\n";
    std::string along;
    for (int k = tail; k > 1; --k)
        along += "P" + std::to_string(k) + "\tP" + std::to_string(k - 1) + "\n";
    along += "P1\tT0\nT0\tT1\nT1\tT2\nT2\tT0\n";

    for (const std::string* content : {&against, &along}) {
        SCOPED_TRACE(content == &against ? "against" : "along");
        for (int limit : {2, 10}) {
            SCOPED_TRACE("limit " + std::to_string(limit));
            Network net = reduce(*content, limit);
            ASSERT_EQ(net.nodeCount, tail + 3);
            const int t0 = net.findNode("T0"), t1 = net.findNode("T1"), t2 = net.findNode("T2");
            for (int k = 1; k <= tail; ++k) {
                const int p = net.findNode("P" + std::to_string(k));
                ASSERT_EQ(net.nodeWeight[p], static_cast<float>(tail - k)) << "P" << k;
                ASSERT_EQ(net.removed[p], 1);
            }
            EXPECT_EQ(net.nodeWeight[t0], static_cast<float>(tail));
            if (limit == 2) {
                EXPECT_EQ(net.nodeWeight[t1], 0.0f);
                EXPECT_EQ(net.nodeWeight[t2], 0.0f);
                expectPairWeight(net, t1, t2, 1);
                for (int t : {t0, t1, t2}) {
                    EXPECT_EQ(net.removed[t], 0);
                    EXPECT_EQ(net.remainingDegree[t], 2);
                }
            } else {
                // T0 leaves at level 2 with its own weight plus its two
                // edges; T1 then hands the raised T1-T2 weight to T2.
                EXPECT_EQ(net.nodeWeight[t1], 0.0f);
                EXPECT_EQ(net.nodeWeight[t2], static_cast<float>(tail + 3));
                expectPairWeight(net, t1, t2, static_cast<float>(tail + 3));
                expectPairWeight(net, t0, t1, 1);
                expectPairWeight(net, t0, t2, 1);
                for (int t : {t0, t1, t2})
                    EXPECT_EQ(net.removed[t], 1);
            }
        }
    }
}

// A plain path numbered from the middle outwards: removal runs from both
// ends inwards while the indices fall, so each degree-one pass takes only
// the two current ends. Numbered end to end, a single pass takes it all.
TEST_F(SkeletonTest, LongPathAgainstAndAlongItsOrder)
{
    const int half = 1000;  // nodes L1..L1000 and R1..R1000 around the middle M
    auto name = [](char side, int k) { return std::string(1, side) + std::to_string(k); };
    std::string fromMiddle = "M\tL1\nM\tR1\n";
    for (int k = 1; k < half; ++k)
        fromMiddle += name('L', k) + "\t" + name('L', k + 1) + "\n" + name('R', k) + "\t" + name('R', k + 1) + "\n";
    Network inward = reduce(fromMiddle, 10);
    ASSERT_EQ(inward.nodeCount, 2 * half + 1);
    for (int k = 1; k <= half; ++k) {
        // L<half> and R<half> are the ends: distance from the nearer end.
        ASSERT_EQ(inward.nodeWeight[inward.findNode(name('L', k))], static_cast<float>(half - k)) << k;
        ASSERT_EQ(inward.nodeWeight[inward.findNode(name('R', k))], static_cast<float>(half - k)) << k;
    }
    EXPECT_EQ(inward.nodeWeight[0], static_cast<float>(2 * half));
    expectAllRemoved(inward, true);

    std::string endToEnd;
    for (int k = 0; k < 2 * half; ++k)
        endToEnd += name('v', k) + "\t" + name('v', k + 1) + "\n";
    Network along = reduce(endToEnd, 10);
    for (int k = 0; k <= 2 * half; ++k)
        ASSERT_EQ(along.nodeWeight[k], static_cast<float>(k)) << k;
    expectAllRemoved(along, true);
}

// Which nodes survive does not depend on the order of removal: they are the
// core at max(limit, 2). That, and the bookkeeping rules, checked on random
// small graphs against a plain peeling of the same adjacency.
TEST_F(SkeletonTest, InvariantsOnRandomGraphs)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int limit = round % 7;
        SCOPED_TRACE("round " + std::to_string(round) + " limit " + std::to_string(limit));
        const EdgeList list = randomEdgeList(rng, "v", 2 + round % 10, 1 + (round * 7) % 24, 10);
        Network net = readNetwork(dir, list.text());
        const int n = net.nodeCount;
        const std::vector<std::vector<bool>> adj = list.adjacency(net);

        std::vector<std::vector<int>> rowsBefore(n);
        std::vector<int> degreeBefore(n);
        std::vector<std::vector<float>> start(n, std::vector<float>(n));
        for (int i = 0; i < n; ++i) {
            rowsBefore[i].assign(net.neighbors[i].begin(), net.neighbors[i].end());
            degreeBefore[i] = net.degree[i];
            for (int j = 0; j < n; ++j)
                start[i][j] = weightOf(net, i, j);
        }

        net.makeSkeleton(limit);

        const int core = std::max(limit, 2);
        std::vector<bool> live(n, true);
        for (bool changed = true; changed;) {
            changed = false;
            for (int i = 0; i < n; ++i) {
                if (!live[i])
                    continue;
                int liveDegree = 0;
                for (int j = 0; j < n; ++j)
                    liveDegree += (adj[i][j] && live[j]) ? 1 : 0;
                if (liveDegree < core) {
                    live[i] = false;
                    changed = true;
                }
            }
        }

        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("node " + std::to_string(i));
            ASSERT_EQ(std::vector<int>(net.neighbors[i].begin(), net.neighbors[i].end()), rowsBefore[i]);
            ASSERT_EQ(net.degree[i], degreeBefore[i]);
            ASSERT_EQ(net.removed[i] == 0, live[i]);
            if (live[i]) {
                int liveNeighbours = 0;
                for (int j = 0; j < n; ++j)
                    liveNeighbours += (adj[i][j] && live[j]) ? 1 : 0;
                EXPECT_EQ(net.remainingDegree[i], liveNeighbours);
                EXPECT_GE(net.remainingDegree[i], core);
            } else {
                EXPECT_LE(net.remainingDegree[i], 0);
                EXPECT_GE(net.remainingDegree[i], adj[i][i] ? -1 : 0);
            }
            EXPECT_GE(net.nodeWeight[i], 0.0f);
            for (int j = 0; j < n; ++j) {
                const float w = weightOf(net, i, j);
                ASSERT_EQ(w, weightOf(net, j, i)) << "asymmetric at " << i << "," << j;
                EXPECT_GE(w, start[i][j]);
                if (i == j) {
                    EXPECT_EQ(w, start[i][i]) << "a node is never paired with itself";
                } else if (!adj[i][j] && w > 0) {
                    // Weight only reaches a non-edge through a removed
                    // common neighbour.
                    bool common = false;
                    for (int k = 0; k < n; ++k)
                        common = common || (adj[i][k] && adj[j][k] && !live[k]);
                    EXPECT_TRUE(common) << "weight on non-edge " << i << "," << j;
                }
            }
        }
    }
}

}  // namespace
