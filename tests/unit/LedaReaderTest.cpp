// The LEDA graph reader: which files are LEDA graphs, what a graph gives the
// network (names in node-line order, rows, degrees, counts), and the line and
// wording of every fault.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Network.h"

namespace {

std::string leda(const std::vector<std::string>& names, const std::vector<std::string>& edgeLines,
                 const std::string& direction = "-2")
{
    // The counts come from the vectors, so they agree with the lines as long as no name or edge
    // line holds a line feed. Cases that need a wrong or absent count spell out their text by hand
    // instead.
    std::string text = "LEDA.GRAPH\nstring\nshort\n" + direction + "\n" + std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
        text += "|{" + name + "}|\n";
    text += std::to_string(edgeLines.size()) + "\n";
    for (const std::string& line : edgeLines)
        text += line + "\n";
    return text;
}

// Reads a whole file's text as the network constructor does.
struct Read {
    bool isLeda = false;
    // Keeps its default state when the text is not a LEDA graph, so check isLeda before reading
    // anything into it.
    LedaFault fault;
    Network network;
};

Read readText(const std::string& text)
{
    Read read;
    std::istringstream in(text);
    std::string head;
    read.isLeda = takeLedaHeader(in, head);
    if (read.isLeda)
        read.fault = read.network.readLeda(in);
    return read;
}

// Copies each row in its stored order, so comparing against a literal also checks that the rows
// are sorted and free of repeats.
std::vector<std::vector<int>> rowsOf(const Network& net)
{
    std::vector<std::vector<int>> rows;
    for (int i = 0; i < net.nodeCount; ++i)
        rows.emplace_back(net.neighbors[i].begin(), net.neighbors[i].end());
    return rows;
}

std::vector<std::string> namesOf(const Network& net)
{
    std::vector<std::string> names;
    for (int i = 0; i < net.nodeCount; ++i)
        names.push_back(net.nameOf(i));
    return names;
}

// Rows are by node index from 0, while the edge lines in the text number the nodes from 1. An
// expected row {2} thus belongs to an edge line that names node 3.
struct GraphCase {
    const char* label;
    std::string text;
    std::vector<std::string> names;
    std::vector<std::vector<int>> rows;
    // Self-loops do not add to the count here: the edges 1-1 and 1-2 give rows {0, 1} and {0} but
    // an edge count of 1.
    int edgeCount;
};

class LedaGraphs : public ::testing::TestWithParam<GraphCase> {};

TEST_P(LedaGraphs, GiveTheirNodesAndEdges)
{
    const GraphCase& c = GetParam();
    const Read read = readText(c.text);
    ASSERT_TRUE(read.isLeda);
    // Stops with the reader's own message, because comparing a half-read network would only bury
    // the real cause.
    ASSERT_FALSE(read.fault.found()) << read.fault.message();
    EXPECT_EQ(namesOf(read.network), c.names);
    EXPECT_EQ(rowsOf(read.network), c.rows);
    EXPECT_EQ(read.network.edgeCount, c.edgeCount);
    // The degree is the row's length, so a self-loop adds one to it and not two: node a with a
    // loop and one partner has degree 2.
    for (int i = 0; i < read.network.nodeCount; ++i)
        EXPECT_EQ(read.network.degree[i], static_cast<int>(c.rows[i].size()));
}

// The label becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores. NodeLineOrder shows how rows are worked out: the names c, b, a
// get 0, 1, 2, the edge 3-1 joins 2 and 0, the edge 2-3 joins 1 and 2, so the rows are {2}, {2}
// and {0, 1}.
INSTANTIATE_TEST_SUITE_P(
    Table, LedaGraphs,
    ::testing::Values(
        GraphCase{"Empty", leda({}, {}), {}, {}, 0},
        GraphCase{"OneNodeNoEdge", leda({"solo"}, {}), {"solo"}, {{}}, 0},
        // Node order is the order of the node lines, not of first use in an edge.
        GraphCase{"NodeLineOrder", leda({"c", "b", "a"}, {"3 1 0 |{}|", "2 3 0 |{}|"}),
                  {"c", "b", "a"}, {{2}, {2}, {0, 1}}, 2},
        GraphCase{"RepeatsInEitherOrderCountOnce", leda({"a", "b"}, {"1 2 0 |{}|", "2 1 0 |{}|", "1 2 3 |{}|"}),
                  {"a", "b"}, {{1}, {0}}, 1},
        GraphCase{"SelfLoopListedOnceInItsRow", leda({"a", "b"}, {"1 1 0 |{}|", "1 2 0 |{}|"}),
                  {"a", "b"}, {{0, 1}, {0}}, 1},
        GraphCase{"IsolatedNodesStayNodes", leda({"a", "lone", "b"}, {"1 3 0 |{}|"}),
                  {"a", "lone", "b"}, {{2}, {}, {0}}, 1},
        GraphCase{"DirectedReadAsUndirected", leda({"a", "b"}, {"1 2 0 |{}|"}, "-1"), {"a", "b"}, {{1}, {0}}, 1},
        GraphCase{"NamesKeepBlanksCaseAndBraces", leda({" x y ", "X", "a}|b"}, {"1 2 0 |{}|", "2 3 0 |{}|"}),
                  {" x y ", "X", "a}|b"}, {{1}, {0, 2}, {1}}, 2},
        GraphCase{"CarriageReturnsAndLabels",
                  "LEDA.GRAPH\r\nvoid\r\nint\r\n-2\r\n2\r\n|{a}|\r\n|{b}|\r\n1\r\n1 2 0 |{the label}|\r\n",
                  {"a", "b"}, {{1}, {0}}, 1},
        GraphCase{"CommentsBlanksAndTrailingEmptyLines",
                  "LEDA.GRAPH\n#header section\nstring\nshort\n  -2 \n#nodes section\n 2\t\n  |{a}|  \n|{b}|\n"
                  "#edges section\n1\n 1\t2  -5   |{}| \n\n\r\n",
                  {"a", "b"}, {{1}, {0}}, 1},
        GraphCase{"LastLineWithoutLineFeed", "LEDA.GRAPH\nstring\nshort\n-2\n2\n|{a}|\n|{b}|\n1\n1 2 0 |{}|",
                  {"a", "b"}, {{1}, {0}}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// The edge-list storage groups ends by stretches of consecutive nodes: a
// graph of several thousand nodes whose few edges join the first node, one
// in the middle of a later stretch and the last, with every other node
// isolated, including the whole stretches before, between and after them.
TEST(LedaSparseGraph, IsolatedStretchesKeepEmptyRows)
{
    const int n = 5000;
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k)
        names.push_back("n" + std::to_string(k));
    // The edge lines count from 1, so 1, 3001 and 5000 are the indices 0, 3000 and 4999 used
    // below.
    const Read read = readText(leda(names, {"1 3001 0 |{}|", "3001 5000 0 |{}|"}));
    ASSERT_FALSE(read.fault.found()) << read.fault.message();
    ASSERT_EQ(read.network.nodeCount, n);
    EXPECT_EQ(read.network.edgeCount, 2);
    // Each row starts empty and just three are filled, which makes the comparison demand an empty
    // row for the other 4997 nodes too.
    std::vector<std::vector<int>> expected(n);
    expected[0] = {3000};
    expected[3000] = {0, 4999};
    expected[4999] = {3000};
    EXPECT_EQ(rowsOf(read.network), expected);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(read.network.degree[i], static_cast<int>(expected[i].size())) << i;
}

struct FaultCase {
    const char* label;
    std::string text;
    long long line;
    std::string what;
};

class LedaFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LedaFaults, NameTheFaultAndItsLine)
{
    const FaultCase& c = GetParam();
    const Read read = readText(c.text);
    ASSERT_TRUE(read.isLeda);
    ASSERT_TRUE(read.fault.found());
    EXPECT_EQ(read.fault.line, c.line);
    EXPECT_EQ(read.fault.what, c.what);
    // The full message is rebuilt from the two fields, so its prefix and punctuation are pinned as
    // well as its parts.
    EXPECT_EQ(read.fault.message(), "Error: LEDA file, line " + std::to_string(c.line) + ": " + c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LedaFaults,
    ::testing::Values(
        FaultCase{"OnlyTheHeader", "LEDA.GRAPH\n", 2, "the file ends before the node type line"},
        FaultCase{"HeaderWithoutLineFeed", "LEDA.GRAPH", 2, "the file ends before the node type line"},
        FaultCase{"NoEdgeType", "LEDA.GRAPH\nstring\n", 3, "the file ends before the edge type line"},
        FaultCase{"NoDirection", "LEDA.GRAPH\nstring\nshort\n", 4, "the file ends before the direction line (-1 or -2)"},
        FaultCase{"DirectionZero", "LEDA.GRAPH\nstring\nshort\n0\n0\n0\n", 4, "the direction must be -1 or -2"},
        FaultCase{"NoNodeCount", "LEDA.GRAPH\nstring\nshort\n-2\n", 5, "the file ends before the node count"},
        FaultCase{"NegativeNodeCount", "LEDA.GRAPH\nstring\nshort\n-2\n-1\n", 5,
                  "the node count must be a whole number up to 2147483647"},
        FaultCase{"HugeNodeCount", "LEDA.GRAPH\nstring\nshort\n-2\n2147483648\n", 5,
                  "the node count must be a whole number up to 2147483647"},
        FaultCase{"NodeCountWithText", "LEDA.GRAPH\nstring\nshort\n-2\n2 nodes\n", 5,
                  "the node count must be a whole number up to 2147483647"},
        FaultCase{"FewerNodeLinesThanCounted", "LEDA.GRAPH\nstring\nshort\n-2\n3\n|{a}|\n|{b}|\n", 8,
                  "the file ends before node 3 of 3"},
        FaultCase{"UnframedName", "LEDA.GRAPH\nstring\nshort\n-2\n1\n{a}\n0\n", 6, "node 1 is not written |{name}|"},
        FaultCase{"EmptyName", leda({"a", ""}, {}), 7, "node 2 has an empty name"},
        FaultCase{"NameWithTab", leda({"a", "b\tc"}, {}), 7, "the name of node 2 holds a tab"},
        // A line feed inside the braces splits the node line in two.
        FaultCase{"NameWithLineFeed", leda({"a\nb"}, {}), 6, "node 1 is not written |{name}|"},
        FaultCase{"NameOfTwoNodes", leda({"a", "b", "a"}, {}), 8, "node 3 has the name of node 1"},
        FaultCase{"NoEdgeCount", "LEDA.GRAPH\nstring\nshort\n-2\n1\n|{a}|\n", 7, "the file ends before the edge count"},
        FaultCase{"FewerEdgeLinesThanCounted", "LEDA.GRAPH\nstring\nshort\n-2\n2\n|{a}|\n|{b}|\n2\n1 2 0 |{}|\n", 10,
                  "the file ends before edge 2 of 2"},
        FaultCase{"EdgeWithoutLabel", leda({"a", "b"}, {"1 2 0"}), 9,
                  "an edge line must be: source target reversal |{label}|"},
        FaultCase{"EdgeWithTwoNumbers", leda({"a", "b"}, {"1 2 |{}|"}), 9,
                  "an edge line must be: source target reversal |{label}|"},
        FaultCase{"EdgeSourceZero", leda({"a", "b"}, {"0 2 0 |{}|"}), 9,
                  "the source of an edge must be a node from 1 to 2"},
        FaultCase{"EdgeTargetBeyondCount", leda({"a", "b"}, {"1 2 0 |{}|", "1 3 0 |{}|"}), 10,
                  "the target of an edge must be a node from 1 to 2"},
        FaultCase{"EdgeEndByName", leda({"a", "b"}, {"a b 0 |{}|"}), 9,
                  "the source of an edge must be a node from 1 to 2"},
        FaultCase{"EdgeEndHuge", leda({"a", "b"}, {"1 99999999999999999999 0 |{}|"}), 9,
                  "the target of an edge must be a node from 1 to 2"},
        FaultCase{"TextAfterTheLastEdge", "LEDA.GRAPH\nstring\nshort\n-2\n2\n|{a}|\n|{b}|\n1\n1 2 0 |{}|\n\n2 1 0 |{}|\n", 11,
                  "text after the last edge"}),
    [](const auto& info) { return std::string(info.param.label); });

// Only a first line that says exactly LEDA.GRAPH makes a LEDA graph; every
// other file stays an edge list, read from its first byte.
TEST(LedaHeader, OnlyTheExactFirstLineCounts)
{
    // One carriage return before the line end is tolerated, a second is not, and neither is a
    // blank, a byte order mark or a different case. The line feed itself may be absent.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"LEDA.GRAPH\n", true},        {"LEDA.GRAPH\r\n", true},     {"LEDA.GRAPH", true},
        {"LEDA.GRAPH\r", true},        {"LEDA.GRAPH \n", false},     {"LEDA.GRAPH\r\r\n", false},
        {"leda.graph\n", false},       {" LEDA.GRAPH\n", false},     {"LEDA.GRAPHS\n", false},
        {"\xef\xbb\xbfLEDA.GRAPH\n", false}, {"#header\nLEDA.GRAPH\n", false}, {"LEDA.GRAPH\tX\n", false},
        {"", false},                   {"LEDA.GRAP\n", false},
    };
    for (const auto& [text, isLeda] : cases) {
        std::istringstream in(text);
        std::string head;
        EXPECT_EQ(takeLedaHeader(in, head), isLeda) << text;
        // Whatever was taken is the file's start, for the edge-list reader.
        EXPECT_EQ(head, text.substr(0, head.size())) << text;
    }
}

// Testing for the header consumes bytes that an edge list still needs. The caller must hand them
// back through the second argument of readEdges, and the result has to equal a read that never
// looked for a header.
TEST(LedaHeader, EdgeListsReadOnFromTheTakenBytes)
{
    // The texts cover a first line that begins like the header, one that goes on past it without a
    // line feed, a short first line, and a longer one with a third column.
    for (const std::string text : {"LEDA.GRAPH\tX\nX\tY\n", "A\tB\nB\tC\n", "LEDA.GRAPHS\tx", "AB\tCDEFGHIJKLMNOP\tQ\nQ\tAB\n"}) {
        Network direct, afterHead;
        std::istringstream whole(text), split(text);
        ASSERT_EQ(direct.readEdges(whole), EdgeListFault::None) << text;
        std::string head;
        ASSERT_FALSE(takeLedaHeader(split, head));
        ASSERT_EQ(afterHead.readEdges(split, head), EdgeListFault::None) << text;
        EXPECT_EQ(namesOf(afterHead), namesOf(direct)) << text;
        EXPECT_EQ(rowsOf(afterHead), rowsOf(direct)) << text;
    }
}

}  // namespace
