#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Access.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

std::vector<int> rowOf(const Network& net, int i)
{
    return std::vector<int>(net.neighbors[i].begin(), net.neighbors[i].end());
}

// What every network straight from the reader must satisfy, whatever file it
// came from: the checks a wrong index, an unsorted row or a one-sided edge
// would break.
void expectWellFormed(const Network& net)
{
    ASSERT_EQ(static_cast<int>(net.nameToId.size()), net.nodeCount);
    int degreeSum = 0;
    for (int i = 0; i < net.nodeCount; ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        ASSERT_EQ(net.idToName.count(i), 1u);
        EXPECT_EQ(net.nameToId.at(net.idToName.at(i)), i);
        const std::vector<int> row = rowOf(net, i);
        EXPECT_EQ(net.degree[i], static_cast<int>(row.size()));
        EXPECT_GE(net.degree[i], 1);
        EXPECT_TRUE(std::adjacent_find(row.begin(), row.end(), [](int a, int b) { return a >= b; }) == row.end())
            << "row not strictly ascending";
        for (int j : row) {
            ASSERT_GE(j, 0);
            ASSERT_LT(j, net.nodeCount);
            const std::vector<int> back = rowOf(net, j);
            EXPECT_TRUE(std::binary_search(back.begin(), back.end(), i)) << "edge " << i << "-" << j << " one-sided";
        }
        degreeSum += net.degree[i];
    }
    EXPECT_EQ(net.edgeCount, degreeSum / 2);
}

struct ReaderCase {
    const char* label;
    std::string content;
    std::vector<std::string> names;  // by node index
    std::vector<std::vector<int>> rows;
    int edgeCount;
};

class NetworkReaderTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(NetworkReaderTest, ReadsEveryLineForm)
{
    const std::vector<ReaderCase> cases = {
        {"indices follow first occurrence", "B\tA\nA\tC\n", {"B", "A", "C"}, {{1}, {0, 2}, {1}}, 2},
        {"rows sorted and unique", "A\tB\nC\tD\nD\tA\nC\tA\nB\tA\n", {"A", "B", "C", "D"},
         {{1, 2, 3}, {0}, {0, 3}, {0, 2}}, 4},
        {"lone self-loop", "A\tA\n", {"A"}, {{0}}, 0},
        {"self-loop beside an edge", "A\tA\nA\tB\n", {"A", "B"}, {{0, 1}, {0}}, 1},
        {"repeated pair", "A\tB\nA\tB\n", {"A", "B"}, {{1}, {0}}, 1},
        {"reversed repeat", "A\tB\nB\tA\n", {"A", "B"}, {{1}, {0}}, 1},
        {"third column ignored", "A\tB\tC\n", {"A", "B"}, {{1}, {0}}, 1},
        {"third column after CR", "A\tB\tC\r\n", {"A", "B"}, {{1}, {0}}, 1},
        {"CRLF line ends", "A\tB\r\nB\tC\r\n", {"A", "B", "C"}, {{1}, {0, 2}, {1}}, 2},
        {"only one trailing CR dropped", "A\tB\r\r\n", {"A", "B\r"}, {{1}, {0}}, 1},
        {"CR in the first field kept", "A\r\tB\n", {"A\r", "B"}, {{1}, {0}}, 1},
        {"case-sensitive names", "a\tA\n", {"a", "A"}, {{1}, {0}}, 1},
        {"blanks and hash are name bytes", "# x\t y \n", {"# x", " y "}, {{1}, {0}}, 1},
        {"last line without LF", "A\tB\nB\tC", {"A", "B", "C"}, {{1}, {0, 2}, {1}}, 2},
        {"empty file", "", {}, {}, 0},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.label);
        Network net = readNetwork(dir, c.content);
        ASSERT_EQ(net.nodeCount, static_cast<int>(c.names.size()));
        EXPECT_EQ(net.edgeCount, c.edgeCount);
        for (int i = 0; i < net.nodeCount; ++i) {
            EXPECT_EQ(net.getName(i), c.names[i]);
            EXPECT_EQ(rowOf(net, i), c.rows[i]);
        }
        expectWellFormed(net);
    }
}

TEST_F(NetworkReaderTest, PrintsSummaryAndKeepsPath)
{
    std::string summary, path;
    Network net = readNetwork(dir, "B\tA\nA\tC\n", &summary, &path);
    EXPECT_EQ(summary, path + " : 3 nodes , 2 edges\n");
    EXPECT_EQ(net.fileName, path);
}

TEST_F(NetworkReaderTest, EmptyFileGivesEmptyNetwork)
{
    std::string summary, path;
    Network net = readNetwork(dir, "", &summary, &path);
    EXPECT_EQ(summary, path + " : 0 nodes , 0 edges\n");
    EXPECT_EQ(net.nodeCount, 0);
    EXPECT_EQ(net.edgeCount, 0);
    EXPECT_TRUE(net.nameToId.empty());
    EXPECT_EQ(net.degree.size(), 0u);
    EXPECT_EQ(net.neighbors.size(), 0u);
    EXPECT_EQ(net.nodeWeight.size(), 0u);
    net.skeletonInitialValue();
    EXPECT_EQ(net.nodeCount, 0);
}

// Random files with repeats, reversed pairs and self-loops, checked against a
// plain set-based reading of the same lines.
TEST_F(NetworkReaderTest, MatchesSetModelOnRandomFiles)
{
    std::mt19937 rng(20240601);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const EdgeList list = randomEdgeList(rng, "n", 2 + round % 9, 1 + round % 17, 15);
        Network net = readNetwork(dir, list.text());

        std::vector<std::string> order;
        for (const auto& line : list.lines)
            for (const std::string& name : {line.first, line.second})
                if (std::find(order.begin(), order.end(), name) == order.end())
                    order.push_back(name);
        ASSERT_EQ(net.nodeCount, static_cast<int>(order.size()));
        for (int i = 0; i < net.nodeCount; ++i)
            EXPECT_EQ(net.nameToId.at(order[i]), i);

        std::vector<std::set<int>> model(order.size());
        for (const auto& line : list.lines) {
            const int u = static_cast<int>(std::find(order.begin(), order.end(), line.first) - order.begin());
            const int v = static_cast<int>(std::find(order.begin(), order.end(), line.second) - order.begin());
            model[u].insert(v);
            model[v].insert(u);
        }
        int degreeSum = 0;
        for (int i = 0; i < net.nodeCount; ++i) {
            EXPECT_EQ(rowOf(net, i), std::vector<int>(model[i].begin(), model[i].end()));
            degreeSum += static_cast<int>(model[i].size());
        }
        EXPECT_EQ(net.edgeCount, degreeSum / 2);
        expectWellFormed(net);
    }
}

TEST_F(NetworkReaderTest, GetNameReturnsBytesOrEmpty)
{
    const std::string odd = std::string("n\xff\x80 a\rb") + '\x01';
    Network net = readNetwork(dir, odd + "\tx y\n");
    EXPECT_EQ(net.getName(0), odd);
    EXPECT_EQ(net.getName(1), "x y");
    EXPECT_EQ(net.getName(-1), "");
    EXPECT_EQ(net.getName(2), "");
    // Asking for an absent index must not disturb the real names.
    EXPECT_EQ(net.getName(0), odd);
    EXPECT_EQ(net.nameToId.size(), 2u);
    EXPECT_EQ(net.nameToId.at(odd), 0);
}

TEST(NetworkRecordTest, DefaultNetworkIsEmpty)
{
    Network net;
    EXPECT_EQ(net.nodeCount, 0);
    EXPECT_EQ(net.edgeCount, 0);
    EXPECT_TRUE(net.nameToId.empty());
    EXPECT_TRUE(net.idToName.empty());
    EXPECT_TRUE(net.fileName.empty());
}

TEST_F(NetworkReaderTest, CopySharesArraysButOwnsMaps)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\nC\tA\n");
    Network copy(source);

    copy.nodeWeight[1] = 2.5f;
    EXPECT_EQ(source.nodeWeight[1], 2.5f);

    copy.nameToId["Z"];
    copy.getName(-1);
    EXPECT_EQ(copy.nameToId.size(), 4u);
    EXPECT_EQ(source.nameToId.size(), 3u);
    EXPECT_EQ(source.nameToId.count("Z"), 0u);
    EXPECT_EQ(source.idToName.count(-1), 0u);
}

// The run reduces its own networks after handing copies on; the copies must
// see the finished weights.
TEST_F(NetworkReaderTest, CopySeesSkeletonOfSource)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\nC\tA\n");
    Network copy(source);
    source.makeSkeleton(10);
    EXPECT_EQ(weightOf(copy, 1, 2), 3.0f);
    EXPECT_EQ(copy.nodeWeight[2], 3.0f);
    EXPECT_EQ(copy.removed[0], 1);
}

TEST_F(NetworkReaderTest, AssignmentSharesSourceAndLeavesFormerPartner)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\n");
    Network target = readNetwork(dir, "P\tQ\n");
    Network formerPartner = target;

    target = source;
    EXPECT_EQ(target.nodeCount, 3);
    EXPECT_EQ(target.edgeCount, 2);
    EXPECT_EQ(target.fileName, source.fileName);
    EXPECT_EQ(target.nameToId, source.nameToId);

    target.nodeWeight[0] = 7.0f;
    EXPECT_EQ(source.nodeWeight[0], 7.0f);
    EXPECT_EQ(formerPartner.nodeWeight[0], 0.0f);
    EXPECT_EQ(formerPartner.nodeCount, 2);
    EXPECT_EQ(formerPartner.getName(1), "Q");

    target.nameToId.erase("A");
    EXPECT_EQ(source.nameToId.count("A"), 1u);
}

TEST_F(NetworkReaderTest, StartsSkeletonStateFromAdjacency)
{
    Network net = readNetwork(dir, "A\tB\nB\tC\n");
    const float expected[3][3] = {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(weightOf(net, i, j), expected[i][j]) << i << "," << j;
        EXPECT_EQ(net.nodeWeight[i], 0.0f);
        EXPECT_EQ(net.removed[i], 0);
    }
    EXPECT_EQ(net.remainingDegree[0], 1);
    EXPECT_EQ(net.remainingDegree[1], 2);
    EXPECT_EQ(net.remainingDegree[2], 1);
}

TEST_F(NetworkReaderTest, SelfLoopStartsOnDiagonal)
{
    Network net = readNetwork(dir, "A\tA\nA\tB\n");
    EXPECT_EQ(weightOf(net, 0, 0), 1.0f);
    EXPECT_EQ(weightOf(net, 1, 1), 0.0f);
    EXPECT_EQ(weightOf(net, 0, 1), 1.0f);
    EXPECT_EQ(weightOf(net, 1, 0), 1.0f);
    EXPECT_EQ(net.remainingDegree[0], 2);
}

TEST_F(NetworkReaderTest, InitialValueUndoesSkeleton)
{
    Network net = readNetwork(dir, "A\tB\nB\tC\nC\tA\nC\tD\n");
    net.makeSkeleton(10);
    net.skeletonInitialValue();
    for (int i = 0; i < net.nodeCount; ++i) {
        EXPECT_EQ(net.nodeWeight[i], 0.0f);
        EXPECT_EQ(net.removed[i], 0);
        EXPECT_EQ(net.remainingDegree[i], net.degree[i]);
        const std::vector<int> row = rowOf(net, i);
        for (int j = 0; j < net.nodeCount; ++j) {
            const bool joined = std::find(row.begin(), row.end(), j) != row.end();
            EXPECT_EQ(weightOf(net, i, j), joined ? 1.0f : 0.0f) << i << "," << j;
        }
    }
}

}  // namespace
