// Scoring a given alignment (--evaluate) and checking a run against a known
// one (--truth), driven through the executable: the report, the .eval file,
// every fault of an alignment file, and agreement with the runs that wrote
// the alignments.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// tri.tab: the triangle a-b-c (g1). path.tab: the path x-y-z-w. Aligning a,
// b, c to x, y, z conserves a-b and b-c, not c-a: EC = 4 / 6, and with x-y,
// y-z induced, S3 = 2 / (3 + 2 - 2) and ICS = 2 / 2.
const std::string kTri = "a\tb\nb\tc\nc\ta\n";
// The nodes x, y and z take the triangle's three nodes in the full alignment, and w stays free.
// That leaves a fourth node for faulty or similarity rows to name without touching the scores.
const std::string kPath = "x\ty\ny\tz\nz\tw\n";
// The float nearest 2/3, in nine significant digits as the report prints it. Nine digits are
// enough to read the same float back. The .eval file has six, hence 0.666667 in kTriEval. This
// constant must stay above kTriRow, which is built from it during static initialization.
const std::string kTwoThirds = "0.666666687";

// The report's column line. Extra names follow the six fixed ones in the order given, so a case
// with both a truth and a similarity file must pass NC before similarity, the order its row uses.
std::string header(const std::vector<std::string>& extra = {})
{
    std::string text = "EC\tICS\tS3\tLCCS_nodes\tLCCS_edges\taligned";
    for (const std::string& name : extra)
        text += "\t" + name;
    return text + "\n";
}

// What the tool prints once both networks have been read. Scored and refused cases alike begin
// with it, so their own text covers just what comes after the second summary.
std::string start(const std::string& first, int n1, int e1, const std::string& second, int n2, int e2)
{
    return banner() + summary(first, n1, e1) + summary(second, n2, e2);
}

std::string triangleOnPath(const std::string& title, const std::string& extraHeader, const std::string& extraRow,
                           int aligned = 3)
{
    return "\n" + title + "\n" + std::to_string(aligned) +
           " of the 3 nodes of g1 (tri.tab) aligned to path.tab (4 nodes)\n" + extraHeader + extraRow;
}

// Three nodes and two edges in common, then 3 and 3 for the triangle, 4 and 3 for the path.
// PartialAlignment keeps the last four numbers and starts with 1, 0 instead.
const std::string kTriEval = evalFile(3, 2, 3, 3, 4, 3, "0.666667", "0.666667");
// EC, ICS, S3, then 3 nodes and 2 edges in the common part and 3 aligned nodes. It has no line
// feed, so that a case can append an NC or similarity value before ending the row.
const std::string kTriRow = kTwoThirds + "\t1\t" + kTwoThirds + "\t3\t2\t3";

// Builds a case that scores f.aln on the triangle and the path and ends with status 0. The out
// text is what follows the two summaries. Extra arguments come after "--evaluate f.aln", so a case
// can also name a different alignment file there.
RunCase scored(std::string name, std::string aln, std::vector<std::string> extraArgs, std::string out,
               std::vector<InputFile> extraFiles = {}, std::vector<ExpectedFile> results = {})
{
    std::vector<InputFile> files = {{"tri.tab", kTri}, {"path.tab", kPath}, {"f.aln", std::move(aln)}};
    files.insert(files.end(), extraFiles.begin(), extraFiles.end());
    std::vector<std::string> args = {"tri.tab", "path.tab", "--evaluate", "f.aln"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // An empty list stands for the usual outcome, not for "check nothing": the scores of the full
    // alignment are written, and no .alignment file, since nothing was aligned. A case with other
    // scores or another output name must list its files itself.
    if (results.empty())
        results = {containing("tri.tab-path.tab.eval", kTriEval), absent("tri.tab-path.tab.alignment")};
    return RunCase{std::move(name), std::move(files), {}, std::move(args),
                   start("tri.tab", 3, 3, "path.tab", 4, 3) + std::move(out), "", 0, std::move(results)};
}

// A faulty alignment or truth file: its one line after the summaries,
// status 1, and no result file at all.
RunCase refused(std::string name, std::string aln, std::string message, std::vector<std::string> extraArgs = {},
                std::vector<InputFile> extraFiles = {})
{
    // The two absent files are passed explicitly because an empty list would make scored() expect
    // a .eval file. The message gets its line feed here, so callers leave it out.
    RunCase c = scored(std::move(name), std::move(aln), std::move(extraArgs), message + "\n", std::move(extraFiles),
                       {absent("tri.tab-path.tab.eval"), absent("tri.tab-path.tab.alignment")});
    // scored() sets status 0, so it is replaced here. A bad command line or an unreadable
    // similarity file ends with 255 instead, and those cases build their RunCase directly.
    c.status = 1;
    return c;
}

// Worked values for the longer rows. With t.aln, a goes to x in both files, b differs and c has no
// partner in the truth, so NC is 1 / 3, printed as 0.333333343. The similarity 0.5 agrees with
// (2/4 + 4/4 + 0) / 3: a-x has 2, b-y has the largest value 4, and c-z is not listed in s.sim. In
// PartialAlignment a single node induces no edge, and ICS is expected as 0.
std::vector<RunCase> evaluateCases()
{
    const std::string prefix = "Error in alignment file f.aln, ";
    // The report for a-x, b-y, c-z, shared by the cases that vary the separators, line ends, line
    // order or ignored options, none of which may change a byte of it.
    const std::string report = triangleOnPath("Scores of f.aln", header(), kTriRow + "\n");
    // Blanks can belong to names, so a line is split where both sides are known nodes. In
    // NamesWithBlanks, "a b y" can only be "a b" and "y". In AmbiguousBlank, "a b x" splits after
    // byte 2 into "a" and "b x" and after byte 4 into "a b" and "x", all of them nodes, so it is
    // refused. In NoBlankFits neither split works: "a" is no node of one.tab and "x" is none of
    // two.tab.
    return {
        scored("BlankSeparated", "a x\nb y\nc z\n", {}, report),
        scored("TabSeparatedWithCrLf", "a\tx\r\nb\ty\r\nc\tz\r\n", {}, report),
        scored("MixedWithEmptyLines", "\nc z\n\na\tx\nb y\n\n", {}, report),
        // -a 0.7 would need -b in a run; here -a, -l and -d change nothing.
        scored("ShortOptionsCheckedButIgnored", "a x\nb y\nc z\n", {"-a", "0.2", "-l", "1", "-d", "0"}, report),
        scored("AlphaOneStillReadsSimilarity", "a x\nb y\nc z\n", {"-a", "1", "-b", "s.sim"},
               triangleOnPath("Scores of f.aln", header({"similarity"}), kTriRow + "\t0.5\n"),
               {{"s.sim", "a\tx\t2\nb\ty\t4\nc\tw\t1\n"}}),
        scored("TruthAndSimilarity", "a x\nb y\nc z\n", {"--truth", "t.aln", "-b", "s.sim"},
               triangleOnPath("Scores of f.aln", header({"NC", "similarity"}), kTriRow + "\t0.333333343\t0.5\n"),
               {{"t.aln", "a\tx\nb\tz\nc \n"}, {"s.sim", "a\tx\t2\nb\ty\t4\nc\tw\t1\n"}}),
        // Only a aligned: no edge can be conserved, and a stands alone.
        scored("PartialAlignment", "a x\nb \nc \n", {},
               triangleOnPath("Scores of f.aln", header(), "0\t0\t0\t1\t0\t1\n", 1), {},
               {containing("tri.tab-path.tab.eval", evalFile(1, 0, 3, 3, 4, 3, "0", "0"))}),
        scored("OutputPrefix", "a x\nb y\nc z\n", {"--output", "res/scored"}, report, {{"res/keep", ""}},
               {containing("res/scored.eval", kTriEval), absent("tri.tab-path.tab.eval"),
                absent("res/scored.alignment")}),
        RunCase{"SwappedColumnsFollowCommandLine",
                {{"tri.tab", kTri}, {"path.tab", kPath}, {"f.aln", "x a\ny\tb\nz c\nw \n"}},
                {},
                {"path.tab", "tri.tab", "--evaluate", "f.aln"},
                start("path.tab", 4, 3, "tri.tab", 3, 3) + triangleOnPath("Scores of f.aln", header(), kTriRow + "\n"),
                "",
                0,
                {containing("path.tab-tri.tab.eval", evalFile(3, 2, 4, 3, 3, 3, "0.666667", "0.666667"))}},
        RunCase{"NamesWithBlanks",
                {{"one.tab", "a b\tc\nc\ta\n"}, {"two.tab", "b x\ty\ny\tx\n"}, {"f.aln", "a b y\nc x\n"}},
                {},
                {"one.tab", "two.tab", "--evaluate", "f.aln"},
                start("one.tab", 3, 2, "two.tab", 3, 2) +
                    "\nScores of f.aln\n2 of the 3 nodes of g1 (one.tab) aligned to two.tab (3 nodes)\n" + header() +
                    "0.5\t1\t0.5\t2\t1\t2\n",
                "",
                0,
                {containing("one.tab-two.tab.eval", evalFile(2, 1, 3, 2, 3, 2, "0.5", "0.5"))}},

        refused("MissingFile", "", "Error in alignment file none.aln: cannot be opened", {"--evaluate", "none.aln"}),
        refused("DirectoryAsFile", "", "Error in alignment file res: cannot be opened", {"--evaluate", "res"},
                {{"res/x", ""}}),
        refused("UnknownFirstName", "a x\nq y\n", prefix + "line 2: \"q\" is not a node of tri.tab"),
        refused("UnknownSecondName", "a\tq\n", prefix + "line 1: \"q\" is not a node of path.tab"),
        refused("NoSeparator", "a x\nby\n", prefix + "line 2: no tab or blank between two names"),
        refused("NeitherSideNamed", "\t\n", prefix + "line 1: no name on either side of the tab"),
        refused("FirstNodeTwice", "a x\nb y\n\na z\n", prefix + "line 4: \"a\" of tri.tab is listed twice, on lines 1 and 4"),
        refused("SecondNodeTwice", "a x\nb x\n",
                prefix + "line 2: \"x\" of path.tab is listed twice, on lines 1 and 2; the alignment must be one-to-one"),
        RunCase{"AmbiguousBlank",
                {{"one.tab", "a\tb\na b\tb\n"}, {"two.tab", "b x\tx\nw\tx\n"}, {"f.aln", "a b x\n"}},
                {},
                {"one.tab", "two.tab", "--evaluate", "f.aln"},
                start("one.tab", 3, 2, "two.tab", 3, 2) +
                    "Error in alignment file f.aln, line 1: ambiguous: the blanks at bytes 2 and 4 both separate a "
                    "node of one.tab from a node of two.tab\n",
                "",
                1,
                {absent("one.tab-two.tab.eval")}},
        RunCase{"NoBlankFits",
                {{"one.tab", "a b\tc\n"}, {"two.tab", "x y\tz\n"}, {"f.aln", "a b x\n"}},
                {},
                {"one.tab", "two.tab", "--evaluate", "f.aln"},
                start("one.tab", 2, 1, "two.tab", 2, 1) +
                    "Error in alignment file f.aln, line 1: no blank separates a node of one.tab from a node of "
                    "two.tab\n",
                "",
                1,
                {absent("one.tab-two.tab.eval")}},
        refused("FaultyTruth", "a x\n", "Error in alignment file t.aln, line 1: \"v\" is not a node of path.tab",
                {"--truth", "t.aln"}, {{"t.aln", "a v\n"}}),
        // The command line is checked first, and a similarity file that
        // cannot be read fails as in a run.
        RunCase{"LambdaStillChecked", {}, {}, {"tri.tab", "path.tab", "--evaluate", "f.aln", "-l", "2"},
                "Error : value of a must be between 0 and 1\n", "", 255, {}},
        RunCase{"MissingSimilarityFile",
                {{"tri.tab", kTri}, {"path.tab", kPath}, {"f.aln", "a x\n"}},
                {},
                {"tri.tab", "path.tab", "--evaluate", "f.aln", "-b", "none.sim"},
                start("tri.tab", 3, 3, "path.tab", 4, 3) + "Error in arguments or input files!\n",
                "",
                255,
                {absent("tri.tab-path.tab.eval")}},
    };
}

class Evaluate : public ::testing::TestWithParam<RunCase> {};

TEST_P(Evaluate, Outcome)
{
    runAndCheck(GetParam());
}

// GoogleTest calls evaluateCases() while registering tests, before any test body runs, so the
// table must not depend on something a test prepares.
INSTANTIATE_TEST_SUITE_P(Table, Evaluate, ::testing::ValuesIn(evaluateCases()), CaseName());

// A run given --truth: its stdout up to the report and its two result files
// are those of the same run without it.
TEST(TruthInRun, AddsOnlyTheReport)
{
    // The truth is the alignment a-x, b-y, c-z in tab-separated form.
    const std::vector<InputFile> files = {
        {"tri.tab", kTri}, {"path.tab", kPath}, {"t.aln", "a\tx\nb\ty\nc\tz\n"}};
    // Separate directories keep the two runs' equally named result files apart, so that the
    // comparison at the end reads two independent sets.
    WorkDir plain, checked;
    for (const InputFile& f : files) {
        plain.write(f.path, f.bytes);
        checked.write(f.path, f.bytes);
    }
    const RunResult before = plain.run({"tri.tab", "path.tab", "-a", "1"});
    const RunResult after = checked.run({"tri.tab", "path.tab", "-a", "1", "--truth", "t.aln"});
    ASSERT_EQ(before.status, 0);
    ASSERT_EQ(after.status, 0) << printable(after.out);
    // This must be fatal: it also proves that the second output is at least as long as the first,
    // without which the substr below would throw.
    ASSERT_EQ(after.out.substr(0, before.out.size()), before.out);
    const std::string report = after.out.substr(before.out.size());
    // The report opens with an empty line, so the search starts at 1 to find the end of the title.
    // Adding 1 keeps that line feed in the compared text.
    EXPECT_EQ(report.substr(0, report.find('\n', 1) + 1), "\nScores of the alignment in tri.tab-path.tab.alignment\n");
    // NC is the one extra column, because no similarity file is given.
    EXPECT_NE(report.find(header({"NC"})), std::string::npos) << report;
    for (const char* result : {"tri.tab-path.tab.eval", "tri.tab-path.tab.alignment"})
        EXPECT_EQ(checked.read(result), plain.read(result)) << result;
}

TEST(TruthInRun, FaultyTruthStopsBeforeAligning)
{
    // The node x is taken by both a and b. The expected output ends with the fault and neither
    // result file exists, so the truth file has to be checked before results are written.
    runAndCheck(RunCase{"FaultyTruthInRun",
                        {{"tri.tab", kTri}, {"path.tab", kPath}, {"t.aln", "a x\nb x\n"}},
                        {},
                        {"tri.tab", "path.tab", "-a", "1", "--truth", "t.aln"},
                        start("tri.tab", 3, 3, "path.tab", 4, 3) +
                            "Error in alignment file t.aln, line 2: \"x\" of path.tab is listed twice, on lines 1 and "
                            "2; the alignment must be one-to-one\n",
                        "",
                        1,
                        {absent("tri.tab-path.tab.eval"), absent("tri.tab-path.tab.alignment")}});
}

// Returns an empty string when the data is not there, which the caller turns into a skipped test.
// The presence of syeast0.tab speaks for the whole directory; the other files are not looked for.
std::string sharedDataDir()
{
    struct stat info;
    const std::string candidate = TESSAREL_SHARED_DATA_DIR;
    return stat((candidate + "/syeast0.tab").c_str(), &info) == 0 ? candidate : std::string();
}

// Aligns, then scores the .alignment it wrote: the .eval bytes must agree.
void expectRescoredAlike(const WorkDir& dir, const std::vector<std::string>& runArgs, const std::string& stem)
{
    // The first two entries of runArgs must be the network paths, since the scoring run reuses
    // them, and stem must be the result name the tool derives from them. A failed ASSERT leaves
    // this helper but not the calling test, which goes on with its next step.
    const RunResult run = dir.run(runArgs);
    ASSERT_EQ(run.status, 0) << printable(run.out);
    const std::optional<std::string> written = dir.read(stem + ".eval");
    ASSERT_TRUE(written.has_value());
    // The separate prefix keeps the scoring from overwriting the .eval file it is compared with.
    // Later calls in the same directory reuse "again", so the status is checked before again.eval
    // is read.
    const RunResult scoring = dir.run({runArgs[0], runArgs[1], "--evaluate", stem + ".alignment", "--output", "again"});
    ASSERT_EQ(scoring.status, 0) << printable(scoring.out);
    EXPECT_EQ(describeDifference(dir.read("again.eval").value_or(""), *written), "");
}

TEST(RescoreOwnAlignment, BundledExamplesBothOrders)
{
    WorkDir dir;
    for (const char* name : {"yeastish.tab", "humanish.tab", "yeastish-humanish.sim"})
        dir.copyIn(std::string(TESSAREL_EXAMPLES_DIR) + "/" + name, name);
    // The reversed run uses -a 1 and so needs no similarity file, whose columns follow the order
    // of the first run.
    expectRescoredAlike(dir, {"yeastish.tab", "humanish.tab", "-b", "yeastish-humanish.sim"}, "yeastish.tab-humanish.tab");
    expectRescoredAlike(dir, {"humanish.tab", "yeastish.tab", "-a", "1"}, "humanish.tab-yeastish.tab");
}

TEST(RescoreOwnAlignment, RealNetworksWithTruth)
{
    const std::string data = sharedDataDir();
    if (data.empty())
        GTEST_SKIP() << "shared data not found";
    WorkDir dir;
    for (const char* name : {"syeast0.tab", "syeast05.tab", "syeast0-syeast05.sim", "yeast-migraal.tab",
                             "human-migraal.tab"})
        dir.copyIn(data + "/" + name, name);
    expectRescoredAlike(dir, {"syeast0.tab", "syeast05.tab", "-b", "syeast0-syeast05.sim"}, "syeast0.tab-syeast05.tab");
    expectRescoredAlike(dir, {"human-migraal.tab", "yeast-migraal.tab", "-a", "1"}, "human-migraal.tab-yeast-migraal.tab");

    // The noisy copy keeps every name, so the truth pairs each node with its
    // own name; NC is then the share of lines whose two names are equal.
    const std::string alignment = dir.read("syeast0.tab-syeast05.tab.alignment").value_or("");
    std::string truth;
    int lines = 0, same = 0;
    // Relies on a line feed after the last line: without one, end would be npos, end + 1 would
    // wrap to 0 and the loop would start over.
    for (std::size_t from = 0; from < alignment.size();) {
        const std::size_t end = alignment.find('\n', from);
        const std::string line = alignment.substr(from, end - from);
        // Cutting at the first blank is right just for names without blanks, which this data must
        // keep to.
        const std::string name = line.substr(0, line.find(' '));
        truth += name + "\t" + name + "\n";
        // The comparison adds 1 or 0: "p p" counts, "p q" does not.
        same += line == name + " " + name;
        ++lines;
        from = end + 1;
    }
    dir.write("truth.aln", truth);
    const RunResult run = dir.run({"syeast0.tab", "syeast05.tab", "--evaluate", "syeast0.tab-syeast05.tab.alignment",
                                   "--truth", "truth.aln"});
    ASSERT_EQ(run.status, 0) << printable(run.out);
    // The output ends with a line feed, so the search starts one character before it and finds the
    // end of the previous line. For "h\nr\n" it starts at index 2, finds 1 and yields "r\n".
    const std::string row = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
    // NC is the last column here because no -b is given; a similarity value would come after it.
    // The line feed left at the end does not disturb stof.
    const std::string nc = row.substr(row.rfind('\t') + 1);
    // Exact equality is meant: the printed digits read back as the same float, and the expected
    // share is divided in float as well.
    EXPECT_EQ(std::stof(nc), static_cast<float>(same) / static_cast<float>(lines)) << row;
    // Pins the number of aligned nodes, so that a shortened alignment cannot pass by having a
    // matching share.
    EXPECT_EQ(lines, 1004);
}

}  // namespace
}  // namespace e2e
