// The seam repair: a shifted block is re-placed from its anchors, the plan
// is always a valid re-placement whose counts, once applied, equal a plain
// recount, the gate leaves poorly conserved alignments alone, and the
// annealer mends a seam that single moves cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Annealer.h"
#include "Network.h"
#include "RandomStream.h"
#include "SearchMoves.h"
#include "SearchState.h"
#include "SeamRepair.h"
#include "TestSupport.h"

namespace {

// A ring of 60 nodes with chords to the second neighbour, and two 6-cliques
// a and b whose node i hangs on ring node i (a) or 30 + i (b); with
// `freeClique`, a third clique c joined to nothing.
std::string ringWithCliques(bool freeClique)
{
    std::ostringstream text;
    for (int i = 0; i < 60; ++i)
        text << "m" << i << "\tm" << (i + 1) % 60 << "\nm" << i << "\tm" << (i + 2) % 60 << "\n";
    for (const char* clique : freeClique ? std::vector<const char*>{"a", "b", "c"} : std::vector<const char*>{"a", "b"})
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                text << clique << i << "\t" << clique << j << "\n";
    for (int i = 0; i < 6; ++i)
        text << "a" << i << "\tm" << i << "\nb" << i << "\tm" << 30 + i << "\n";
    return text.str();
}

// The g2 node of each g1 node's namesake, with the named g1 nodes sent to
// the namesakes of `shifted` instead.
std::vector<int> namesakesShifted(const Network& g1, const Network& g2,
                                  const std::vector<std::pair<std::string, std::string>>& shifted)
{
    std::vector<int> mapping(g1.nodeCount);
    for (int u = 0; u < g1.nodeCount; ++u)
        mapping[u] = g2.findNode(g1.nameOf(u));
    for (const auto& [from, to] : shifted)
        mapping[g1.findNode(from)] = g2.findNode(to);
    return mapping;
}

std::vector<int> namesakes(const Network& g1, const Network& g2) { return namesakesShifted(g1, g2, {}); }

std::vector<std::pair<std::string, std::string>> cliqueShift(const std::string& from, const std::string& to)
{
    std::vector<std::pair<std::string, std::string>> shifted;
    for (int i = 0; i < 6; ++i)
        shifted.emplace_back(from + std::to_string(i), to + std::to_string(i));
    return shifted;
}

// Conserved and induced entries from a set of g2 edges, apart from the
// search's own counting.
TrackedCounts plainCounts(const Network& g1, const Network& g2, const std::vector<int>& mapping)
{
    std::set<std::pair<int, int>> g2Edges;
    for (int w = 0; w < g2.nodeCount; ++w)
        for (int y : g2.neighbors[w])
            g2Edges.emplace(w, y);
    std::vector<int> owner(g2.nodeCount, -1);
    for (int u = 0; u < g1.nodeCount; ++u)
        owner[mapping[u]] = u;
    TrackedCounts counts;
    for (int u = 0; u < g1.nodeCount; ++u)
        for (int x : g1.neighbors[u])
            counts.conservedEntries += g2Edges.count({mapping[u], mapping[x]});
    for (const auto& [w, y] : g2Edges)
        counts.inducedEntries += owner[w] >= 0 && owner[y] >= 0;
    return counts;
}

// Applies a plan the way the annealer does, checking on the way that every
// placement is a move to a free node or a swap with a node still to come.
void applyPlan(SearchState& state, const std::vector<SeamRepair::Placement>& plan)
{
    std::vector<char> done(state.mapping().size(), 0);
    std::set<int> targets;
    for (const auto& [u, target] : plan) {
        ASSERT_TRUE(targets.insert(target).second) << "two nodes planned onto " << target;
        ASSERT_NE(state.mapping()[u], target) << "a placement that changes nothing";
    }
    for (const auto& [u, target] : plan) {
        done[u] = 1;
        // A swap may already have put it there.
        if (state.mapping()[u] == target)
            continue;
        const int v = state.ownerOf(target);
        ASSERT_TRUE(v < 0 || !done[v]) << "the owner of " << target << " was already placed";
        moveOrSwap(state, u, target);
    }
}

struct BlockCase {
    const char* name;
    bool freeClique;
    std::vector<std::pair<std::string, std::string>> shifted;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class SeamRepairBlockTest : public ::testing::TestWithParam<BlockCase> {};

// Every edge inside the shifted cliques is conserved and every edge across
// their border broken: the plan puts each clique node back on its namesake.
TEST_P(SeamRepairBlockTest, ShiftedCliquesGoBackToTheirNamesakes)
{
    const BlockCase& c = GetParam();
    const Network g1 = networkFrom(ringWithCliques(false));
    const Network g2 = networkFrom(ringWithCliques(c.freeClique));
    const SearchProblem problem(g1, g2, SparseSimilarity(g1.nodeCount), Objective::S3, 0);
    SearchState state(problem, namesakesShifted(g1, g2, c.shifted));
    const SearchState optimum(problem, namesakes(g1, g2));
    ASSERT_LT(state.value(), optimum.value());

    SeamRepair repair(problem);
    RandomStream random(1);
    for (const bool withBrokenEdges : {false, true}) {
        SearchState repaired = state;
        const std::vector<SeamRepair::Placement> plan = repair.plan(repaired, random, withBrokenEdges);
        EXPECT_EQ(plan.size(), c.shifted.size()) << withBrokenEdges;
        applyPlan(repaired, plan);
        EXPECT_EQ(repaired.mapping(), namesakes(g1, g2)) << withBrokenEdges;
        EXPECT_EQ(repaired.counts(), plainCounts(g1, g2, repaired.mapping())) << withBrokenEdges;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seams, SeamRepairBlockTest,
    ::testing::Values(
        BlockCase{"TwoCliquesExchanged", false, [] {
                      auto shifted = cliqueShift("a", "b");
                      const auto back = cliqueShift("b", "a");
                      shifted.insert(shifted.end(), back.begin(), back.end());
                      return shifted;
                  }()},
        BlockCase{"CliqueOnAFreeCopy", true, cliqueShift("a", "c")},
        BlockCase{"CliqueRotatedInPlace", false,
                  {{"a0", "a1"}, {"a1", "a2"}, {"a2", "a3"}, {"a3", "a4"}, {"a4", "a5"}, {"a5", "a0"}}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// Too little of g1 in one conserved component, or nothing to re-place: no plan.
TEST(SeamRepairGateTest, NoPlanWithoutALargeAnchorOrWithoutABlock)
{
    const Network ring = networkFrom(ringWithCliques(false));
    // 7 is prime to the 72 nodes: a permutation, and no symmetry of the ring.
    std::vector<int> scrambled(ring.nodeCount);
    for (int u = 0; u < ring.nodeCount; ++u)
        scrambled[u] = (7 * u + 3) % ring.nodeCount;
    const struct {
        const char* name;
        Network g1, g2;
        std::vector<int> mapping;
    } cases[] = {
        {"Scrambled", ring, ring, scrambled},
        {"Optimal", ring, ring, namesakes(ring, ring)},
        {"Empty", networkFrom(""), networkFrom(""), {}},
        {"OneNodeWithALoop", networkFrom("n0\tn0\n"), networkFrom("n0\tn0\nn1\tn0\n"), {0}},
    };
    for (const auto& c : cases) {
        const SearchProblem problem(c.g1, c.g2, SparseSimilarity(c.g1.nodeCount), Objective::S3, 0);
        const SearchState state(problem, c.mapping);
        SeamRepair repair(problem);
        RandomStream random(3);
        for (const bool withBrokenEdges : {false, true})
            EXPECT_TRUE(repair.plan(state, random, withBrokenEdges).empty()) << c.name << " " << withBrokenEdges;
    }
}

// Random networks, g2 holding g1's edges and more, the start a namesake
// alignment with some nodes exchanged: after every plan (kept or undone,
// between random moves), the tracked counts equal the plain recount.
TEST(SeamRepairRecountTest, CountsEqualAPlainRecountAfterManyPlans)
{
    std::mt19937 random(20261223);
    for (const bool g2Larger : {false, true}) {
        std::ostringstream text1, extra;
        const int nodes = 80;
        for (int i = 0; i < nodes; ++i)
            text1 << "n" << i << "\tn" << (i + 1) % nodes << "\n";
        for (int i = 0; i < 3 * nodes; ++i) {
            const int a = static_cast<int>(random() % nodes);
            const int b = static_cast<int>(random() % nodes);
            text1 << "n" << a << "\tn" << b << "\n";
        }
        const int g2Nodes = g2Larger ? nodes + 20 : nodes;
        for (int i = nodes; i < g2Nodes; ++i)
            extra << "n" << i << "\tn" << random() % i << "\n";
        for (int i = 0; i < nodes; ++i)
            extra << "n" << random() % g2Nodes << "\tn" << random() % g2Nodes << "\n";
        const Network g1 = networkFrom(text1.str());
        const Network g2 = networkFrom(text1.str() + extra.str());
        ASSERT_EQ(g2.nodeCount, g2Nodes);
        const SearchProblem problem(g1, g2, SparseSimilarity(g1.nodeCount), Objective::S3, 0);
        SearchState state(problem, namesakes(g1, g2));
        SeamRepair repair(problem);
        RandomStream stream(5);
        int plans = 0;
        for (int round = 0; round < 300; ++round) {
            for (int move = 0; move < 2; ++move) {
                const int u = static_cast<int>(random() % g1.nodeCount);
                const int target = static_cast<int>(random() % g2.nodeCount);
                if (target == state.mapping()[u])
                    continue;
                moveOrSwap(state, u, target);
            }
            const std::vector<int> before = state.mapping();
            const std::vector<SeamRepair::Placement> plan = repair.plan(state, stream, round % 2 == 1);
            plans += !plan.empty();
            applyPlan(state, plan);
            ASSERT_EQ(state.counts(), plainCounts(g1, g2, state.mapping())) << "round " << round;
            if (round % 3 == 0) {
                std::vector<SeamRepair::Placement> undo;
                for (const auto& [u, target] : plan)
                    undo.emplace_back(u, before[u]);
                applyPlan(state, undo);
                ASSERT_EQ(state.mapping(), before) << "round " << round;
                ASSERT_EQ(state.counts(), plainCounts(g1, g2, state.mapping())) << "round " << round;
            }
        }
        EXPECT_GT(plans, 50) << "the alignment should stay anchored enough for plans";
    }
}

// Single moves and swaps out of a shifted clique each break more edges
// than they mend; within a short, cold budget, the annealer's repairs put
// the block back for any seed, and its best is what it reports.
TEST(SeamRepairAnnealerTest, ShiftedCliqueIsMendedWithinAShortBudget)
{
    const Network g1 = networkFrom(ringWithCliques(false));
    const Network g2 = networkFrom(ringWithCliques(true));
    const SearchProblem problem(g1, g2, SparseSimilarity(g1.nodeCount), Objective::EC, 0);
    const std::vector<int> start = namesakesShifted(g1, g2, cliqueShift("a", "c"));
    const std::atomic<bool> neverStop{false};
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        Annealer annealer(problem, start, seed);
        const SearchOutcome outcome =
            annealer.run(SearchBudget{std::nullopt, 2000}, neverStop, [](const SearchProgress&) {});
        EXPECT_LT(outcome.startValue, 1.0) << seed;
        EXPECT_EQ(outcome.last.bestValue, 1.0) << seed;
        const SearchState result(problem, outcome.mapping);
        EXPECT_EQ(result.counts(), outcome.last.bestCounts) << seed;
    }
}

}  // namespace
