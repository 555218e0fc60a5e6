/*
 * Checks the reading of tab-separated edge lists into a network, and the state the network holds
 * for its skeleton reduction. Texts are written out by hand or generated, read through a scratch
 * directory, and compared with literal rows or with a plain model built from maps and sets. Both
 * ways end in the same check of general rules: sorted rows, edges present from both ends, and rows
 * lying back to back. The generated files are shaped to cross the reader's block limits. The later
 * tests pin which data copies of a network share, which they own, and how the skeleton state
 * starts and is reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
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
    // Asserted first because the loop looks up a name for every index below nodeCount.
    ASSERT_EQ(net.names.size(), net.nodeCount);
    int degreeSum = 0;
    for (int i = 0; i < net.nodeCount; ++i) {
        SCOPED_TRACE("node " + std::to_string(i));
        EXPECT_EQ(net.findNode(net.nameOf(i)), i);
        const std::vector<int> row = rowOf(net, i);
        EXPECT_EQ(net.degree[i], static_cast<int>(row.size()));
        // In an edge list a node exists only because some line names it, so even a node with
        // nothing but a self-loop has one entry. This would not hold for isolated nodes, which an
        // edge list cannot express.
        EXPECT_GE(net.degree[i], 1);
        // Searches for a neighbouring pair that fails to rise, so it catches a repeat such as 1, 1
        // as well as a wrong order.
        EXPECT_TRUE(std::adjacent_find(row.begin(), row.end(), [](int a, int b) { return a >= b; }) == row.end())
            << "row not strictly ascending";
        for (int j : row) {
            ASSERT_GE(j, 0);
            ASSERT_LT(j, net.nodeCount);
            const std::vector<int> back = rowOf(net, j);
            // The binary search relies on row j being sorted, which this loop checks for every row
            // in its turn.
            EXPECT_TRUE(std::binary_search(back.begin(), back.end(), i)) << "edge " << i << "-" << j << " one-sided";
        }
        degreeSum += net.degree[i];
    }
    // Ordinary edges appear in two rows and a self-loop in one, and the division drops a
    // remainder. The lines A-A and A-B give degrees 2 and 1, so 3 / 2 counts one edge.
    EXPECT_EQ(net.edgeCount, degreeSum / 2);
    // The rows lie back to back in the flat array, from its start to its end.
    if (net.nodeCount > 0) {
        // One more entry than there are nodes, so that row i runs from starts[i] to starts[i + 1].
        // For the rows {1}, {0, 2}, {1} the starts are 0, 1, 3, 4.
        const auto& starts = net.neighbors.starts();
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(net.nodeCount) + 1);
        EXPECT_EQ(starts[0], 0u);
        for (int i = 0; i < net.nodeCount; ++i)
            EXPECT_EQ(starts[i + 1] - starts[i], static_cast<std::uint32_t>(net.degree[i])) << "row " << i;
        EXPECT_EQ(starts.back(), static_cast<std::uint32_t>(degreeSum));
    }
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
    // In the second case A, B, C, D become 0 to 3, and the lines A-B, C-D, D-A and C-A give A the
    // partners 1, 2 and 3. The last line repeats A-B in reverse and adds nothing, so the degrees
    // 3, 1, 2, 2 sum to 8 and make 4 edges.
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
        // The loop below uses the network's indices on the expected names and rows, so the counts
        // must agree before it starts.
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
    EXPECT_TRUE(net.names.empty());
    EXPECT_EQ(net.findNode("A"), -1);
    EXPECT_EQ(net.degree.size(), 0u);
    EXPECT_EQ(net.neighbors.size(), 0u);
    EXPECT_EQ(net.nodeWeight.size(), 0u);
    // Resetting the skeleton state must also work when there are no nodes and the arrays are
    // empty.
    net.skeletonInitialValue();
    EXPECT_EQ(net.nodeCount, 0);
}

// Checks a network against a plain reading of the lines it came from:
// indices by first occurrence, each row the set of its partners.
void expectMatchesModel(const Network& net, const EdgeList& list)
{
    // The map's size is taken before the insertion, so a new name gets the next free index, while
    // a name already present keeps its first one. The lines B-A and A-C give B 0, A 1 and C 2.
    std::map<std::string, int> index;
    for (const auto& line : list.lines)
        for (const std::string& name : {line.first, line.second})
            index.emplace(name, static_cast<int>(index.size()));
    ASSERT_EQ(net.nodeCount, static_cast<int>(index.size()));
    for (const auto& entry : index)
        ASSERT_EQ(net.findNode(entry.first), entry.second);

    // Each line is entered from both ends. The sets absorb repeats, reversed pairs and the double
    // entry of a self-loop, and they come out in ascending order, so they can be compared with the
    // rows directly.
    std::vector<std::set<int>> model(index.size());
    for (const auto& line : list.lines) {
        const int u = index.at(line.first);
        const int v = index.at(line.second);
        model[u].insert(v);
        model[v].insert(u);
    }
    int degreeSum = 0;
    for (int i = 0; i < net.nodeCount; ++i) {
        ASSERT_EQ(rowOf(net, i), std::vector<int>(model[i].begin(), model[i].end())) << "row " << i;
        degreeSum += static_cast<int>(model[i].size());
    }
    EXPECT_EQ(net.edgeCount, degreeSum / 2);
    expectWellFormed(net);
}

// Random files with repeats, reversed pairs and self-loops.
TEST_F(NetworkReaderTest, MatchesSetModelOnRandomFiles)
{
    std::mt19937 rng(20240601);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The two sizes cycle through 2 to 10 and 1 to 17. The cycle lengths 9 and 17 share no
        // factor, so all 40 rounds use different pairs, and the small values make repeats and
        // loops common.
        const EdgeList list = randomEdgeList(rng, "n", 2 + round % 9, 1 + round % 17, 15);
        expectMatchesModel(readNetwork(dir, list.text()), list);
    }
}

// Files that list each node's edges together repeat the first name from
// line to line; runs of every length, across the reader's batches of
// lines, with names that differ from the run's only in their last byte or
// length, self-loops, and second names that start the next run, must read
// as the plain model reads them.
TEST_F(NetworkReaderTest, RunsOfOneFirstNameMatchTheModel)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> runLength(1, 700), node(0, 299), variant(0, 9);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        EdgeList list;
        for (int run = 0; run < 40; ++run) {
            const std::string first = "r" + std::to_string(node(rng));
            // In the first round each run is a single line, so the first name seldom repeats from
            // one line to the next. Later rounds draw lengths up to 700.
            const int length = round == 0 ? 1 : runLength(rng);
            for (int k = 0; k < length; ++k) {
                std::string second = "r" + std::to_string(node(rng));
                const int twist = variant(rng);
                // For a first name r12 the twists give the second name r12 (a self-loop), r12x or
                // r1. Every name has at least two bytes, so the shortened one is never empty.
                if (twist == 0)
                    second = first;
                else if (twist == 1)
                    second = first + "x";
                else if (twist == 2)
                    second = first.substr(0, first.size() - 1);
                // Twist 3 lengthens the first name by a zero byte for this one line. It must be
                // read as a different node, which a comparison that stops at a zero byte would
                // miss.
                list.lines.emplace_back(twist == 3 ? first + '\0' : first, second);
            }
        }
        expectMatchesModel(readNetwork(dir, list.text()), list);
    }
}

// The file is read in blocks of about a megabyte: lines cut by a block's
// end, a name longer than a block and a last line without its line feed
// must read as they do in a small file.
TEST_F(NetworkReaderTest, LinesAcrossReadBlocks)
{
    std::mt19937 rng(7);
    EdgeList list = randomEdgeList(rng, "node-with-a-long-prefix-", 4000, 60000, 2);
    std::uniform_int_distribution<int> padding(0, 300);
    // Every 97th line grows by 0 to 300 bytes, which shifts the lines after it against the ends of
    // the blocks. Any padding above 0 also makes a new name, and the model sees it because the
    // list itself is changed.
    for (std::size_t k = 0; k < list.lines.size(); k += 97)
        list.lines[k].first += std::string(padding(rng), 'x');
    list.lines[30000].second = std::string(3 << 20, 'L');
    std::string text = list.text();
    // Guards the test itself: with 6291456 bytes or fewer the text might not cross enough blocks
    // to prove anything. The 3145728-byte name alone accounts for half of that.
    ASSERT_GT(text.size(), std::size_t(6) << 20);
    text.pop_back();
    expectMatchesModel(readNetwork(dir, text), list);
}

// More edges and names than one block of the reader's storage holds for
// each, so both spill into further blocks: a ring listed once each way.
TEST_F(NetworkReaderTest, LargeRingAcrossStorageBlocks)
{
    const int n = 140000;
    std::string text;
    for (int k = 0; k < n; ++k)
        text += "v" + std::to_string(k) + "\tv" + std::to_string((k + 1) % n) + "\n";
    // Lists every edge again with its ends exchanged, which doubles the lines to 280000 but must
    // leave the number of edges at n.
    for (int k = 0; k < n; ++k)
        text += "v" + std::to_string((k + 1) % n) + "\tv" + std::to_string(k) + "\n";
    const Network net = readNetwork(dir, text);
    ASSERT_EQ(net.nodeCount, n);
    EXPECT_EQ(net.edgeCount, n);
    for (int k = 0; k < n; ++k) {
        // The names first occur in the order v0, v1, v2 and so on, so node k is vk. Adding n
        // before the remainder keeps it from going negative: for k = 0 the partners are 139999 and
        // 1, stored as {1, 139999}.
        const int low = std::min((k + n - 1) % n, (k + 1) % n), high = std::max((k + n - 1) % n, (k + 1) % n);
        ASSERT_EQ(rowOf(net, k), (std::vector<int>{low, high})) << k;
        ASSERT_EQ(net.nameOf(k), "v" + std::to_string(k));
        ASSERT_EQ(net.findNode("v" + std::to_string(k)), k);
    }
    expectWellFormed(net);
}

TEST_F(NetworkReaderTest, GetNameReturnsBytesOrEmpty)
{
    const std::string odd = std::string("n\xff\x80 a\rb") + '\x01';
    Network net = readNetwork(dir, odd + "\tx y\n");
    EXPECT_EQ(net.getName(0), odd);
    EXPECT_EQ(net.getName(1), "x y");
    // An index outside the network gives an empty string from getName, whereas nameOf throws for
    // it, so the two are not interchangeable.
    EXPECT_EQ(net.getName(-1), "");
    EXPECT_EQ(net.getName(2), "");
    // Asking for an absent index must not disturb the real names.
    EXPECT_EQ(net.getName(0), odd);
    EXPECT_EQ(net.names.size(), 2);
    EXPECT_EQ(net.findNode(odd), 0);
    EXPECT_EQ(net.nameOf(1), "x y");
    EXPECT_THROW(net.nameOf(2), std::out_of_range);
    EXPECT_THROW(net.nameOf(-1), std::out_of_range);
}

TEST(NetworkRecordTest, DefaultNetworkIsEmpty)
{
    Network net;
    EXPECT_EQ(net.nodeCount, 0);
    EXPECT_EQ(net.edgeCount, 0);
    EXPECT_TRUE(net.names.empty());
    EXPECT_EQ(net.findNode(""), -1);
    EXPECT_EQ(net.getName(0), "");
    EXPECT_TRUE(net.fileName.empty());
}

TEST_F(NetworkReaderTest, CopySharesArraysButOwnsMaps)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\nC\tA\n");
    Network copy(source);

    // Written through the copy and read through the source: the weight arrays are shared, so a
    // write to either shows in both.
    copy.nodeWeight[1] = 2.5f;
    EXPECT_EQ(source.nodeWeight[1], 2.5f);

    // Names are owned by each copy. The new name takes the next index, 3, in the copy alone, and
    // the source neither grows nor finds it.
    EXPECT_EQ(copy.names.add("Z"), 3);
    EXPECT_EQ(copy.findNode("Z"), 3);
    EXPECT_EQ(source.names.size(), 3);
    EXPECT_EQ(source.findNode("Z"), -1);
}

// The run reduces its own networks after handing copies on; the copies must
// see the finished weights.
TEST_F(NetworkReaderTest, CopySeesSkeletonOfSource)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\nC\tA\n");
    Network copy(source);
    // Only the source is reduced, and after the copy was made, so the copy can know these values
    // only through the shared arrays. The weight between B and C starts at 1 and the weight of
    // node C at 0; both must read 3 here, and A must be marked removed.
    source.makeSkeleton(10);
    EXPECT_EQ(weightOf(copy, 1, 2), 3.0f);
    EXPECT_EQ(copy.nodeWeight[2], 3.0f);
    EXPECT_EQ(copy.removed[0], 1);
}

TEST_F(NetworkReaderTest, AssignmentSharesSourceAndLeavesFormerPartner)
{
    Network source = readNetwork(dir, "A\tB\nB\tC\n");
    Network target = readNetwork(dir, "P\tQ\n");
    // Shares the target's arrays before the assignment, so that it can show whether they were
    // overwritten.
    Network formerPartner = target;

    // The assignment must point the target at the source's arrays, not copy values into the ones
    // it held. Otherwise the former partner would change along with it.
    target = source;
    EXPECT_EQ(target.nodeCount, 3);
    EXPECT_EQ(target.edgeCount, 2);
    EXPECT_EQ(target.fileName, source.fileName);
    for (int i = 0; i < source.nodeCount; ++i)
        EXPECT_EQ(target.nameOf(i), source.nameOf(i));
    EXPECT_EQ(target.findNode("P"), -1);

    target.nodeWeight[0] = 7.0f;
    EXPECT_EQ(source.nodeWeight[0], 7.0f);
    EXPECT_EQ(formerPartner.nodeWeight[0], 0.0f);
    EXPECT_EQ(formerPartner.nodeCount, 2);
    EXPECT_EQ(formerPartner.getName(1), "Q");

    target.names.add("Q");
    EXPECT_EQ(source.findNode("Q"), -1);
}

TEST_F(NetworkReaderTest, StartsSkeletonStateFromAdjacency)
{
    Network net = readNetwork(dir, "A\tB\nB\tC\n");
    // The path A-B-C: joined pairs start at weight 1 in both directions, all others and the
    // diagonal at 0.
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
    // The loop counts once and the edge to B once, the same way the degree counts them.
    EXPECT_EQ(net.remainingDegree[0], 2);
}

TEST_F(NetworkReaderTest, InitialValueUndoesSkeleton)
{
    // A triangle with D hanging from C, so the reduction meets both a node with one partner and
    // nodes with more.
    Network net = readNetwork(dir, "A\tB\nB\tC\nC\tA\nC\tD\n");
    net.makeSkeleton(10);
    net.skeletonInitialValue();
    for (int i = 0; i < net.nodeCount; ++i) {
        EXPECT_EQ(net.nodeWeight[i], 0.0f);
        EXPECT_EQ(net.removed[i], 0);
        // After a reset the remaining degree must be back at the full degree, which the reduction
        // itself does not alter.
        EXPECT_EQ(net.remainingDegree[i], net.degree[i]);
        const std::vector<int> row = rowOf(net, i);
        for (int j = 0; j < net.nodeCount; ++j) {
            // Every pair is checked, joined or not, so a weight that the reduction gave to a pair
            // without an edge in the file must have gone back to 0.
            const bool joined = std::find(row.begin(), row.end(), j) != row.end();
            EXPECT_EQ(weightOf(net, i, j), joined ? 1.0f : 0.0f) << i << "," << j;
        }
    }
}

}  // namespace
