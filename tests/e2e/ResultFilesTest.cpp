// The two result files: their names, their exact content in both
// command-line orders, and what happens when they cannot be written.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// small.tab: the triangle A-B-C with D joined to C and B (4 nodes, 5 edges).
// big.tab: W-X-Y, W-Z and Z-V (5 nodes, 4 edges), written so that its node
// order (Z, V, W, X, Y) differs from the order of the mapping.
//
// With -a 0 only the similarity file counts, and with big.tab having fewer
// edges the neighbour boost is 0, so the file pins A-W, B-X, C-Y, D-Z. By
// hand: A-B and B-C are conserved, C-A, C-D and D-B are not. EC = 4 / (2 *
// min(5, 4)) = 0.5. The mapped nodes induce W-X, X-Y and W-Z in big.tab, so
// S3 = 2 / (4 + 3 - 2) = 0.4. The conserved component is A, B, C with its two
// edges.
const std::string kSmall = "A\tB\nB\tC\nC\tA\nC\tD\nD\tB\n";
const std::string kBig = "Z\tV\nW\tX\nX\tY\nW\tZ\n";
const std::string kPin = "A\tW\t10\nB\tX\t10\nC\tY\t10\nD\tZ\t10\n";

// Two copies of a network with components S-T and P-Q-R: aligned node for
// node, the largest conserved component is the later, bigger one.
const std::string kTwoComponents = "S\tT\nP\tQ\nQ\tR\n";

// Without degree-one nodes and with -d 2 the skeleton gives no node any
// weight; with -l 0 every importance is then 0 / 0 and no pair is ever
// chosen, so every node stays unaligned.
const std::string kTriangle = "A\tB\nB\tC\nC\tA\n";
const std::string kSquare = "W\tX\nX\tY\nY\tZ\nZ\tW\n";

const std::string kDriverFailure = "Error in arguments or input files!\n";

std::vector<RunCase> resultCases()
{
    return {
        {"SmallerNetworkFirst",
         {{"small.tab", kSmall}, {"big.tab", kBig}, {"pin.sim", kPin}},
         {},
         {"small.tab", "big.tab", "-a", "0", "-b", "pin.sim"},
         banner() + summary("small.tab", 4, 5) + summary("big.tab", 5, 4),
         "",
         0,
         {containing("small.tab-big.tab.eval", evalFile(3, 2, 4, 5, 5, 4, "0.5", "0.4")),
          containing("small.tab-big.tab.alignment", "A W\nB X\nC Y\nD Z\n")}},
        // Same alignment; the files still follow the command line.
        {"SmallerNetworkSecond",
         {{"small.tab", kSmall}, {"big.tab", kBig}, {"pin.sim", kPin}},
         {},
         {"big.tab", "small.tab", "-a", "0", "-b", "pin.sim"},
         banner() + summary("big.tab", 5, 4) + summary("small.tab", 4, 5),
         "",
         0,
         {containing("big.tab-small.tab.eval", evalFile(3, 2, 5, 4, 4, 5, "0.5", "0.4")),
          containing("big.tab-small.tab.alignment", "W A\nX B\nY C\nZ D\n")}},
        {"IdenticalNetworksLargestComponent",
         {{"c1.tab", kTwoComponents}, {"c2.tab", kTwoComponents}},
         {},
         {"c1.tab", "c2.tab", "-a", "1"},
         banner() + summary("c1.tab", 5, 3) + summary("c2.tab", 5, 3),
         "",
         0,
         {containing("c1.tab-c2.tab.eval", evalFile(3, 2, 5, 3, 5, 3, "1", "1")),
          containing("c1.tab-c2.tab.alignment", "S S\nT T\nP P\nQ Q\nR R\n")}},
        // a-a and a-b in both files: the self-loop is one neighbour entry,
        // so the degrees sum to 3 and each network has 3 / 2 = 1 edge. The
        // identity mapping conserves all three entries: EC = 3 / (2 * 1).
        // EC is no share capped at 1 once both sides have self-loops.
        {"ConservedSelfLoopsLiftEdgeCorrectnessAboveOne",
         {{"l1.tab", "a\ta\na\tb\n"}, {"l2.tab", "a\ta\na\tb\n"}},
         {},
         {"l1.tab", "l2.tab", "-a", "1"},
         banner() + summary("l1.tab", 2, 1) + summary("l2.tab", 2, 1),
         "",
         0,
         {containing("l1.tab-l2.tab.eval", evalFile(2, 1, 2, 1, 2, 1, "1.5", "1")),
          containing("l1.tab-l2.tab.alignment", "a a\nb b\n")}},
        {"UnalignedNodesKeepTheirLine",
         {{"t1.tab", kTriangle}, {"t2.tab", kTriangle}},
         {},
         {"t1.tab", "t2.tab", "-l", "0", "-d", "2", "-a", "1"},
         banner() + summary("t1.tab", 3, 3) + summary("t2.tab", 3, 3),
         "",
         0,
         {containing("t1.tab-t2.tab.eval", evalFile(1, 0, 3, 3, 3, 3, "0", "0")),
          containing("t1.tab-t2.tab.alignment", "A \nB \nC \n")}},
        {"UnalignedNodesSwapped",
         {{"sq.tab", kSquare}, {"t1.tab", kTriangle}},
         {},
         {"sq.tab", "t1.tab", "-l", "0", "-d", "2", "-a", "1"},
         banner() + summary("sq.tab", 4, 4) + summary("t1.tab", 3, 3),
         "",
         0,
         {containing("sq.tab-t1.tab.eval", evalFile(1, 0, 4, 4, 3, 3, "0", "0")),
          containing("sq.tab-t1.tab.alignment", " A\n B\n C\n")}},

        // The stem is the two paths joined by "-", directories and all.
        {"StemIntoExistingDirectory",
         {{"x.txt", kTwoComponents}, {"nets/y.txt", kTwoComponents}},
         {"x.txt-nets"},
         {"x.txt", "nets/y.txt", "-a", "1"},
         banner() + summary("x.txt", 5, 3) + summary("nets/y.txt", 5, 3),
         "",
         0,
         {containing("x.txt-nets/y.txt.eval", evalFile(3, 2, 5, 3, 5, 3, "1", "1")),
          containing("x.txt-nets/y.txt.alignment", "S S\nT T\nP P\nQ Q\nR R\n"), absent("x.txt-nets.eval"),
          absent("nets/y.txt.eval")}},
        {"StemIntoFirstPathDirectory",
         {{"nets/x.txt", kTwoComponents}, {"y.txt", kTwoComponents}},
         {},
         {"nets/x.txt", "y.txt", "-a", "1"},
         banner() + summary("nets/x.txt", 5, 3) + summary("y.txt", 5, 3),
         "",
         0,
         {containing("nets/x.txt-y.txt.eval", evalFile(3, 2, 5, 3, 5, 3, "1", "1")),
          containing("nets/x.txt-y.txt.alignment", "S S\nT T\nP P\nQ Q\nR R\n")}},
        {"StemDirectoryMissing",
         {{"x.txt", kTwoComponents}, {"nets/y.txt", kTwoComponents}},
         {},
         {"x.txt", "nets/y.txt", "-a", "1"},
         banner() + summary("x.txt", 5, 3) + summary("nets/y.txt", 5, 3) + kDriverFailure,
         "",
         255,
         {absent("x.txt-nets"), absent("x.txt-nets.eval"), absent("y.txt.eval"), absent("nets/y.txt.eval"),
          absent("nets/y.txt.alignment")}},
        // "./a.tab" and "./b.tab" make the stem "./a.tab-./b.tab": a file
        // b.tab in a directory "a.tab-." that nobody made.
        {"DotSlashPathsNeedTheirDirectory",
         {{"a.tab", kTwoComponents}, {"b.tab", kTwoComponents}},
         {},
         {"./a.tab", "./b.tab", "-a", "1"},
         banner() + summary("./a.tab", 5, 3) + summary("./b.tab", 5, 3) + kDriverFailure,
         "",
         255,
         {absent("a.tab-."), absent("a.tab-b.tab.eval")}},
    };
}

class ResultFiles : public ::testing::TestWithParam<RunCase> {};

TEST_P(ResultFiles, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, ResultFiles, ::testing::ValuesIn(resultCases()), CaseName());

// Results of an earlier, larger run must be replaced, not overwritten in
// place: a stale tail would survive a write without truncation.
TEST(ResultFilesRerun, ReplacesBothFilesCompletely)
{
    RunCase c = resultCases().front();
    WorkDir dir;
    const std::string junk(5000, '#');
    dir.write("small.tab-big.tab.eval", junk + "\nNodes = 999\n");
    dir.write("small.tab-big.tab.alignment", "A Q\nB R\nC S\nD T\n" + junk);
    runAndCheck(c, dir);
    // A second run over the first one's results gives the same bytes.
    runAndCheck(c, dir);
}

// Writes to /dev/full fail with "no space left": the run must not claim
// success with a lost result.
TEST(ResultFilesFullDevice, EvaluationFileOnFullDevice)
{
    if (!haveDevFull())
        GTEST_SKIP() << "no /dev/full";
    RunCase c = resultCases().front();
    c.out += kDriverFailure;
    c.status = 255;
    // The evaluation file comes first; once it fails the alignment file is
    // not even created. The symlink itself is not read: /dev/full never ends.
    c.results = {absent("small.tab-big.tab.alignment")};
    WorkDir dir;
    dir.symlink("/dev/full", "small.tab-big.tab.eval");
    runAndCheck(c, dir);
}

TEST(ResultFilesFullDevice, AlignmentFileOnFullDevice)
{
    if (!haveDevFull())
        GTEST_SKIP() << "no /dev/full";
    RunCase c = resultCases().front();
    c.out += kDriverFailure;
    c.status = 255;
    c.results = {containing("small.tab-big.tab.eval", evalFile(3, 2, 4, 5, 5, 4, "0.5", "0.4"))};
    WorkDir dir;
    dir.symlink("/dev/full", "small.tab-big.tab.alignment");
    runAndCheck(c, dir);
}

}  // namespace
}  // namespace e2e
