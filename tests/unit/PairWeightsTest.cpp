#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "AdjacencyRows.h"
#include "PairWeights.h"

namespace {

// Random adjacency rows (ascending, symmetric, self-loops allowed).
AdjacencyRows randomRows(std::mt19937& rng, int nodes, int edges)
{
    std::vector<std::set<int>> sets(nodes);
    std::uniform_int_distribution<int> node(0, nodes - 1);
    for (int e = 0; e < edges; ++e) {
        const int a = node(rng), b = node(rng);
        sets[a].insert(b);
        sets[b].insert(a);
    }
    std::vector<std::size_t> start{0};
    std::vector<int> entries;
    for (int i = 0; i < nodes; ++i) {
        entries.insert(entries.end(), sets[i].begin(), sets[i].end());
        start.push_back(entries.size());
    }
    AdjacencyRows rows;
    rows.assign(std::move(start), std::move(entries));
    return rows;
}

// Adds `steps` random amounts below `most` to random pairs, in the table and
// in its dense twin, summed in the same order.
void addAtRandom(std::mt19937& rng, PairWeights& weights, std::vector<std::vector<float>>& dense, int steps,
                 float most)
{
    const int nodes = static_cast<int>(dense.size());
    std::uniform_int_distribution<int> node(0, nodes - 1);
    std::uniform_real_distribution<float> amount(0.0f, most);
    for (int step = 0; step < steps; ++step) {
        const int i = node(rng), j = node(rng);
        const float a = amount(rng);
        weights.add(i, j, a);
        dense[i][j] = a + dense[i][j];
        dense[j][i] = dense[i][j];
    }
}

// Edge weights kept beside the rows and created pairs kept apart must read
// like one dense symmetric matrix, after many random additions done the
// same way on both.
TEST(PairWeightsTest, MatchesADenseMatrixUnderRandomAdditions)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int nodes = 1 + round * 3;
        const AdjacencyRows rows = randomRows(rng, nodes, round * 4);
        PairWeights weights;
        weights.allocate(rows);
        weights.setEveryEdge(1);
        std::vector<std::vector<float>> dense(nodes, std::vector<float>(nodes, 0.0f));
        for (int i = 0; i < nodes; ++i)
            for (int j : rows[i])
                dense[i][j] = 1;

        addAtRandom(rng, weights, dense, 200, 3.0f);

        const PairWeights::Rows byColumn = weights.rowsByColumn(nodes);
        // The walk without a copy visits the same entries in the same order.
        std::size_t visited = 0;
        weights.forEachByColumn(nodes, [&](int i, const PairWeights::Entry& entry) {
            ASSERT_LT(visited, byColumn.entries.size());
            EXPECT_GE(visited, byColumn.start[i]);
            EXPECT_LT(visited, byColumn.start[i + 1]);
            EXPECT_EQ(entry.column, byColumn.entries[visited].column);
            EXPECT_EQ(entry.weight, byColumn.entries[visited].weight);
            ++visited;
        });
        EXPECT_EQ(visited, byColumn.entries.size());
        for (int i = 0; i < nodes; ++i) {
            std::vector<PairWeights::Entry> expected;
            for (int j = 0; j < nodes; ++j) {
                ASSERT_EQ(weights.at(i, j), dense[i][j]) << i << "," << j;
                if (dense[i][j] != 0)
                    expected.push_back({j, dense[i][j]});
            }
            for (std::size_t k = 0; k < rows[i].size(); ++k)
                ASSERT_EQ(weights.atNeighbour(i, k), dense[i][rows[i][k]]);
            ASSERT_EQ(byColumn.start[i + 1] - byColumn.start[i], expected.size()) << "row " << i;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                ASSERT_EQ(byColumn.entries[byColumn.start[i] + k].column, expected[k].column);
                ASSERT_EQ(byColumn.entries[byColumn.start[i] + k].weight, expected[k].weight);
            }
        }
        weights.clear();
        for (int i = 0; i < nodes; ++i)
            for (int j = 0; j < nodes; ++j)
                ASSERT_EQ(weights.at(i, j), 0.0f);
    }
}

// The additions to created pairs are logged in blocks of half a million:
// a log of more than two blocks must still sum each pair's
// additions in the order they were made, across block ends, and a cleared
// table must log afresh.
TEST(PairWeightsTest, LongLogSumsInOrderAcrossItsBlocks)
{
    std::mt19937 rng(23);
    const int nodes = 40;
    // No edges: every pair is a created one, in the log.
    const AdjacencyRows rows = randomRows(rng, nodes, 0);
    PairWeights weights;
    weights.allocate(rows);
    for (const int additions : {1200000, 1000}) {
        SCOPED_TRACE(additions);
        weights.clear();
        std::vector<std::vector<float>> dense(nodes, std::vector<float>(nodes, 0.0f));
        addAtRandom(rng, weights, dense, additions, 1.0f);
        const PairWeights::Rows byColumn = weights.rowsByColumn(nodes);
        for (int i = 0; i < nodes; ++i) {
            std::vector<std::pair<int, float>> expected, found;
            for (int j = 0; j < nodes; ++j)
                if (dense[i][j] != 0)
                    expected.emplace_back(j, dense[i][j]);
            for (std::size_t k = byColumn.start[i]; k < byColumn.start[i + 1]; ++k)
                found.emplace_back(byColumn.entries[k].column, byColumn.entries[k].weight);
            ASSERT_EQ(found, expected) << "row " << i;
        }
    }
}

TEST(PairWeightsTest, UnallocatedTableReadsZero)
{
    PairWeights weights;
    EXPECT_EQ(weights.at(0, 0), 0.0f);
    EXPECT_TRUE(weights.rowsByColumn(3).entries.empty());
}

}  // namespace
