#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Access.h"
#include "Alignment.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

// The networks of these tests are not reduced: their pair weights stay 1 on
// every edge and 0 elsewhere, and node weights are set by hand.
class AlignerTest : public ::testing::Test {
protected:
    Network weighted(const std::string& content, const std::vector<float>& weights = {})
    {
        Network net = readNetwork(dir, content);
        for (std::size_t i = 0; i < weights.size(); ++i)
            net.nodeWeight[i] = weights[i];
        return net;
    }

    // Runs the aligner and returns what it printed.
    static std::string run(Alignment& a, double lambda, double alpha)
    {
        CoutCapture capture;
        a.align(lambda, alpha);
        return capture.text();
    }

    static void expectOneToOneAndComplete(const Alignment& a)
    {
        ASSERT_EQ(static_cast<int>(a.mapping.size()), a.g1.nodeCount);
        std::vector<bool> taken(a.g2.nodeCount, false);
        for (int partner : a.mapping) {
            ASSERT_GE(partner, 0);
            ASSERT_LT(partner, a.g2.nodeCount);
            EXPECT_FALSE(taken[partner]) << "g2 node " << partner << " used twice";
            taken[partner] = true;
        }
    }

    ScratchDir dir;
};

TEST_F(AlignerTest, StarExample)
{
    Network g1 = weighted("0\t1\n0\t2\n0\t3\n", {3, 0, 0, 0});
    Network g2 = weighted("0\t1\n0\t2\n0\t3\n3\t4\n", {4, 0, 0, 1, 0});
    Alignment a(g1, g2);
    EXPECT_EQ(run(a, 0.1, 0.7), "");
    EXPECT_EQ(a.mapping, (std::vector<int>{0, 1, 2, 3}));
    // align ends by scoring its own mapping.
    EXPECT_EQ(a.ec, 1.0f);
    EXPECT_EQ(a.s3, 1.0f);
    EXPECT_EQ(a.cccv, 4);
    EXPECT_EQ(a.ccce, 3);
}

// Every score equals alpha here, so only the narrowing of the running best
// decides: rounded down, each later equal score wins (highest index, in both
// the candidate search and the seed selection); exact or rounded up, the
// first one stays.
TEST_F(AlignerTest, TiesFollowRoundingOfNarrowedBest)
{
    struct TieCase {
        double alpha;
        bool roundsDown;
        std::vector<int> mapping;
    };
    const std::vector<TieCase> cases = {
        {1.0, false, {0, 1}}, {0.5, false, {0, 1}}, {0.1, false, {0, 1}},
        {0.3, false, {0, 1}}, {0.7, true, {2, 3}},  {0.9, true, {2, 3}},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        ASSERT_EQ(static_cast<double>(static_cast<float>(c.alpha)) < c.alpha, c.roundsDown);
        Alignment a(weighted("0\t1\n"), weighted("0\t1\n2\t3\n"));
        EXPECT_EQ(run(a, 0.1, c.alpha), "");
        EXPECT_EQ(a.mapping, c.mapping);
    }
}

// g1 node a has the score 0.7 with p and q, and 0.7 - 9e-9 with r: lower,
// but still above 0.7 narrowed to single precision, so r replaces the best.
// b only gets a good score with s and is paired as a's degree-one neighbour.
TEST_F(AlignerTest, SlightlyLowerScoreAboveNarrowedBestWins)
{
    Network g1 = weighted("a\tb\n", {1000, 0});
    Network g2 = weighted("p\tq\nr\ts\n", {1000, 1000, 1000, 0});
    Alignment a(g1, g2);
    a.readblast(dir.write("b\ts\t1\na\tr\t-3e-8\n"));
    run(a, 0.1, 0.7);
    EXPECT_EQ(a.mapping, (std::vector<int>{2, 3}));
}

// The reduced square carries weight 4 on the non-edge B-D, which lifts B and
// D above A and C only if importance sums the whole row, not just the
// neighbours. B then takes the heavy g2 node p first.
TEST_F(AlignerTest, ImportanceSumsWholeRowOfPairWeights)
{
    Network square = readNetwork(dir, "A\tB\nB\tC\nC\tD\nD\tA\n");
    square.makeSkeleton(3);
    ASSERT_EQ(weightOf(square, 1, 3), 4.0f);
    Alignment a(square, weighted("p\tq\nr\ts\n", {1, 0, 0, 0}));
    run(a, 0.1, 1.0);
    EXPECT_EQ(a.mapping, (std::vector<int>{1, 0, 2, 3}));

    // The alignment let go of its share of the skeleton state once the
    // importances were taken; the caller's copy keeps the weights.
    EXPECT_EQ(a.g1.nodeWeight.size(), 0u);
    EXPECT_EQ(a.g1.edgeWeight.at(1, 3), 0.0f);
    EXPECT_EQ(weightOf(square, 1, 3), 4.0f);
    EXPECT_EQ(a.g1.nodeCount, 4);
    EXPECT_EQ(a.g1.neighbors[1].size(), 2u);
}

// g1 is a triangle, so no degree-one pairing; after the first seed (0 with
// s) g1 node 1 prefers p by its own score, but r, the seed partner's
// neighbour, once boosted. With fewer g2 edges there is no boost.
TEST_F(AlignerTest, BoostOnlyWhenG2HasAsManyEdges)
{
    struct BoostCase {
        const char* label;
        std::string g2;
        std::vector<int> mapping;
    };
    const std::vector<BoostCase> cases = {
        {"g2 with fewer edges", "p\tq\nr\ts\n", {3, 0, 2}},
        {"g2 with as many edges", "p\tq\nr\ts\np\tr\n", {3, 2, 0}},
    };
    for (const BoostCase& c : cases) {
        SCOPED_TRACE(c.label);
        Alignment a(weighted("0\t1\n1\t2\n2\t0\n", {5, 4, 1}), weighted(c.g2, {4, 0, 3.9f, 6}));
        run(a, 0.1, 1.0);
        EXPECT_EQ(a.mapping, c.mapping);
    }
}

TEST_F(AlignerTest, NoImportanceAnywhereAlignsNothing)
{
    Alignment a(weighted("a\tb\n"), weighted("p\tq\nq\tr\n"));
    EXPECT_EQ(run(a, 0.0, 0.7), "");
    EXPECT_EQ(a.mapping, (std::vector<int>{-1, -1}));
    // Measures of the empty mapping: evaluate ran all the same.
    EXPECT_EQ(a.cccv, 1);
    EXPECT_EQ(a.ccce, 0);
    EXPECT_EQ(a.ec, 0.0f);
    EXPECT_EQ(a.s3, 0.0f);
}

// Seed 0 with 0: g1 has three degree-one neighbours, g2 node 0 only one
// (node 1) beside node 2 of degree two. Leaves 2 and 3 stay free; 3, the
// heavier, takes the boosted g2 node 2 in the next pass, and 2 goes last.
TEST_F(AlignerTest, SurplusDegreeOneNeighboursWaitForLaterPasses)
{
    Network g1 = weighted("0\t1\n0\t2\n0\t3\n", {3, 0, 0, 0.1f});
    Network g2 = weighted("0\t1\n0\t2\n2\t3\n3\t4\n", {4, 0, 0, 0, 0});
    // Pairing goes by the input degree; the skeleton's working state must
    // not leak into it.
    for (Network* net : {&g1, &g2})
        for (int i = 0; i < net->nodeCount; ++i)
            net->remainingDegree[i] = 1;
    Alignment a(g1, g2);
    run(a, 0.1, 1.0);
    EXPECT_EQ(a.mapping, (std::vector<int>{0, 1, 3, 2}));
}

// Two cycles of 999 nodes: no degree-one pairing, so every pass fixes one
// pair and the closing empty pass is the 1000th.
TEST_F(AlignerTest, ThousandthPassIsReported)
{
    const int n = 999;
    std::string cycle;
    for (int k = 0; k < n; ++k)
        cycle += "c" + std::to_string(k) + "\tc" + std::to_string((k + 1) % n) + "\n";
    Alignment a(weighted(cycle), weighted(cycle));
    EXPECT_EQ(run(a, 0.1, 1.0), "1000\n");
    expectOneToOneAndComplete(a);
}

TEST_F(AlignerTest, OneNodeAndEmptyG1)
{
    Alignment single(weighted("a\ta\n"), weighted("p\tq\n"));
    EXPECT_EQ(run(single, 0.1, 0.7), "");
    EXPECT_EQ(single.mapping, (std::vector<int>{1}));

    Alignment empty(weighted(""), weighted("p\tq\n"));
    EXPECT_EQ(run(empty, 0.1, 0.7), "");
    EXPECT_TRUE(empty.mapping.empty());
    EXPECT_EQ(empty.cccv, 0);
    EXPECT_EQ(empty.ccce, 0);
    EXPECT_EQ(empty.ec, 0.0f);
    EXPECT_EQ(empty.s3, 0.0f);
}

// With some importance above zero every score is a number, so the loop only
// stops when every g1 node has its own partner. Reduced networks, random
// parameters.
TEST_F(AlignerTest, MappingIsCompleteAndOneToOneOnRandomNetworks)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Network first = readNetwork(dir, randomEdgeList(rng, "u", 2 + round % 8, 1 + round % 13, 10).text());
        Network second = readNetwork(dir, randomEdgeList(rng, "w", 2 + round % 11, 1 + round % 19, 10).text());
        first.makeSkeleton(round % 5);
        second.makeSkeleton(round % 4);
        Alignment a(first, second);
        if (a.g1.edgeCount == 0)
            continue;
        const double lambda = 0.05 + 0.95 * unit(rng);
        run(a, lambda, unit(rng));
        expectOneToOneAndComplete(a);
    }
}

}  // namespace
