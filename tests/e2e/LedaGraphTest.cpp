// LEDA graph files (.gw) through the executable: how their faults are
// reported, that only an exact LEDA.GRAPH first line makes one, and that a
// real network gives the same alignment bytes in either format.

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// Feeds LEDA files to the tool in two ways. A table of small hand-made files checks the message,
// the status and the result files of each run. A second suite takes real edge lists, converts them
// to LEDA and back with its own small reader and writer, and runs the tool on four combinations of
// the formats. The first combination supplies the reference bytes for the other three. These
// arguments serve the table cases whose files are called a.gw and b.tab.
const std::vector<std::string> kArgs = {"a.gw", "b.tab", "-a", "1"};

std::vector<ExpectedFile> noResults()
{
    // Without --output the result names are the two input names joined by a hyphen.
    return {absent("a.gw-b.tab.eval"), absent("a.gw-b.tab.alignment")};
}

std::string leda(const std::vector<std::string>& names, const std::vector<std::string>& edgeLines)
{
    std::string text = "LEDA.GRAPH\nstring\nshort\n-2\n" + std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
        text += "|{" + name + "}|\n";
    text += std::to_string(edgeLines.size()) + "\n";
    for (const std::string& line : edgeLines)
        text += line + "\n";
    return text;
}

// For faults in the first network: the message follows the banner directly, with no summary in
// between. The second file is a valid single edge, so it cannot be the cause of the failure.
RunCase rejectedFirst(std::string name, std::string bytes, const std::string& message)
{
    return RunCase{std::move(name), {{"a.gw", std::move(bytes)}, {"b.tab", "X\tY\n"}}, {}, kArgs,
                   banner() + message + "\n", "", 1, noResults()};
}

std::vector<RunCase> ledaCases()
{
    return {
        rejectedFirst("OnlyHeader", "LEDA.GRAPH\n", "Error: LEDA file, line 2: the file ends before the node type line"),
        rejectedFirst("BadDirection", "LEDA.GRAPH\nstring\nshort\n2\n", "Error: LEDA file, line 4: the direction must be -1 or -2"),
        rejectedFirst("EmptyName", leda({"a", ""}, {}), "Error: LEDA file, line 7: node 2 has an empty name"),
        rejectedFirst("NameWithTab", leda({"a\tb"}, {}), "Error: LEDA file, line 6: the name of node 1 holds a tab"),
        rejectedFirst("NameTwice", leda({"a", "b", "a"}, {}), "Error: LEDA file, line 8: node 3 has the name of node 1"),
        rejectedFirst("EdgeBeyondNodes", leda({"a", "b"}, {"1 3 0 |{}|"}),
                      "Error: LEDA file, line 9: the target of an edge must be a node from 1 to 2"),
        rejectedFirst("EdgeCountTooHigh", "LEDA.GRAPH\nstring\nshort\n-2\n1\n|{a}|\n2\n1 1 0 |{}|\n",
                      "Error: LEDA file, line 9: the file ends before edge 2 of 2"),
        // A fault in the second network comes after the first one's summary.
        {"SecondNetworkFaulty",
         {{"a.tab", "A\tB\n"}, {"b.gw", "LEDA.GRAPH\r\nstring\r\nshort\r\n-2\r\n1\r\n|{}|\r\n"}},
         {},
         {"a.tab", "b.gw", "-a", "1"},
         banner() + summary("a.tab", 2, 1) + "Error: LEDA file, line 6: node 1 has an empty name\n",
         "",
         1,
         {absent("a.tab-b.gw.eval"), absent("a.tab-b.gw.alignment")}},
        // Anything but the exact first line leaves a file an edge list.
        rejectedFirst("HeaderWithBlankIsAnEdgeList", "LEDA.GRAPH \nstring\n", "Error: No node in second column"),
        {"HeaderWithTabIsAnEdgeList",
         {{"a.gw", "LEDA.GRAPH\tX\nX\tY\n"}, {"b.tab", "P\tQ\nQ\tR\n"}},
         {},
         kArgs,
         banner() + summary("a.gw", 3, 2) + summary("b.tab", 3, 2),
         "",
         0,
         {containing("a.gw-b.tab.alignment", "LEDA.GRAPH P\nX Q\nY R\n")}},
        // The isolated node z makes the LEDA graph the larger network, so
        // the edge list is the one aligned onto it.
        {"IsolatedNodeCountsInTheSize",
         {{"a.gw", leda({"a", "b", "z"}, {"1 2 0 |{}|"})}, {"b.tab", "X\tY\n"}},
         {},
         kArgs,
         banner() + summary("a.gw", 3, 1) + summary("b.tab", 2, 1),
         "",
         0,
         {containing("a.gw-b.tab.alignment", "a X\nb Y\n"),
          containing("a.gw-b.tab.eval", evalFile(2, 1, 3, 1, 2, 1, "1", "1"))}},
    };
}

class LedaGraph : public ::testing::TestWithParam<RunCase> {};

TEST_P(LedaGraph, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, LedaGraph, ::testing::ValuesIn(ledaCases()), CaseName());

// A network as both formats describe it: names in node order, edges in
// file order.
struct Graph {
    // The position in this vector is the number of the node, counted from 0.
    std::vector<std::string> names;
    // Pairs of indices into names, each in the order in which the line gave its ends; the round
    // trip needs that order to restore the same bytes.
    std::vector<std::pair<int, int>> edges;
};

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line break adds no empty line, and a carriage return stays at the end of its line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Names in order of first appearance, each line's first field before its
// second, as the edge-list reader numbers them.
Graph fromEdgeList(const std::string& text)
{
    Graph graph;
    std::vector<std::pair<std::string, int>> seen;
    const auto indexOf = [&](const std::string& name) {
        for (const auto& [known, index] : seen)
            if (known == name)
                return index;
        // The index is the size of names before the push, so this line has to precede the next
        // one. The first new name gets 0, the second 1.
        seen.emplace_back(name, static_cast<int>(graph.names.size()));
        graph.names.push_back(name);
        return seen.back().second;
    };
    for (const std::string& line : splitLines(text)) {
        // Expects a tab in each line. Anything from a second tab on is cut off, and so is a
        // carriage return; toEdgeList does not put either back, so a file that has them would not
        // survive the round trip unchanged.
        const std::size_t tab = line.find('\t');
        std::string second = line.substr(tab + 1);
        second = second.substr(0, second.find('\t'));
        if (!second.empty() && second.back() == '\r')
            second.pop_back();
        // The first name is looked up in a statement of its own. Inside one call the order of
        // evaluation would be open, and two new names on a line could be numbered the wrong way
        // round.
        const int u = indexOf(line.substr(0, tab));
        graph.edges.emplace_back(u, indexOf(second));
    }
    return graph;
}

std::string toLeda(const Graph& graph)
{
    std::string text = "LEDA.GRAPH\nstring\nshort\n-2\n" + std::to_string(graph.names.size()) + "\n";
    for (const std::string& name : graph.names)
        text += "|{" + name + "}|\n";
    text += std::to_string(graph.edges.size()) + "\n";
    // LEDA counts nodes from 1, the Graph from 0; fromLeda takes the 1 off again.
    for (const auto& [u, v] : graph.edges)
        text += std::to_string(u + 1) + " " + std::to_string(v + 1) + " 0 |{}|\n";
    return text;
}

// Reads only what toLeda writes and checks nothing. The node count is at index 4, the names start
// at 5, the edge count is at 5 + nodes and the edges start at 6 + nodes. For three nodes that is
// names at 5 to 7, the edge count at 8 and the first edge at 9.
Graph fromLeda(const std::string& text)
{
    const std::vector<std::string> lines = splitLines(text);
    Graph graph;
    const std::size_t nodes = std::stoul(lines[4]);
    // Cuts the two characters of the frame off either end: "|{abc}|" has 7 characters, of which
    // the 3 from index 2 remain.
    for (std::size_t k = 0; k < nodes; ++k)
        graph.names.push_back(lines[5 + k].substr(2, lines[5 + k].size() - 4));
    const std::size_t edges = std::stoul(lines[5 + nodes]);
    for (std::size_t k = 0; k < edges; ++k) {
        std::istringstream fields(lines[6 + nodes + k]);
        int u = 0, v = 0;
        fields >> u >> v;
        graph.edges.emplace_back(u - 1, v - 1);
    }
    return graph;
}

std::string toEdgeList(const Graph& graph)
{
    std::string text;
    // A node without an edge would be lost here. Graphs that began as an edge list have none.
    for (const auto& [u, v] : graph.edges)
        text += graph.names[u] + "\t" + graph.names[v] + "\n";
    return text;
}

std::string sharedDataDir()
{
    // The configured directory is tried before the fixed one. A directory counts only if it holds
    // syeast0.tab, so an empty one is passed over.
    for (const std::string& candidate : {std::string(TESSAREL_SHARED_DATA_DIR), std::string("/work/shared/data")}) {
        struct stat info;
        if (stat((candidate + "/syeast0.tab").c_str(), &info) == 0)
            return candidate;
    }
    return std::string();
}

struct RealPair {
    // Both names are stems; the test appends .tab, .gw or .back.tab.
    std::string first;
    std::string second;
    // Appended to the command line in all four runs of the pair.
    std::vector<std::string> options;
    std::vector<std::string> copies;  // further files the options name
};

class RealNetworksAsLeda : public ::testing::TestWithParam<RealPair> {};

// Each network goes edge list -> LEDA -> edge list; the four ways of giving
// the pair must all align and score it byte for byte alike.
TEST_P(RealNetworksAsLeda, GiveTheSameAlignmentAsTheirEdgeLists)
{
    const std::string data = sharedDataDir();
    // The networks lie outside the test's own directory, so a machine without them skips the test
    // and does not fail it.
    if (data.empty())
        GTEST_SKIP() << "shared data not found";
    const RealPair& pair = GetParam();
    WorkDir dir;
    for (const std::string& name : pair.copies)
        dir.copyIn(data + "/" + name, name);
    for (const std::string& name : {pair.first, pair.second}) {
        dir.copyIn(data + "/" + name + ".tab", name + ".tab");
        const std::string edgeList = dir.read(name + ".tab").value();
        const std::string gw = toLeda(fromEdgeList(edgeList));
        dir.write(name + ".gw", gw);
        const std::string back = toEdgeList(fromLeda(gw));
        // The converters are checked before the tool runs; otherwise a conversion error could be
        // mistaken for a difference in the alignment.
        EXPECT_EQ(describeDifference(back, edgeList), "") << name << " did not come back from LEDA unchanged";
        dir.write(name + ".back.tab", back);
    }

    const std::vector<std::pair<std::string, std::string>> forms = {
        {".tab", ".tab"}, {".gw", ".gw"}, {".gw", ".tab"}, {".back.tab", ".back.tab"}};
    // An empty alignment means that no reference has been stored yet. That works because the loop
    // refuses an empty result before it looks at this.
    std::string alignment, evaluation;
    for (const auto& [suffix1, suffix2] : forms) {
        SCOPED_TRACE(suffix1 + " with " + suffix2);
        std::vector<std::string> args = {pair.first + suffix1, pair.second + suffix2};
        args.insert(args.end(), pair.options.begin(), pair.options.end());
        // Each form gets its own stem, such as run.gw.tab, which keeps the files of the four runs
        // apart.
        args.insert(args.end(), {"--output", "run" + suffix1 + suffix2});
        const RunResult run = dir.run(args);
        ASSERT_TRUE(run.exited && run.status == 0) << printable(run.out);
        // A missing file becomes an empty string, which the assertion below turns into a failure.
        const std::string thisAlignment = dir.read("run" + suffix1 + suffix2 + ".alignment").value_or("");
        const std::string thisEvaluation = dir.read("run" + suffix1 + suffix2 + ".eval").value_or("");
        ASSERT_FALSE(thisAlignment.empty());
        if (alignment.empty()) {
            alignment = thisAlignment;
            evaluation = thisEvaluation;
            continue;
        }
        EXPECT_EQ(describeDifference(thisAlignment, alignment), "");
        EXPECT_EQ(describeDifference(thisEvaluation, evaluation), "");
    }
}

// The names hang on the position in the list: index 0 is the syeast pair. A third pair would need
// a name of its own here, as GoogleTest demands unique ones.
INSTANTIATE_TEST_SUITE_P(
    Shared, RealNetworksAsLeda,
    ::testing::Values(RealPair{"syeast0", "syeast05", {"-b", "syeast0-syeast05.sim"}, {"syeast0-syeast05.sim"}},
                      RealPair{"RNorvegicus-biogrid", "SPombe-biogrid", {"-a", "1"}, {}}),
    [](const auto& info) { return info.index == 0 ? std::string("SyeastWithScores") : std::string("BiogridTopologyOnly"); });

}  // namespace
}  // namespace e2e
