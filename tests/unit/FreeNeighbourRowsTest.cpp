#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "FreeNeighbourRows.h"
#include "IndexSet.h"

namespace {

using Entry = FreeNeighbourRows::Entry;

// A random undirected graph as ascending neighbour rows, self-loops and
// hubs among them, and an importance per node.
std::vector<std::vector<int>> randomNeighbours(int nodes, int edges, std::mt19937& random)
{
    std::vector<std::vector<int>> neighbours(static_cast<std::size_t>(nodes));
    std::uniform_int_distribution<int> anyNode(0, std::max(nodes - 1, 0));
    for (int e = 0; e < edges; ++e) {
        // Every third edge touches one of a few hubs.
        const int a = e % 3 == 0 ? anyNode(random) % 3 : anyNode(random);
        const int b = anyNode(random);
        neighbours[static_cast<std::size_t>(a)].push_back(b);
        if (a != b)
            neighbours[static_cast<std::size_t>(b)].push_back(a);
    }
    for (std::vector<int>& row : neighbours) {
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
    }
    return neighbours;
}

// The plain recount: the free neighbours of a node, ascending, with their
// importances.
std::vector<Entry> freeNeighboursOf(const std::vector<int>& row, const std::vector<float>& importance,
                                    const IndexSet& aligned)
{
    std::vector<Entry> free;
    for (int column : row)
        if (!aligned.contains(column))
            free.push_back({column, importance[static_cast<std::size_t>(column)]});
    return free;
}

bool sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Entry& x, const Entry& y) {
        return x.column == y.column && x.importance == y.importance;
    });
}

// As in the aligner, a node's row is added when it is aligned, with its
// neighbours free then, and rows added earlier are walked at random while
// more nodes are aligned.
TEST(FreeNeighbourRowsTest, WalksMatchARecountWhileNodesAreAligned)
{
    std::mt19937 random(17);
    // The empty network, one node alone and with a self-loop, a small one
    // and a larger one with hubs.
    for (const auto& [nodes, edges] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{7, 12},
                                       std::pair{300, 2000}}) {
        const std::vector<std::vector<int>> neighbours = randomNeighbours(nodes, edges, random);
        std::vector<float> importance;
        for (int i = 0; i < nodes; ++i)
            importance.push_back(static_cast<float>(random() % 1000) / 7.0f);
        std::size_t entryCount = 0;
        for (const std::vector<int>& row : neighbours)
            entryCount += row.size();
        FreeNeighbourRows rows(static_cast<std::size_t>(nodes), entryCount);
        IndexSet aligned(nodes);
        std::vector<int> order(static_cast<std::size_t>(nodes));
        for (int i = 0; i < nodes; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<int> added;
        for (int alignedNode : order) {
            aligned.insert(alignedNode);
            std::vector<int> freeNow;
            for (const Entry& e : freeNeighboursOf(neighbours[alignedNode], importance, aligned))
                freeNow.push_back(e.column);
            rows.add(static_cast<std::size_t>(alignedNode), freeNow, importance);
            added.push_back(alignedNode);
            // A few walks of random rows between two alignments, so that
            // some rows are walked often and others hold aligned entries
            // for long. Every other walk ends after a random number of
            // visits, leaving aligned entries behind the point it stopped.
            for (int w = 0; w < 3; ++w) {
                const int node = added[random() % added.size()];
                const std::vector<Entry> expected = freeNeighboursOf(neighbours[node], importance, aligned);
                const bool endsEarly = random() % 2 == 0;
                const std::size_t visits = endsEarly ? random() % (expected.size() + 1) + 1 : expected.size() + 1;
                std::vector<Entry> visited;
                const bool toTheEnd = rows.walkFree(static_cast<std::size_t>(node), aligned, [&](Entry e) {
                    visited.push_back(e);
                    return visited.size() < visits;
                });
                const std::size_t seen = std::min(visits, expected.size());
                ASSERT_EQ(toTheEnd, visits > expected.size());
                ASSERT_TRUE(sameEntries(visited, std::vector<Entry>(expected.begin(), expected.begin() + seen)))
                    << nodes << " nodes, row " << node;
                // A whole walk left exactly the free neighbours behind.
                const auto left = rows[static_cast<std::size_t>(node)];
                if (toTheEnd) {
                    ASSERT_TRUE(sameEntries(std::vector<Entry>(left.begin(), left.end()), expected));
                }
            }
            // Every row added, walked or not, still holds each free
            // neighbour in order, and only entries of its own.
            for (int node : added) {
                const auto held = rows[static_cast<std::size_t>(node)];
                std::vector<Entry> heldFree;
                for (const Entry& e : held) {
                    ASSERT_TRUE(std::binary_search(neighbours[node].begin(), neighbours[node].end(), e.column));
                    if (!aligned.contains(e.column))
                        heldFree.push_back(e);
                }
                ASSERT_TRUE(sameEntries(heldFree, freeNeighboursOf(neighbours[node], importance, aligned)))
                    << nodes << " nodes, row " << node;
            }
        }
    }
}

}  // namespace
