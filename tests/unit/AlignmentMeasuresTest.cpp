/*
 * Checks the measures of an alignment against a second count made from their definitions, and the
 * text printed for them. Each random round reads two networks, draws a mapping and a truth by name
 * and passes both through the alignment file reader; measureAlignment works on what was read,
 * plainCount on the edge lines and name pairs. The ratios are compared as exact floats, so the
 * order of conversions and divisions in the plain count matters. Fixed cases cover the printed
 * report, empty networks and loops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Alignment.h"
#include "AlignmentFile.h"
#include "AlignmentMeasures.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

using Edge = std::pair<std::string, std::string>;

// Everything the brute-force count starts from: the edge lines of g1 and g2,
// and pairs of names for the mapping, the truth and the scores.
struct PlainCase {
    // g1 and g2 are meant as the Alignment holds them, after a possible swap, not as the files
    // were given.
    std::vector<Edge> g1Edges, g2Edges;
    // Both are keyed by g1 name, and a node without a partner has no entry.
    std::map<std::string, std::string> mapping, truth;
    std::vector<std::pair<Edge, float>> scores;  // g1 name, g2 name; in file order
    std::vector<std::string> g1Names;             // in the reader's index order
};

struct PlainCount {
    float ec = 0, ics = 0, s3 = 0, nc = 0, similarity = 0;
    int lccsNodes = 0, lccsEdges = 0, aligned = 0;
};

// Putting the smaller name first makes a-b and b-a the same entry, so repeated and reversed lines
// count once.
std::set<Edge> undirected(const std::vector<Edge>& edges)
{
    std::set<Edge> set;
    for (const Edge& e : edges)
        set.insert(std::minmax(e.first, e.second));
    return set;
}

// A loop adds one neighbour entry, any other edge two; a count is entries halved.
int halvedEntries(const std::set<Edge>& edges)
{
    // One loop and one other edge give 3 entries, halved to 1; a loop alone gives 1 / 2 = 0.
    int entries = 0;
    for (const Edge& e : edges)
        entries += e.first == e.second ? 1 : 2;
    return entries / 2;
}

// Both counts become floats before the division, and a zero denominator gives 0 instead of a NaN
// or an infinity.
float singleRatio(int a, int b)
{
    return b == 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b);
}

// Straight from the definitions, on sets of name pairs: no adjacency rows,
// no labels reused from the code under test.
PlainCount plainCount(const PlainCase& c)
{
    const std::set<Edge> e1 = undirected(c.g1Edges), e2 = undirected(c.g2Edges);
    // m is the edge count of the network with fewer edges, which need not be the one with fewer
    // nodes.
    const int m = std::min(halvedEntries(e1), halvedEntries(e2));
    std::set<Edge> conserved, induced;
    std::set<std::string> partners;
    for (const auto& p : c.mapping)
        partners.insert(p.second);
    // An edge of g1 is conserved when both ends are aligned and their partners are joined in g2. A
    // loop therefore needs a loop at its partner.
    for (const Edge& e : e1) {
        const auto a = c.mapping.find(e.first), b = c.mapping.find(e.second);
        if (a != c.mapping.end() && b != c.mapping.end() && e2.count(std::minmax(a->second, b->second)))
            conserved.insert(e);
    }
    for (const Edge& e : e2)
        if (partners.count(e.first) && partners.count(e.second))
            induced.insert(e);

    PlainCount r;
    int entries = 0;
    for (const Edge& e : conserved)
        entries += e.first == e.second ? 1 : 2;
    const int C = entries / 2, I = halvedEntries(induced);
    // Entries over 2 * m differ from C over m when loops are odd in number: one conserved loop
    // with m = 1 gives 1 / 2 = 0.5, though C is 0.
    r.ec = m == 0 ? 0 : singleRatio(entries, 2 * m);
    const float s3Denominator = (static_cast<float>(m) + static_cast<float>(I)) - static_cast<float>(C);
    r.s3 = s3Denominator == 0 ? 0 : static_cast<float>(C) / s3Denominator;
    r.ics = singleRatio(C, I);

    // Components by repeated relabelling until nothing changes; each node's
    // label is the lowest index it reaches, which also breaks size ties.
    const int n1 = static_cast<int>(c.g1Names.size());
    // g1Names must hold every name in g1Edges: a name missing here would be inserted by index[...]
    // below with the value 0 and pass for the first node.
    std::map<std::string, int> index;
    for (int i = 0; i < n1; ++i)
        index[c.g1Names[i]] = i;
    std::vector<int> label(n1);
    for (int i = 0; i < n1; ++i)
        label[i] = i;
    // One pass may not be enough. With edges 1-2 and then 0-1, labels 0, 1, 2 become 0, 0, 1 and
    // only the next pass makes them all 0. Labels only go down, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Edge& e : conserved) {
            int& a = label[index[e.first]];
            int& b = label[index[e.second]];
            if (a != b) {
                a = b = std::min(a, b);
                changed = true;
            }
        }
    }
    // Only a larger size replaces the best, so the lowest label wins a tie. Unaligned nodes count
    // as components of one, which gives a size of at least 1 unless g1 is empty.
    int best = -1, bestSize = 0;
    for (int l = 0; l < n1; ++l) {
        const int size = static_cast<int>(std::count(label.begin(), label.end(), l));
        if (size > bestSize) {
            best = l;
            bestSize = size;
        }
    }
    r.lccsNodes = bestSize;
    std::set<Edge> inside;
    // Both ends of a conserved edge carry the same label by now, so looking at one is enough.
    for (const Edge& e : conserved)
        if (label[index[e.first]] == best)
            inside.insert(e);
    r.lccsEdges = halvedEntries(inside);

    r.aligned = static_cast<int>(c.mapping.size());
    int correct = 0;
    for (const auto& p : c.mapping) {
        const auto t = c.truth.find(p.first);
        correct += t != c.truth.end() && t->second == p.second;
    }
    // The divisor is all of g1, not just the aligned nodes, so leaving nodes out lowers the
    // result.
    r.nc = singleRatio(correct, n1);

    // The maximum runs over every line, even one that a later line for the same pair replaces.
    // With 8 and then 4 for one pair, the best is 8 and the pair adds 4 / 8 = 0.5.
    float best_score = 0;
    std::map<Edge, float> last;
    for (const auto& s : c.scores) {
        best_score = std::max(best_score, s.second);
        last[s.first] = s.second;
    }
    // Each quotient is a float but the sum is kept in double and narrowed once, after the division
    // by n1. Without a score above zero nothing is added and the result is 0.
    double sum = 0;
    if (best_score > 0)
        for (const auto& p : c.mapping) {
            const auto s = last.find(p);
            if (s != last.end())
                sum += s->second / best_score;
        }
    r.similarity = n1 == 0 ? 0 : static_cast<float>(sum / n1);
    return r;
}

std::string edgeText(const std::vector<Edge>& edges)
{
    std::string text;
    for (const Edge& e : edges)
        text += e.first + "\t" + e.second + "\n";
    return text;
}

std::vector<Edge> randomEdges(std::mt19937& rng, const std::string& prefix, int pool, int lines)
{
    std::vector<Edge> edges;
    for (const auto& line : randomEdgeList(rng, prefix, pool, lines, 15).lines)
        edges.push_back(line);
    // Some lines twice, once reversed: the networks must count them once.
    for (int k = 0; k < lines / 5; ++k) {
        // Taken as a copy, because emplace_back on the same vector may move its elements while the
        // names are still being read.
        const Edge e = edges[rng() % edges.size()];
        edges.emplace_back(e.second, e.first);
    }
    return edges;
}

// A one-to-one map of g1 names onto g2 names; each g1 node kept with the
// given chance in percent.
std::map<std::string, std::string> randomMapping(std::mt19937& rng, const Network& g1, const Network& g2, int keep)
{
    // The shuffled list holds each g2 index once, which makes the mapping one-to-one. It is
    // indexed by g1 node below, so g1 must not have more nodes than g2.
    std::vector<int> partners(g2.nodeCount);
    for (int i = 0; i < g2.nodeCount; ++i)
        partners[i] = i;
    std::shuffle(partners.begin(), partners.end(), rng);
    std::map<std::string, std::string> mapping;
    for (int u = 0; u < g1.nodeCount; ++u)
        if (static_cast<int>(rng() % 100) < keep)
            mapping[g1.nameOf(u)] = g2.nameOf(partners[u]);
    return mapping;
}

// An alignment file in command-line order, with both separators, some
// nodes listed without a partner and the lines shuffled.
std::string alignmentText(std::mt19937& rng, const std::map<std::string, std::string>& mapping, const Network& g1,
                          bool swapped)
{
    std::vector<std::string> lines;
    for (int u = 0; u < g1.nodeCount; ++u) {
        const auto p = mapping.find(g1.nameOf(u));
        const std::string own = g1.nameOf(u);
        if (p == mapping.end()) {
            // About half of the unaligned nodes are listed with an empty side and the rest not at
            // all; both forms must read as no partner.
            if (rng() % 2 == 0)
                lines.push_back(swapped ? " " + own : own + " ");
            continue;
        }
        const std::string separator = rng() % 2 == 0 ? "\t" : " ";
        lines.push_back(swapped ? p->second + separator + own : own + separator + p->second);
    }
    std::shuffle(lines.begin(), lines.end(), rng);
    std::string text;
    for (const std::string& line : lines)
        text += line + (rng() % 4 == 0 ? "\r\n" : "\n");
    return text;
}

// Leaves the mapping inside the alignment alone, so the same call serves for the truth, which is
// handed over separately.
std::vector<int> readMapping(const Alignment& a, const std::string& text)
{
    std::istringstream in(text);
    const AlignmentFileRead read = readAlignmentFile(in, "f.aln", a);
    EXPECT_TRUE(read.ok) << read.fault;
    return read.mapping;
}

TEST(AlignmentMeasuresTest, EqualThePlainCountOnRandomAlignments)
{
    std::mt19937 rng(20261222);
    ScratchDir dir;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Rounds 0, 3, 6... give two networks over the same number of names.
        const int pool1 = 1 + static_cast<int>(rng() % 12);
        const int pool2 = round % 3 == 0 ? pool1 : 1 + static_cast<int>(rng() % 12);
        std::vector<Edge> edges1 = randomEdges(rng, "u", pool1, 1 + static_cast<int>(rng() % 25));
        std::vector<Edge> edges2 = randomEdges(rng, "w", pool2, 1 + static_cast<int>(rng() % 25));
        Alignment a(readNetwork(dir, edgeText(edges1)), readNetwork(dir, edgeText(edges2)));
        // The edge lists follow the swap, so that edges1 belongs to g1 again.
        if (a.swapped)
            std::swap(edges1, edges2);

        PlainCase c;
        c.g1Edges = edges1;
        c.g2Edges = edges2;
        for (int u = 0; u < a.g1.nodeCount; ++u)
            c.g1Names.push_back(a.g1.nameOf(u));
        // 100 keeps every g1 node, so even rounds have complete mappings; odd rounds keep between
        // 0 and 99 percent.
        const int keep = round % 2 == 0 ? 100 : static_cast<int>(rng() % 100);
        c.mapping = randomMapping(rng, a.g1, a.g2, keep);
        c.truth = randomMapping(rng, a.g1, a.g2, 70);
        // The truth agrees with the mapping on some nodes at least.
        for (const auto& p : c.mapping)
            if (rng() % 3 == 0 && c.truth.count(p.first) == 0) {
                // A pair is copied into the truth only if its g2 node is still free there. A
                // partner used twice would break the one-to-one rule and the reader would refuse
                // the file.
                bool taken = false;
                for (const auto& t : c.truth)
                    taken = taken || t.second == p.second;
                if (!taken)
                    c.truth[p.first] = p.second;
            }

        std::string scoreText;
        for (int k = 0, lines = static_cast<int>(rng() % 30); k < lines; ++k) {
            const std::string g1Name = a.g1.nameOf(static_cast<int>(rng() % a.g1.nodeCount));
            const std::string g2Name = a.g2.nameOf(static_cast<int>(rng() % a.g2.nodeCount));
            // Runs from -2000.25 to 17999.25, so negative scores occur too. A fraction of .25 is
            // exact in a float, which keeps rounding of the input out of the comparison.
            const std::string score = std::to_string(static_cast<int>(rng() % 20000) - 2000) + ".25";
            scoreText += g1Name + "\t" + g2Name + "\t" + score + "\n";
            c.scores.push_back({{g1Name, g2Name}, std::strtof(score.c_str(), nullptr)});
        }
        // The first name is no g1 node, so its high score must not count as the best; if it did,
        // the similarity would shrink. The line is left out of c.scores for that reason.
        scoreText += "stranger\t" + a.g2.nameOf(0) + "\t99999\n";
        a.readblast(dir.write(scoreText));

        // measureAlignment scores the mapping held in the alignment, so it has to be in place
        // before the call.
        a.mapping = readMapping(a, alignmentText(rng, c.mapping, a.g1, a.swapped));
        const std::vector<int> truth = readMapping(a, alignmentText(rng, c.truth, a.g1, a.swapped));
        const MeasureReport report = measureAlignment(a, &truth, true);
        const PlainCount expected = plainCount(c);
        EXPECT_EQ(report.ec, expected.ec);
        EXPECT_EQ(report.ics, expected.ics);
        EXPECT_EQ(report.s3, expected.s3);
        EXPECT_EQ(report.lccsNodes, expected.lccsNodes);
        EXPECT_EQ(report.lccsEdges, expected.lccsEdges);
        EXPECT_EQ(report.aligned, expected.aligned);
        EXPECT_EQ(report.nc, expected.nc);
        EXPECT_EQ(report.similarity, expected.similarity);
        // The .eval measures are left in the alignment as evaluate() leaves them.
        EXPECT_EQ(a.ec, report.ec);
        EXPECT_EQ(a.s3, report.s3);
        EXPECT_EQ(a.cccv, report.lccsNodes);
        EXPECT_EQ(a.ccce, report.lccsEdges);
    }
}

MeasureReport sample()
{
    MeasureReport r;
    r.ec = 2.0f / 3.0f;
    r.ics = 1;
    r.s3 = 0.5f;
    r.lccsNodes = 12;
    r.lccsEdges = 30;
    r.aligned = 40;
    r.g1Name = "one.tab";
    r.g1Nodes = 41;
    r.g2Name = "two.tab";
    r.g2Nodes = 50;
    return r;
}

// Without a truth and without similarity, their two columns are missing from the header as well as
// from the row. Ratios have up to nine significant digits, so 2 / 3 as a float shows as
// 0.666666687.
TEST(AlignmentMeasuresTest, ReportEndsWithHeaderAndRow)
{
    std::ostringstream plain;
    printReport(plain, sample(), "Scores of f.aln");
    EXPECT_EQ(plain.str(),
              "\nScores of f.aln\n"
              "40 of the 41 nodes of g1 (one.tab) aligned to two.tab (50 nodes)\n"
              "EC\tICS\tS3\tLCCS_nodes\tLCCS_edges\taligned\n"
              "0.666666687\t1\t0.5\t12\t30\t40\n");

    MeasureReport both = sample();
    both.hasTruth = true;
    both.nc = 1e-7f;
    both.hasSimilarity = true;
    both.similarity = 0.1f;
    std::ostringstream full;
    full.precision(3);  // the caller's stream settings do not leak in
    printReport(full, both, "t");
    const std::string text = full.str();
    EXPECT_EQ(text.substr(text.find("EC\t")), "EC\tICS\tS3\tLCCS_nodes\tLCCS_edges\taligned\tNC\tsimilarity\n"
                                              "0.666666687\t1\t0.5\t12\t30\t40\t1.00000001e-07\t0.100000001\n");
}

// Nine significant digits are enough to bring every float back to the same value, so a printed
// ratio can be compared exactly.
TEST(AlignmentMeasuresTest, RatiosReadBackExactly)
{
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        MeasureReport r = sample();
        r.ec = std::uniform_real_distribution<float>(0, 1)(rng);
        std::ostringstream out;
        printReport(out, r, "t");
        const std::string text = out.str();
        // The text ends in a line feed; starting the search two characters from the end finds the
        // one before it, after which the last row begins. EC is its first column, and strtof stops
        // at the tab.
        const std::string row = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(std::strtof(row.c_str(), nullptr), r.ec) << row;
    }
}

TEST(AlignmentMeasuresTest, EmptyAndOneNodeNetworks)
{
    ScratchDir dir;
    Alignment empty(readNetwork(dir, ""), readNetwork(dir, "p\tq\n"));
    empty.mapping.clear();
    // A truth with no entries fits a g1 without nodes, and every ratio then has to come out as 0
    // instead of dividing by zero.
    const std::vector<int> none;
    const MeasureReport e = measureAlignment(empty, &none, true);
    EXPECT_EQ(e.ec, 0);
    EXPECT_EQ(e.ics, 0);
    EXPECT_EQ(e.s3, 0);
    EXPECT_EQ(e.lccsNodes, 0);
    EXPECT_EQ(e.aligned, 0);
    EXPECT_EQ(e.nc, 0);
    EXPECT_EQ(e.similarity, 0);

    // A looped node aligned onto a looped node, its neighbour left out: EC
    // counts the loop as half an edge, while C = 1 / 2 = 0.
    Alignment loop(readNetwork(dir, "a\ta\na\tb\n"), readNetwork(dir, "p\tp\np\tq\n"));
    loop.mapping = {0, -1};
    // Mapping and truth agree that the second node has no partner, but that is no correct pair: NC
    // is 1 / 2, not 1.
    const std::vector<int> truth = {0, -1};
    const MeasureReport l = measureAlignment(loop, &truth, false);
    EXPECT_EQ(l.ec, 0.5f);
    EXPECT_EQ(l.ics, 0);
    EXPECT_EQ(l.s3, 0);
    EXPECT_EQ(l.lccsNodes, 1);
    EXPECT_EQ(l.lccsEdges, 0);
    EXPECT_EQ(l.aligned, 1);
    EXPECT_EQ(l.nc, 0.5f);
    EXPECT_FALSE(l.hasSimilarity);
}

}  // namespace
