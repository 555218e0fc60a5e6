// The neighbourhood reassignment: the assignment solver against brute force,
// each plan the best placement of its set for the conserved edges, the
// tracked counts against a plain recount after many plans mixed with moves
// and swaps, and the annealer with reassignments reproducible and never
// worse than its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Annealer.h"
#include "MaxWeightAssignment.h"
#include "NeighbourhoodReassign.h"
#include "Network.h"
#include "RandomStream.h"
#include "RandomSearchInputs.h"
#include "SearchMoves.h"
#include "SearchState.h"
#include "TestSupport.h"

namespace {

// The best total weight over every assignment of rows to distinct columns.
double bruteForceBest(const std::vector<double>& weight, int rows, int columns)
{
    // Marks the columns held by the rows placed so far. Each is released after its branch returns,
    // so every choice of distinct columns is tried; for 6 rows and 8 columns that is 20160
    // assignments, which is why the shapes stay small.
    std::vector<char> used(columns, 0);
    // Starting at minus infinity lets an all-negative matrix report its true best. With no rows
    // the first call reaches the end at once and the result is 0.
    double best = -std::numeric_limits<double>::infinity();
    std::function<void(int, double)> extend = [&](int row, double total) {
        if (row == rows) {
            best = std::max(best, total);
            return;
        }
        for (int j = 0; j < columns; ++j) {
            if (used[j])
                continue;
            used[j] = 1;
            extend(row + 1, total + weight[static_cast<std::size_t>(row) * columns + j]);
            used[j] = 0;
        }
    };
    extend(0, 0.0);
    return best;
}

// Small integer weights, so that sums are exact and ties are common; a
// narrow range of values makes most entries tie.
TEST(MaxWeightAssignmentTest, EqualsBruteForceOnSmallMatricesWithTies)
{
    // No shape has more rows than columns, since each row needs a column of its own. The shapes
    // with zero rows check that an empty answer comes back.
    const struct {
        int rows, columns, lowest, highest;
    } shapes[] = {{0, 0, 0, 0}, {0, 3, 0, 5}, {1, 1, -3, 3}, {1, 5, 0, 9}, {2, 2, 0, 1}, {3, 3, 0, 1},
                  {3, 6, -2, 2}, {4, 4, 0, 2}, {5, 7, 0, 3}, {6, 6, -5, 20}, {6, 8, 0, 1}};
    std::mt19937 random(20261223);
    // One solver serves every shape and round, so anything it keeps from a larger or smaller
    // matrix would show up as a wrong answer.
    MaxWeightAssignment solver;
    for (const auto& shape : shapes) {
        for (int round = 0; round < 40; ++round) {
            std::vector<double> weight(static_cast<std::size_t>(shape.rows) * shape.columns);
            // The remainder is cast to int before it is added because the generator's results are
            // unsigned, and adding them to a negative lowest would wrap. For lowest -2 and highest
            // 2 the remainder is 0 to 4 and the weight -2 to 2.
            for (double& w : weight)
                w = shape.lowest + static_cast<int>(random() % (shape.highest - shape.lowest + 1));
            const std::vector<int> column = solver.solve(weight, shape.rows, shape.columns);
            ASSERT_EQ(static_cast<int>(column.size()), shape.rows);
            std::set<int> distinct(column.begin(), column.end());
            ASSERT_EQ(static_cast<int>(distinct.size()), shape.rows) << "two rows share a column";
            double total = 0;
            for (int i = 0; i < shape.rows; ++i) {
                ASSERT_GE(column[i], 0);
                ASSERT_LT(column[i], shape.columns);
                total += weight[static_cast<std::size_t>(i) * shape.columns + column[i]];
            }
            if (shape.rows > 0) {
                // Totals are compared and not columns, because with ties several assignments are
                // equally good. Exact equality works as the weights are small whole numbers.
                EXPECT_EQ(total, bruteForceBest(weight, shape.rows, shape.columns))
                    << shape.rows << "x" << shape.columns << " round " << round;
            }
        }
    }
}

// The counts from a set of the g2 edges (each end of an edge, a self-loop
// once), apart from every structure the search keeps.
TrackedCounts plainCounts(const Network& g1, const Network& g2, const SparseSimilarity* similarity,
                          const std::vector<int>& mapping)
{
    // Holds ordered pairs: an edge between w and y gives both (w, y) and (y, w), a self-loop just
    // (w, w). The counts below are therefore in row entries, where an ordinary edge weighs two and
    // a loop one.
    std::set<std::pair<int, int>> g2Edges;
    for (int w = 0; w < g2.nodeCount; ++w)
        for (int y : g2.neighbors[w])
            g2Edges.emplace(w, y);
    std::vector<char> aligned(g2.nodeCount, 0);
    for (int image : mapping)
        aligned[image] = 1;
    TrackedCounts counts;
    for (int u = 0; u < g1.nodeCount; ++u) {
        // A g1 entry counts when the images of its two ends are joined in g2. A loop in g1 is
        // conserved only if the image has a loop as well.
        for (int x : g1.neighbors[u])
            counts.conservedEntries += g2Edges.count({mapping[u], mapping[x]});
        // Each pair is scaled by 2 to the power 32 and rounded by itself before it is added, so
        // the sum is a whole number that does not depend on the order of the nodes. A similarity
        // of 0.5 adds 2147483648. Without a similarity the sum stays 0.
        if (similarity)
            counts.similaritySum += static_cast<std::int64_t>(
                std::nearbyint(static_cast<double>(similarity->at(u, mapping[u])) * 4294967296.0));
    }
    // An entry is induced when both of its ends are images of some g1 node, whether or not g1 has
    // an edge there.
    for (const auto& [w, y] : g2Edges)
        counts.inducedEntries += aligned[w] && aligned[y];
    return counts;
}

// Applies a plan in its order, checking on the way that the owner of each
// target is free or a node of the plan still to come.
void applyPlan(SearchState& state, const std::vector<NeighbourhoodReassign::Placement>& plan)
{
    std::set<int> targets;
    std::vector<char> planned(state.mapping().size(), 0), done(state.mapping().size(), 0);
    // The whole plan is marked before any of it is applied, since the second pass must know which
    // owners have a placement of their own later on.
    for (const auto& [u, target] : plan) {
        ASSERT_TRUE(targets.insert(target).second) << "two nodes planned onto " << target;
        ASSERT_NE(state.mapping()[u], target) << "a placement that changes nothing";
        planned[u] = 1;
    }
    for (const auto& [u, target] : plan) {
        done[u] = 1;
        // An earlier swap may already have brought the node here. If u sits on a and v on b and
        // the plan is u to b, then v to a, the first step settles both and the second has nothing
        // left to do.
        if (state.mapping()[u] == target)
            continue;
        const int v = state.ownerOf(target);
        // Pushing out a node that is not in the plan, or one already settled, would leave it
        // somewhere the plan never chose.
        ASSERT_TRUE(v < 0 || (planned[v] && !done[v])) << "the owner of " << target << " is not still to come";
        moveOrSwap(state, u, target);
    }
}

struct RecountCase {
    const char* name;
    Objective kind;
    // The share of similarity in the objective; with 0 the recount leaves similarity out
    // altogether.
    double weight;
    bool selfLoops;
    // Either may be the larger, as the test itself picks the smaller network as g1.
    int nodes1, nodes2;
    int setSize;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name where it
// would otherwise dump the struct's bytes.
void PrintTo(const RecountCase& c, std::ostream* out) { *out << c.name; }

class ReassignRecountTest : public ::testing::TestWithParam<RecountCase> {};

// Plans kept or undone, between random moves and swaps: the tracked counts
// and the objective always equal the plain recount.
TEST_P(ReassignRecountTest, CountsEqualAPlainRecountAfterManyPlans)
{
    const RecountCase& c = GetParam();
    std::mt19937 random(20261224);
    int changed = 0;
    for (int round = 0; round < 4; ++round) {
        const Network first = networkFrom(randomEdges(random, c.nodes1, c.nodes1 * 3, c.selfLoops));
        const Network second = networkFrom(randomEdges(random, c.nodes2, c.nodes2 * 3, c.selfLoops));
        // Each g1 node needs a g2 node of its own, so g1 must not be the larger. The decision uses
        // the node counts of the networks actually built, not the numbers in the case.
        const bool swapped = second.nodeCount < first.nodeCount;
        const Network& g1 = swapped ? second : first;
        const Network& g2 = swapped ? first : second;
        const SparseSimilarity similarity = randomSimilarity(random, g1.nodeCount, g2.nodeCount);
        const SearchProblem problem(g1, g2, similarity, c.kind, c.weight);
        const SparseSimilarity* weighed = c.weight > 0 ? &similarity : nullptr;
        SearchState state(problem, randomMapping(random, g1.nodeCount, g2.nodeCount));
        // Kept for all 400 steps of the round, so whatever it carries over from one plan to the
        // next is tested while the state changes in between.
        NeighbourhoodReassign reassign(problem, c.setSize);
        RandomStream stream(static_cast<std::uint64_t>(round) + 11);
        for (int step = 0; step < 400; ++step) {
            for (int move = 0; move < 3; ++move) {
                const int u = static_cast<int>(random() % g1.nodeCount);
                const int target = static_cast<int>(random() % g2.nodeCount);
                if (target != state.mapping()[u])
                    moveOrSwap(state, u, target);
            }
            // A copy and not a reference, because the undo below needs the partners as they were
            // before the plan.
            const std::vector<int> before = state.mapping();
            const std::vector<NeighbourhoodReassign::Placement> plan = reassign.plan(state, stream);
            changed += !plan.empty();
            applyPlan(state, plan);
            // Every second plan is taken back by sending its nodes, in the same order, to their
            // former partners. This passes through applyPlan too, so the reverse must meet the
            // same ordering rules, and the mapping must come back exactly.
            if (step % 2 == 1) {
                std::vector<NeighbourhoodReassign::Placement> undo;
                for (const auto& [u, target] : plan)
                    undo.emplace_back(u, before[u]);
                applyPlan(state, undo);
                ASSERT_EQ(state.mapping(), before) << "step " << step;
            }
            const TrackedCounts plain = plainCounts(g1, g2, weighed, state.mapping());
            ASSERT_EQ(state.counts(), plain) << "round " << round << " step " << step;
            // Compared without a tolerance: the objective is computed from whole-number counts, so
            // equal counts must give the same value to the last bit.
            ASSERT_EQ(state.value(), problem.objective.value(plain));
        }
    }
    // The four rounds make 1600 plans. With a single g1 node there is too little to rearrange, so
    // that case is excused; elsewhere this catches a planner that passes by doing nothing.
    if (c.nodes1 > 1 && c.nodes2 > 1) {
        EXPECT_GT(changed, 100) << "random alignments should leave plans plenty to change";
    }
}

// The cases with the second network smaller make the test swap the two. A set size of 128 against
// 30 nodes asks for more than there are, and a size of 1 leaves one node to place at a time.
INSTANTIATE_TEST_SUITE_P(
    EveryObjective, ReassignRecountTest,
    ::testing::Values(RecountCase{"S3", Objective::S3, 0, false, 30, 45, 8},
                      RecountCase{"S3SelfLoopsLargeSet", Objective::S3, 0, true, 30, 45, 128},
                      RecountCase{"S3SimilaritySelfLoopsSecondSmaller", Objective::S3, 0.4, true, 50, 35, 6},
                      RecountCase{"EC", Objective::EC, 0, true, 25, 60, 5},
                      RecountCase{"ECSimilarity", Objective::EC, 0.7, false, 40, 40, 10},
                      RecountCase{"ICS", Objective::ICS, 0, true, 40, 40, 7},
                      RecountCase{"ICSSimilaritySecondSmaller", Objective::ICS, 1.0, true, 60, 20, 4},
                      RecountCase{"SetOfOne", Objective::S3, 0.2, true, 20, 30, 1},
                      RecountCase{"OneNodeEachButALoop", Objective::S3, 0.5, true, 1, 2, 8},
                      // No free g2 node: the set can only permute its partners.
                      RecountCase{"EqualSizes", Objective::S3, 0, false, 30, 30, 12}),
    [](const ::testing::TestParamInfo<RecountCase>& info) { return std::string(info.param.name); });

// For EC no edge joins two nodes of the set, so the plan must reach the best
// conserved count of every placement of the set on its candidates, which a
// brute force over all of them finds.
TEST(ReassignOptimalityTest, PlanReachesTheBestPlacementOfItsSet)
{
    std::mt19937 random(20261225);
    for (const bool selfLoops : {false, true}) {
        for (int round = 0; round < 30; ++round) {
            const Network g1 = networkFrom(randomEdges(random, 14, 30, selfLoops));
            const Network g2 = networkFrom(randomEdges(random, 20, 60, selfLoops));
            const SearchProblem problem(g1, g2, SparseSimilarity(g1.nodeCount), Objective::EC, 0);
            SearchState state(problem, randomMapping(random, g1.nodeCount, g2.nodeCount));
            NeighbourhoodReassign reassign(problem, 4);
            RandomStream stream(static_cast<std::uint64_t>(round));
            // Planning must leave the state as it was: the checks and the brute force below still
            // read the old mapping, and the plan is applied only after them.
            const std::vector<NeighbourhoodReassign::Placement> plan = reassign.plan(state, stream);
            const std::vector<int> set = reassign.lastSet();
            const std::vector<int> candidates = reassign.lastCandidates();
            ASSERT_FALSE(set.empty());
            for (std::size_t i = 0; i < set.size(); ++i) {
                ASSERT_EQ(candidates[i], state.mapping()[set[i]]) << "S's partners come first";
                for (std::size_t k = i + 1; k < set.size(); ++k) {
                    const auto& row = g1.neighbors[set[i]];
                    ASSERT_EQ(std::find(row.begin(), row.end(), set[k]), row.end()) << "neighbours in S";
                }
            }
            // Past the set's own partners, each candidate must be a free g2 node. Otherwise a
            // placement could take the partner of a node outside the set.
            for (std::size_t j = set.size(); j < candidates.size(); ++j)
                ASSERT_LT(state.ownerOf(candidates[j]), 0) << "an added candidate is held";

            std::int64_t best = -1;
            std::vector<int> mapping = state.mapping();
            std::vector<char> used(candidates.size(), 0);
            // Tries every placement of the set on distinct candidates and recounts each in full,
            // with the nodes outside the set left where they are. The entry in mapping is not
            // restored after a try, as the next try overwrites it before any recount.
            std::function<void(std::size_t)> place = [&](std::size_t i) {
                if (i == set.size()) {
                    best = std::max(best, plainCounts(g1, g2, nullptr, mapping).conservedEntries);
                    return;
                }
                for (std::size_t j = 0; j < candidates.size(); ++j) {
                    if (used[j])
                        continue;
                    used[j] = 1;
                    mapping[set[i]] = candidates[j];
                    place(i + 1);
                    used[j] = 0;
                }
            };
            place(0);
            applyPlan(state, plan);
            // Only the count is compared, since several placements may reach the same best.
            EXPECT_EQ(state.counts().conservedEntries, best) << "round " << round << " loops " << selfLoops;
        }
    }
}

// Budgets long enough for the late reassignment batches of the annealer.
TEST(ReassignAnnealerTest, ReproducibleForASeedAndNeverWorseThanTheStart)
{
    std::mt19937 random(20261226);
    const Network g1 = networkFrom(randomEdges(random, 60, 200, true));
    const Network g2 = networkFrom(randomEdges(random, 90, 320, true));
    const std::vector<int> start = randomMapping(random, g1.nodeCount, g2.nodeCount);
    const std::atomic<bool> neverStop{false};
    for (const Objective kind : {Objective::S3, Objective::EC, Objective::ICS}) {
        const SearchProblem problem(g1, g2, SparseSimilarity(g1.nodeCount), kind, 0);
        const SearchState startState(problem, start);
        std::vector<int> first;
        for (int run = 0; run < 2; ++run) {
            // Each run gets a fresh annealer with the same start and seed, so nothing can leak
            // from the first run into the second.
            Annealer annealer(problem, start, 5);
            // With the first limit unset and a stop flag that is never raised, the move count
            // alone ends the run. The result then depends on the seed and not on the speed of the
            // machine, which the comparison of the two runs relies on.
            const SearchOutcome outcome =
                annealer.run(SearchBudget{std::nullopt, 2000000}, neverStop, [](const SearchProgress&) {});
            EXPECT_GE(outcome.last.bestValue, startState.value());
            EXPECT_EQ(outcome.last.moves, 2000000u);
            // A state built anew from the returned mapping, so its counts cannot inherit an error
            // that built up during the run.
            const SearchState result(problem, outcome.mapping);
            EXPECT_EQ(result.counts(), plainCounts(g1, g2, nullptr, outcome.mapping));
            EXPECT_EQ(result.counts(), outcome.last.bestCounts);
            if (run == 0)
                first = outcome.mapping;
            else
                EXPECT_EQ(outcome.mapping, first) << "the same seed gave another result";
        }
    }
}

}  // namespace
