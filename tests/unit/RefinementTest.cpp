// The refinement engine: tracked counts against a plain recount after many
// random moves, the objective's formulas, the filling of a partial start,
// the annealer's determinism, budgets and never-worse guarantee.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Annealer.h"
#include "FixedSimilarity.h"
#include "Network.h"
#include "PortableExp.h"
#include "RandomStream.h"
#include "Refinement.h"
#include "RandomSearchInputs.h"
#include "SearchMoves.h"
#include "SearchState.h"
#include "StartFill.h"
#include "TestSupport.h"

namespace {

bool adjacent(const Network& network, int a, int b)
{
    const AdjacencyRows::Row row = network.neighbors[a];
    return std::find(row.begin(), row.end(), b) != row.end();
}

// The counts straight from their definitions: every neighbour entry of g1
// tested by a scan of the g2 row, induced entries through a partner flag.
TrackedCounts plainCounts(const Network& g1, const Network& g2, const SparseSimilarity& similarity,
                          bool withSimilarity, const std::vector<int>& mapping)
{
    TrackedCounts counts;
    std::vector<char> isPartner(g2.nodeCount, 0);
    for (int partner : mapping)
        isPartner[partner] = 1;
    for (int u = 0; u < g1.nodeCount; ++u) {
        for (int v : g1.neighbors[u])
            counts.conservedEntries += adjacent(g2, mapping[u], mapping[v]);
        for (int w : g2.neighbors[mapping[u]])
            counts.inducedEntries += isPartner[w];
        if (withSimilarity)
            counts.similaritySum += static_cast<std::int64_t>(
                std::nearbyint(static_cast<double>(similarity.at(u, mapping[u])) * 4294967296.0));
    }
    return counts;
}

double plainObjective(Objective kind, double weight, const TrackedCounts& counts, const Network& g1,
                      const Network& g2)
{
    const double m = std::min(g1.edgeCount, g2.edgeCount);
    const double conserved = static_cast<double>(counts.conservedEntries / 2);
    const double induced = static_cast<double>(counts.inducedEntries / 2);
    double topology = 0;
    if (kind == Objective::EC)
        topology = m == 0 ? 0 : counts.conservedEntries / (2 * m);
    else if (kind == Objective::ICS)
        topology = induced == 0 ? 0 : conserved / induced;
    else
        topology = m + induced - conserved <= 0 ? 0 : conserved / (m + induced - conserved);
    const double similarity = counts.similaritySum / 4294967296.0 / g1.nodeCount;
    return weight == 0 ? topology : (1 - weight) * topology + weight * similarity;
}

// The bounds of a proposal against its exact counts: induced entries and
// similarity equal, conserved entries never fewer, and a swap's half-walked
// bound between the walk-free one and the exact counts, which it completes.
void expectBoundCoversExact(const SearchState& state, int u, int target)
{
    const int v = state.ownerOf(target);
    const TrackedCounts exact = v < 0 ? state.countsAfterMove(u, target) : state.countsAfterSwap(u, v);
    const TrackedCounts bound = v < 0 ? state.boundAfterMove(u, target) : state.boundAfterSwap(u, v);
    ASSERT_GE(bound.conservedEntries, exact.conservedEntries) << (v < 0 ? "move" : "swap");
    ASSERT_LE(bound.conservedEntries, bound.inducedEntries);
    ASSERT_EQ(bound.inducedEntries, exact.inducedEntries);
    ASSERT_EQ(bound.similaritySum, exact.similaritySum);
    if (v >= 0) {
        std::int64_t walked = 0;
        const TrackedCounts half = state.halfBoundAfterSwap(u, v, bound, walked);
        ASSERT_GE(half.conservedEntries, exact.conservedEntries);
        ASSERT_LE(half.conservedEntries, bound.conservedEntries);
        ASSERT_EQ(half.inducedEntries, exact.inducedEntries);
        ASSERT_EQ(half.similaritySum, exact.similaritySum);
        ASSERT_EQ(state.countsAfterSwap(u, v, bound, walked), exact);
    }
}

struct RecountCase {
    const char* name;
    Objective kind;
    double weight;
    bool selfLoops;
    int nodes1, nodes2;
};

void PrintTo(const RecountCase& c, std::ostream* out) { *out << c.name; }

class TrackedCountsTest : public ::testing::TestWithParam<RecountCase> {};

TEST_P(TrackedCountsTest, EqualPlainRecountAfterRandomMoves)
{
    const RecountCase& c = GetParam();
    std::mt19937 random(20261222);
    for (int round = 0; round < 6; ++round) {
        const Network first = networkFrom(randomEdges(random, c.nodes1, c.nodes1 * 3, c.selfLoops));
        const Network second = networkFrom(randomEdges(random, c.nodes2, c.nodes2 * 3, c.selfLoops));
        // g1 is the smaller network, whichever order the cases give.
        const bool swapped = second.nodeCount < first.nodeCount;
        const Network& g1 = swapped ? second : first;
        const Network& g2 = swapped ? first : second;
        // Drawn only when it counts: it lists a third of all n1 x n2 pairs.
        const SparseSimilarity similarity =
            c.weight > 0 ? randomSimilarity(random, g1.nodeCount, g2.nodeCount) : SparseSimilarity(g1.nodeCount);
        const SearchProblem problem(g1, g2, similarity, c.kind, c.weight);
        SearchState state(problem, randomMapping(random, g1.nodeCount, g2.nodeCount));

        for (int move = 0; move < 3000; ++move) {
            const int u = static_cast<int>(random() % g1.nodeCount);
            // Every other target is some g1 node's partner, so that swaps
            // stay common when g2 is much larger than g1.
            const int target = move % 2 == 0 ? static_cast<int>(random() % g2.nodeCount)
                                             : state.mapping()[random() % g1.nodeCount];
            if (target == state.mapping()[u])
                continue;
            expectBoundCoversExact(state, u, target);
            moveOrSwap(state, u, target);
            if (move % 97 == 0 || move == 2999) {
                const TrackedCounts plain = plainCounts(g1, g2, similarity, c.weight > 0, state.mapping());
                ASSERT_EQ(state.counts().conservedEntries, plain.conservedEntries) << "move " << move;
                ASSERT_EQ(state.counts().inducedEntries, plain.inducedEntries) << "move " << move;
                ASSERT_EQ(state.counts().similaritySum, plain.similaritySum) << "move " << move;
                ASSERT_DOUBLE_EQ(state.value(), plainObjective(c.kind, c.weight, plain, g1, g2));
            }
        }
        std::vector<int> owners(g2.nodeCount, -1);
        for (int u = 0; u < g1.nodeCount; ++u) {
            ASSERT_EQ(owners[state.mapping()[u]], -1) << "two g1 nodes share a partner";
            owners[state.mapping()[u]] = u;
        }
        for (int w = 0; w < g2.nodeCount; ++w)
            ASSERT_EQ(state.ownerOf(w), owners[w]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryObjective, TrackedCountsTest,
    ::testing::Values(RecountCase{"S3", Objective::S3, 0, false, 30, 45},
                      RecountCase{"S3SelfLoops", Objective::S3, 0, true, 30, 45},
                      RecountCase{"S3SimilaritySelfLoopsSecondSmaller", Objective::S3, 0.4, true, 50, 35},
                      RecountCase{"EC", Objective::EC, 0, true, 25, 60},
                      RecountCase{"ECSimilarity", Objective::EC, 0.7, false, 40, 40},
                      RecountCase{"ICS", Objective::ICS, 0, true, 40, 40},
                      RecountCase{"ICSSimilaritySecondSmaller", Objective::ICS, 1.0, true, 60, 20},
                      RecountCase{"OneNodeEachNoEdgesButALoop", Objective::S3, 0.5, true, 1, 2},
                      // g2 large enough for the other forms of adjacency test.
                      RecountCase{"S3RowTablesSelfLoops", Objective::S3, 0, true, 60, AdjacencyTest::largestBitMatrixNodes + 1},
                      // Row tables on both sides, so that the walks over g2
                      // rows test g1's tables too.
                      RecountCase{"ECRowTablesBothSidesSimilaritySecondSmaller", Objective::EC, 0.2, true,
                                  AdjacencyTest::largestBitMatrixNodes + 400, AdjacencyTest::largestBitMatrixNodes + 1},
                      RecountCase{"ICSEdgeTableSimilarity", Objective::ICS, 0.3, true, 60,
                                  AdjacencyTest::largestRowTableNodes + 1},
                      // The largest network of 16-bit rows and the smallest
                      // of int rows, in g2 alone and on both sides.
                      RecountCase{"S3NarrowRowsAtTheirLimitSelfLoopsSecondSmaller", Objective::S3, 0, true,
                                  FlatGraph::largestNarrowRowNodes, 50},
                      RecountCase{"ECWideRowsSimilarity", Objective::EC, 0.3, false, 40,
                                  FlatGraph::largestNarrowRowNodes + 1},
                      RecountCase{"S3WideRowsBothSidesSelfLoopsSecondSmaller", Objective::S3, 0, true,
                                  FlatGraph::largestNarrowRowNodes + 2, FlatGraph::largestNarrowRowNodes + 1}),
    [](const ::testing::TestParamInfo<RecountCase>& info) { return std::string(info.param.name); });

// The owners and partner counts of g2 nodes are 16 bits wide up to a limit
// of g1 nodes, and the conserved-neighbour counts of g1 nodes up to a limit
// of g1 degree; an int above. Stars on both sides put each at its largest
// value on either side of its limit: a g2 hub next to every partner holds
// all of g1, and a g1 hub placed on it conserves all its edges (a narrow
// array one node too far wraps either count). Random moves and swaps,
// self-loops on both sides, must then match a plain recount throughout.
TEST(SearchStateWidthsTest, CountsAndOwnersMatchARecountOnEitherSideOfTheNarrowLimits)
{
    const int limit = NodeValueArray::narrowLimit;
    for (const int n1 : {limit, limit + 1, limit + 2}) {
        std::mt19937 random(static_cast<unsigned>(n1));
        std::ostringstream first;
        for (int leaf = 1; leaf < n1; ++leaf)
            first << "n0\tn" << leaf << "\n";
        std::ostringstream second;
        for (int leaf = 0; leaf <= n1; ++leaf)
            second << "h\tl" << leaf << "\n";
        second << "h\th\n";
        for (int i = 0; i < n1; ++i)
            second << "l" << random() % (n1 + 1) << "\tl" << random() % (n1 + 1) << "\n";
        const Network g1 = networkFrom(first.str() + randomEdges(random, n1, n1, true));
        const Network g2 = networkFrom(second.str());
        ASSERT_EQ(g1.nodeCount, n1);
        ASSERT_EQ(g2.nodeCount, n1 + 2);
        const SparseSimilarity similarity(g1.nodeCount);
        const SearchProblem problem(g1, g2, similarity, Objective::S3, 0);
        // Node 0 is the hub on both sides; every g1 node starts on a leaf.
        std::vector<int> mapping(n1);
        for (int u = 0; u < n1; ++u)
            mapping[u] = u + 1;
        SearchState state(problem, mapping);
        const auto expectRecount = [&](int step) {
            const TrackedCounts plain = plainCounts(g1, g2, similarity, false, state.mapping());
            ASSERT_EQ(state.counts().conservedEntries, plain.conservedEntries) << n1 << " step " << step;
            ASSERT_EQ(state.counts().inducedEntries, plain.inducedEntries) << n1 << " step " << step;
        };
        // The g1 hub onto the g2 hub and off again, to the leaf it left.
        state.applyMove(0, 0, state.countsAfterMove(0, 0));
        expectRecount(0);
        expectBoundCoversExact(state, 0, 1);
        state.applyMove(0, 1, state.countsAfterMove(0, 1));
        expectRecount(0);
        for (int step = 1; step <= 4000; ++step) {
            const int u = 1 + static_cast<int>(random() % (n1 - 1));
            const int pick = static_cast<int>(random() % 4);
            // The hub, a partner's node (a swap) or any node.
            const int target = pick == 0 ? 0
                               : pick == 1 ? state.mapping()[random() % n1]
                                           : static_cast<int>(random() % g2.nodeCount);
            if (target == state.mapping()[u])
                continue;
            expectBoundCoversExact(state, u, target);
            moveOrSwap(state, u, target);
            if (step % 500 == 0)
                expectRecount(step);
        }
        std::vector<int> owners(g2.nodeCount, -1);
        for (int u = 0; u < n1; ++u)
            owners[state.mapping()[u]] = u;
        for (int w = 0; w < g2.nodeCount; ++w)
            ASSERT_EQ(state.ownerOf(w), owners[w]) << n1 << " node " << w;
    }
}

// Rows hold 16-bit ids up to a limit of nodes and ints above it: on either
// side of the limit, with the largest ids and self-loops, every row read
// through the walks' view and by single look-ups is the network's row
// without its self-loop, in the network's order.
TEST(FlatGraphWidthsTest, RowsMatchTheNetworkOnEitherSideOfTheNarrowLimit)
{
    const int limit = FlatGraph::largestNarrowRowNodes;
    std::mt19937 random(3);
    for (const int n : {limit - 1, limit, limit + 1}) {
        std::ostringstream edges;
        edges << "n" << n - 1 << "\tn" << n - 1 << "\n";
        for (int i = 0; i < 16; ++i)
            edges << "n" << n - 1 << "\tn" << n - 2 - i << "\n";
        // The ring of randomEdges numbers the nodes in order, so the edges
        // after it reach the largest ids.
        const Network network = networkFrom(randomEdges(random, n, n, true) + edges.str());
        ASSERT_EQ(network.nodeCount, n);
        const FlatGraph flat(network);
        const bool narrow = flat.withNeighbours([](const auto& rows) {
            return sizeof(*rows.begin(0)) == sizeof(std::uint16_t);
        });
        ASSERT_EQ(narrow, n <= limit) << n;
        std::size_t entries = 0;
        for (int u = 0; u < n; ++u) {
            std::vector<int> expected;
            for (int v : network.neighbors[u])
                if (v != u)
                    expected.push_back(v);
            const std::vector<int> viewed = flat.withNeighbours(
                [u](const auto& rows) { return std::vector<int>(rows.begin(u), rows.end(u)); });
            ASSERT_EQ(viewed, expected) << n << " row " << u;
            ASSERT_EQ(flat.degree(u), static_cast<int>(expected.size()));
            for (int i = 0; i < flat.degree(u); ++i)
                ASSERT_EQ(flat.neighbourAt(u, i), expected[i]) << n << " row " << u;
            ASSERT_EQ(flat.selfLoop[u] != 0, expected.size() != network.neighbors[u].size()) << n << " row " << u;
            entries += expected.size();
        }
        ASSERT_EQ(flat.entryCount(), entries);
    }
}

// Every column of rows from empty to ten entries, listed or not, below,
// between and past the listed ones, and a row that lists a column twice
// (the first entry counts, as the reader's own look-up finds it).
TEST(FixedSimilarityTest, AnswersLikeTheScoresItWasMadeFrom)
{
    std::mt19937 random(3);
    const int rows = 12;
    const int columns = 40;
    SparseSimilarity sparse(rows);
    for (int r = 0; r < rows - 1; ++r) {
        std::vector<SparseSimilarity::Entry> entries;
        for (int c = static_cast<int>(random() % 3); c < columns && static_cast<int>(entries.size()) < r;
             c += 1 + static_cast<int>(random() % 5))
            entries.push_back({c, static_cast<float>(random() % 1000 + 1) / 1000.0f});
        sparse.setRow(r, entries);
    }
    sparse.setRow(rows - 1, {{2, 0.25f}, {7, 0.5f}, {7, 0.75f}, {9, 1.0f}});
    const FixedSimilarity fixed(sparse);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(fixed.at(r, c), static_cast<std::int64_t>(std::nearbyint(
                                          static_cast<double>(sparse.at(r, c)) * RefinementObjective::similarityScale)))
                << r << " " << c;
}

// A bound on the conserved entries refuses a move only if the exact counts
// would: that needs every objective to grow with the conserved entries
// while the induced ones stay, up to the point where they are all conserved.
TEST(RefinementObjectiveTest, NeverFallsAsConservedEntriesRise)
{
    struct Case {
        Objective kind;
        double weight;
        std::int64_t smallerEdgeCount;
        std::int64_t inducedEntries;
    };
    const Case cases[] = {{Objective::S3, 0, 40, 50}, {Objective::S3, 0, 40, 81}, {Objective::S3, 0.3, 7, 14},
                          {Objective::EC, 0, 40, 50}, {Objective::EC, 0.6, 25, 31}, {Objective::ICS, 0, 40, 50},
                          {Objective::ICS, 1.0, 10, 9},  {Objective::S3, 0, 0, 0},   {Objective::ICS, 0, 3, 0}};
    for (const Case& c : cases) {
        RefinementObjective objective;
        objective.kind = c.kind;
        objective.similarityWeight = c.weight;
        objective.smallerEdgeCount = c.smallerEdgeCount;
        objective.g1NodeCount = 5;
        TrackedCounts counts;
        counts.inducedEntries = c.inducedEntries;
        counts.similaritySum = 3 * static_cast<std::int64_t>(RefinementObjective::similarityScale);
        double previous = objective.value(counts);
        for (counts.conservedEntries = 1; counts.conservedEntries <= c.inducedEntries; ++counts.conservedEntries) {
            const double value = objective.value(counts);
            ASSERT_GE(value, previous) << "objective " << static_cast<int>(c.kind) << " at "
                                       << counts.conservedEntries << " conserved entries";
            previous = value;
        }
    }
}

// The acceptance test compares a chance with the interpolated exp of a
// delta; a larger delta must never get a smaller value, beyond the margin
// the bound leaves for rounding at the table's steps.
TEST(PortableExpTest, TableExpNeverFallsAsItsArgumentRises)
{
    double previous = tableExp(-41);
    for (int i = -41 * 4096; i <= 0; ++i) {
        const double value = tableExp(i / 4096.0);
        ASSERT_GE(value, previous * (1 - 1e-12)) << "at " << i / 4096.0;
        previous = std::max(previous, value);
    }
}

// Edge text with a few hubs joined to a random half or more of the nodes.
std::string edgesWithHubs(std::mt19937& random, int nodes, int edges, int hubs)
{
    std::string text = randomEdges(random, nodes, edges, true);
    std::ostringstream more;
    for (int h = 0; h < hubs; ++h) {
        const int hub = static_cast<int>(random() % nodes);
        for (int v = 0; v < nodes; ++v)
            if (random() % 3 != 0)
                more << "n" << hub << "\tn" << v << "\n";
    }
    return text + more.str();
}

struct AdjacencyCase {
    const char* name;
    std::string edges;
};

void PrintTo(const AdjacencyCase& c, std::ostream* out) { *out << c.name; }

std::vector<AdjacencyCase> adjacencyCases()
{
    std::mt19937 random(11);
    return {
        {"RandomWithSelfLoops", randomEdges(random, 300, 900, true)},
        {"Hubs", edgesWithHubs(random, 500, 400, 3)},
        {"Dense", randomEdges(random, 60, 1500, true)},
        // A row of thousands of keys, its self-loop among them: its table
        // grows many times before no bucket holds more than four.
        {"HubWithSelfLoop", "n0\tn0\n" + edgesWithHubs(random, 3000, 100, 0) + [] {
             std::string star;
             for (int v = 1; v < 3000; ++v)
                 star += "n0\tn" + std::to_string(v) + "\n";
             return star;
         }()},
        {"OneNodeWithALoop", "n0\tn0\n"},
        {"TwoNodes", "n0\tn1\n"},
        {"Empty", ""},
    };
}

class AdjacencyTestTest : public ::testing::TestWithParam<AdjacencyCase> {};

// Every form, tested on every pair of nodes, including a node with itself,
// both by single tests and through the row views the walks use (two rows
// at once, the second that of the next node).
TEST_P(AdjacencyTestTest, EveryFormAnswersLikeTheRowsOnEveryPair)
{
    const Network network = networkFrom(GetParam().edges);
    const FlatGraph flat(network);
    const AdjacencyTest bitMatrix(flat, AdjacencyTest::Kind::BitMatrix);
    const AdjacencyTest rowTables(flat, AdjacencyTest::Kind::RowTables);
    const AdjacencyTest edgeTable(flat, AdjacencyTest::Kind::EdgeTable);
    const int n = network.nodeCount;
    for (int a = 0; a < n; ++a) {
        const int next = (a + 1) % n;
        for (int b = 0; b < n; ++b) {
            const bool expected = adjacent(network, a, b);
            const bool expectedNext = adjacent(network, next, b);
            for (const AdjacencyTest* form : {&bitMatrix, &rowTables, &edgeTable}) {
                ASSERT_EQ(form->adjacent(a, b), expected) << a << " " << b;
                const auto [inRow, inNextRow] = form->withRows(a, next, [b](const auto& row, const auto& nextRow) {
                    return std::pair<bool, bool>(row.contains(b), nextRow.contains(b));
                });
                ASSERT_EQ(inRow, expected) << a << " " << b;
                ASSERT_EQ(inNextRow, expectedNext) << next << " " << b;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Graphs, AdjacencyTestTest, ::testing::ValuesIn(adjacencyCases()),
                         [](const ::testing::TestParamInfo<AdjacencyCase>& info) { return std::string(info.param.name); });

// Each size picks its form; the largest node ids a row table holds (16-bit
// keys) and a network past them: every edge, self-loop and a sample of
// non-edges of each row, against the row itself.
TEST(AdjacencyTestSizes, EachSizeGetsItsFormAndTheLargestIdsAnswerLikeTheRows)
{
    const struct {
        int nodes;
        AdjacencyTest::Kind kind;
    } sizes[] = {{AdjacencyTest::largestBitMatrixNodes, AdjacencyTest::Kind::BitMatrix},
                 {AdjacencyTest::largestRowTableNodes, AdjacencyTest::Kind::RowTables},
                 {AdjacencyTest::largestRowTableNodes + 1, AdjacencyTest::Kind::EdgeTable}};
    std::mt19937 random(5);
    for (const auto& size : sizes) {
        const Network network = networkFrom(edgesWithHubs(random, size.nodes, 2 * size.nodes, 1));
        const FlatGraph flat(network);
        ASSERT_EQ(AdjacencyTest::kindFor(flat), size.kind) << size.nodes;
        const AdjacencyTest chosen(flat);
        for (int a = 0; a < network.nodeCount; ++a) {
            for (int b : network.neighbors[a])
                ASSERT_TRUE(chosen.adjacent(a, b)) << a << " " << b;
            for (int probe = 0; probe < 8; ++probe) {
                const int b = static_cast<int>(random() % network.nodeCount);
                ASSERT_EQ(chosen.adjacent(a, b), adjacent(network, a, b)) << a << " " << b;
            }
            ASSERT_EQ(chosen.adjacent(a, a), adjacent(network, a, a)) << a;
        }
    }
}

TEST(PortableExpTest, AgreesWithTheLibraryToRoundingOverTheAcceptanceRange)
{
    for (double x = -45; x <= 0; x += 0.0137)
        EXPECT_NEAR(portableExp(x), std::exp(x), std::exp(x) * 1e-14) << x;
    EXPECT_EQ(portableExp(0), 1.0);
    EXPECT_EQ(portableExp(-1000), 0.0);
    EXPECT_EQ(portableExp(std::nan("")), 0.0);
    for (double x = -39.99; x <= 0; x += 0.00731)
        EXPECT_NEAR(tableExp(x), std::exp(x), std::exp(x) * 3e-6) << x;
    EXPECT_EQ(tableExp(-41), 0.0);
    EXPECT_EQ(tableExp(0), 1.0);
}

// The acceptance rule's test straight from its definition.
bool plainRefusal(double x, double chance)
{
    return x < -40 || chance >= tableExp(x);
}

// The threshold must answer as the direct test does on every exponent and
// chance, above all where they meet: chances equal to the table's values
// and an ulp either side, exponents at the table's steps, the band's edges
// (a step of the chance's mantissa), -40, -0, the chances 0 and nearly 1,
// and the chance scaled down as the bounds scale it.
TEST(ChanceThresholdTest, AnswersLikeTheDirectTestOnEveryInput)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponentDraw(-45, 0);
    const auto expectSame = [](double x, double chance) {
        const ChanceThreshold threshold(chance);
        for (const double scaled : {chance, chance * (1 - 1e-9)})
            ASSERT_EQ(threshold.refuses(x, scaled), plainRefusal(x, scaled)) << x << " " << chance << " " << scaled;
    };
    RandomStream stream(5);
    for (int i = 0; i < 200000; ++i) {
        const double x = exponentDraw(random);
        const double chance = stream.unit();
        expectSame(x, chance);
        const double meeting = tableExp(x);
        for (const double near : {meeting, std::nextafter(meeting, 0.0), std::nextafter(meeting, 1.0),
                                  meeting * (1 + 1e-5), meeting * (1 - 1e-5)})
            expectSame(x, near);
    }
    for (int i = -40 * 256 - 2; i <= 1; ++i) {
        const double x = i / 256.0;
        for (const double chance : {tableExp(x), std::nextafter(tableExp(x), 0.0), std::nextafter(tableExp(x), 1.0)})
            expectSame(x, chance);
        expectSame(std::nextafter(x, 0.0), tableExp(x));
        expectSame(std::nextafter(x, -50.0), tableExp(x));
    }
    for (int binary = -60; binary < 0; ++binary) {
        for (int step = 0; step <= 256; ++step) {
            const double edge = std::ldexp(1 + step / 256.0, binary);
            for (const double chance : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1.0)}) {
                const double lnChance = std::log(chance);
                for (const double offset : {-2e-4, -1e-4, -1e-6, 0.0, 1e-6, 1e-4, 2e-4})
                    expectSame(lnChance + offset, chance);
            }
        }
    }
    for (const double chance : {0.0, 1e-300, std::ldexp(1.0, -53), 0.5, std::nextafter(1.0, 0.0)})
        for (const double x : {-1000.0, -40.0, std::nextafter(-40.0, 0.0), -39.0, -1.0, -1e-12, -0.0, 0.0})
            expectSame(x, chance);
}

TEST(RandomStreamTest, SameSeedSameStreamAndRangesStayInBounds)
{
    RandomStream a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
    for (int i = 0; i < 10000; ++i) {
        EXPECT_LT(a.below(3), 3u);
        const double u = a.unit();
        EXPECT_TRUE(u >= 0 && u < 1);
    }
    EXPECT_EQ(a.below(1), 0u);
}

TEST(StartFillTest, MostSimilarFreeNodeFirstThenLowestFreeIndex)
{
    SparseSimilarity similarity(4);
    similarity.setRow(0, {{1, 0.5f}, {3, 0.9f}});
    similarity.setRow(2, {{3, 0.8f}, {4, 0.8f}, {5, 0.8f}});
    similarity.setRow(3, {{2, 0.7f}});
    std::vector<int> mapping = {-1, 3, -1, -1};
    fillUnaligned(mapping, 6, similarity);
    // Node 0's best listed node 3 is taken, so it takes 1; node 2 ties on
    // 4 and 5 and takes the lower; node 3's listed node is free.
    EXPECT_EQ(mapping, (std::vector<int>{1, 3, 4, 2}));

    std::vector<int> unlisted = {-1, 0, -1};
    fillUnaligned(unlisted, 4, SparseSimilarity(3));
    EXPECT_EQ(unlisted, (std::vector<int>{1, 0, 2}));
}

TEST(SimilarityWeightTest, GivenWeightElseOneMinusAlphaClampedWhenScoresAreRead)
{
    struct Case {
        double alpha;
        std::optional<double> given;
        bool read;
        double expected;
    };
    const Case cases[] = {{0.7, std::nullopt, true, 1 - 0.7}, {0.7, std::nullopt, false, 0},
                          {1, std::nullopt, true, 0},         {1.5, std::nullopt, true, 0},
                          {-2, std::nullopt, true, 1},         {std::nan(""), std::nullopt, true, 0},
                          {0.7, 0.0, true, 0},                 {1, 0.25, true, 0.25}};
    for (const Case& c : cases) {
        CommandLine options;
        options.run.alpha = c.alpha;
        options.similarityWeight = c.given;
        EXPECT_EQ(similarityWeightOf(options, c.read), c.expected) << c.alpha;
    }
}

class AnnealerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 random(5);
        first = networkFrom(randomEdges(random, 60, 180, true));
        second = networkFrom(randomEdges(random, 80, 260, true));
        similarity = randomSimilarity(random, first.nodeCount, second.nodeCount);
        start = randomMapping(random, first.nodeCount, second.nodeCount);
    }

    SearchOutcome run(const SearchProblem& problem, std::uint64_t seed, SearchBudget budget)
    {
        Annealer annealer(problem, start, seed);
        return annealer.run(budget, neverStop, [](const SearchProgress&) {});
    }

    Network first, second;
    SparseSimilarity similarity;
    std::vector<int> start;
    std::atomic<bool> neverStop{false};
};

TEST_F(AnnealerTest, StepBudgetAndSeedGiveTheSameResult)
{
    const SearchProblem problem(first, second, similarity, Objective::S3, 0.3);
    const SearchOutcome once = run(problem, 42, SearchBudget{std::nullopt, 20000});
    const SearchOutcome again = run(problem, 42, SearchBudget{std::nullopt, 20000});
    const SearchOutcome other = run(problem, 43, SearchBudget{std::nullopt, 20000});
    EXPECT_EQ(once.mapping, again.mapping);
    EXPECT_EQ(once.last.bestValue, again.last.bestValue);
    EXPECT_NE(once.mapping, other.mapping);
    EXPECT_EQ(once.last.moves, 20000u);
}

TEST_F(AnnealerTest, SeveralChainsRepeatForASeedAndMakeTheirMovesEach)
{
    const SearchProblem problem(first, second, similarity, Objective::S3, 0);
    auto runChains = [&](std::uint64_t seed) {
        Annealer annealer(problem, start, seed, 3);
        return annealer.run(SearchBudget{std::nullopt, 600000}, neverStop, [](const SearchProgress&) {});
    };
    const SearchOutcome once = runChains(4);
    const SearchOutcome again = runChains(4);
    EXPECT_EQ(once.mapping, again.mapping);
    EXPECT_EQ(once.last.moves, 3u * 600000u);
    const SearchState result(problem, once.mapping);
    EXPECT_DOUBLE_EQ(result.value(), once.last.bestValue);
    EXPECT_GE(once.last.bestValue, once.startValue);
}

TEST_F(AnnealerTest, ResultIsTheBestSeenAndNeverWorseThanTheStart)
{
    for (const Objective kind : {Objective::S3, Objective::EC, Objective::ICS}) {
        const SearchProblem problem(first, second, similarity, kind, 0.2);
        const SearchOutcome outcome = run(problem, 9, SearchBudget{std::nullopt, 30000});
        const SearchState result(problem, outcome.mapping);
        EXPECT_DOUBLE_EQ(result.value(), outcome.last.bestValue);
        EXPECT_EQ(result.counts(), outcome.last.bestCounts);
        EXPECT_GE(outcome.last.bestValue, outcome.startValue);
        EXPECT_GT(outcome.last.bestValue, outcome.startValue) << "a random start is easy to improve";
    }
}

// A budget of hundreds of thousands of moves per node splits into several
// anneals, each from the start: the best of the earlier ones must survive
// every restart, for one chain and for several.
TEST(AnnealerRestartTest, BestOfEveryAnnealSurvivesTheRestarts)
{
    std::mt19937 random(11);
    const Network first = networkFrom(randomEdges(random, 8, 14, true));
    const Network second = networkFrom(randomEdges(random, 10, 20, true));
    const SparseSimilarity similarity = randomSimilarity(random, first.nodeCount, second.nodeCount);
    const std::vector<int> start = randomMapping(random, first.nodeCount, second.nodeCount);
    const std::atomic<bool> neverStop{false};
    const SearchProblem problem(first, second, similarity, Objective::S3, 0.1);
    for (const int chains : {1, 2}) {
        auto runOnce = [&] {
            Annealer annealer(problem, start, 7, chains);
            return annealer.run(SearchBudget{std::nullopt, 2000000}, neverStop, [](const SearchProgress&) {});
        };
        const SearchOutcome once = runOnce();
        const SearchOutcome again = runOnce();
        EXPECT_EQ(once.mapping, again.mapping) << chains;
        const SearchState result(problem, once.mapping);
        EXPECT_EQ(result.counts(), once.last.bestCounts) << chains;
        EXPECT_DOUBLE_EQ(result.value(), once.last.bestValue) << chains;
        EXPECT_GE(once.last.bestValue, once.startValue) << chains;
    }
}

TEST_F(AnnealerTest, OptimalStartIsKept)
{
    // An alignment of a network with itself, node for node, is optimal for
    // every objective; a search must hand it back unchanged in value.
    const SearchProblem problem(first, first, SparseSimilarity(first.nodeCount), Objective::S3, 0);
    std::vector<int> identity(first.nodeCount);
    for (int i = 0; i < first.nodeCount; ++i)
        identity[i] = i;
    Annealer annealer(problem, identity, 3);
    const SearchOutcome outcome = annealer.run(SearchBudget{std::nullopt, 5000}, neverStop, [](const SearchProgress&) {});
    EXPECT_EQ(outcome.startValue, 1.0);
    EXPECT_EQ(outcome.last.bestValue, 1.0);
}

TEST_F(AnnealerTest, BrokenEdgesOfANearlyOptimalStartAreRepaired)
{
    // The identity alignment of a network with itself, with a few pairs of
    // nodes exchanged: every broken edge touches an exchanged node, and a
    // short, cold search must find the repairs for any seed.
    const SearchProblem problem(first, first, SparseSimilarity(first.nodeCount), Objective::EC, 0);
    std::vector<int> nearlyIdentity(first.nodeCount);
    for (int i = 0; i < first.nodeCount; ++i)
        nearlyIdentity[i] = i;
    for (const auto& [a, b] : {std::pair{3, 41}, std::pair{17, 29}, std::pair{50, 8}})
        std::swap(nearlyIdentity[a], nearlyIdentity[b]);
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        Annealer annealer(problem, nearlyIdentity, seed);
        const SearchOutcome outcome =
            annealer.run(SearchBudget{std::nullopt, 6000}, neverStop, [](const SearchProgress&) {});
        EXPECT_LT(outcome.startValue, 1.0) << seed;
        EXPECT_EQ(outcome.last.bestValue, 1.0) << seed;
    }
}

TEST_F(AnnealerTest, BudgetsAndStopFlagEndTheSearch)
{
    const SearchProblem problem(first, second, similarity, Objective::S3, 0);
    EXPECT_EQ(run(problem, 1, SearchBudget{std::nullopt, 0}).last.moves, 0u);
    EXPECT_EQ(run(problem, 1, SearchBudget{std::nullopt, 1500}).last.moves, 1500u);
    EXPECT_EQ(run(problem, 1, SearchBudget{0.0, std::nullopt}).last.moves, 0u);
    // Both budgets: the smaller one ends it.
    EXPECT_EQ(run(problem, 1, SearchBudget{1000.0, 777}).last.moves, 777u);

    std::atomic<bool> stopNow{true};
    Annealer annealer(problem, start, 1);
    const SearchOutcome stopped = annealer.run(SearchBudget{1000.0, std::nullopt}, stopNow, [](const SearchProgress&) {});
    EXPECT_TRUE(stopped.stoppedEarly);
    EXPECT_EQ(stopped.mapping, start);
}

}  // namespace
