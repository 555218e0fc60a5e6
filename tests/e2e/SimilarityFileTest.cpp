// The similarity file, seen through the alignment it steers.
//
// Two triangles, A-B-C and X-Y-Z, aligned with -a 0.5. Their structure alone
// maps A, B, C to X, Y, Z. The file's scores pin A-Z, B-Y and C-X instead,
// and win only when they are normalised to 1: scores that end up near 0,
// because something else set the scale, give back the structural mapping.
// A stray score on C-Z, the pair that the pinned mapping needs C to avoid,
// also flips the result, which is how a line that should have been skipped
// shows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

const std::string kTriangle1 = "A\tB\nB\tC\nC\tA\n";
const std::string kTriangle2 = "X\tY\nY\tZ\nZ\tX\n";
const std::string kPin = "A\tZ\t10\nB\tY\t10\nC\tX\t10\n";
const std::string kPinned = "A Z\nB Y\nC X\n";
const std::string kStructural = "A X\nB Y\nC Z\n";
const std::vector<std::string> kArgs = {"t1.tab", "t2.tab", "-a", "0.5", "-b", "s.sim"};

std::string startedRun()
{
    return banner() + summary("t1.tab", 3, 3) + summary("t2.tab", 3, 3);
}

RunCase aligned(std::string name, std::string similarity, std::string alignment)
{
    return RunCase{std::move(name),
                   {{"t1.tab", kTriangle1}, {"t2.tab", kTriangle2}, {"s.sim", std::move(similarity)}},
                   {},
                   kArgs,
                   startedRun(),
                   "",
                   0,
                   {containing("t1.tab-t2.tab.eval", evalFile(3, 3, 3, 3, 3, 3, "1", "1")),
                    containing("t1.tab-t2.tab.alignment", std::move(alignment))}};
}

std::vector<RunCase> similarityCases()
{
    return {
        aligned("Pinned", kPin, kPinned),
        aligned("SmallScoresNormalised", "A\tZ\t0.001\nB\tY\t0.001\nC\tX\t0.001\n", kPinned),
        aligned("CarriageReturnLineFeed", "A\tZ\t10\r\nB\tY\t10\r\nC\tX\t10\r\n", kPinned),
        aligned("ExtraColumnsIgnored", "A\tZ\t10\tblastp\t1e-30\nB\tY\t10\tx\nC\tX\t10\t\n", kPinned),
        aligned("NumberSyntax", "A\tZ\t1e1\nB\tY\t+10.0\nC\tX\t 10\n", kPinned),
        aligned("LinesInAnyOrder", "C\tX\t10\nA\tZ\t10\nB\tY\t10\n", kPinned),
        aligned("HeaderLineSkipped", "#query\tsubject\tbitscore\n" + kPin, kPinned),
        // An unknown name neither lands on some node nor sets the scale.
        aligned("UnknownNamesSkipped", "NOPE\tX\t1000\nA\tNOPE\t1000\n" + kPin + "NOPE\tNADA\t1000\n", kPinned),
        aligned("NamesFromWrongNetworkSkipped", "Z\tC\t1000\n" + kPin, kPinned),
        aligned("NameWithBlankIsAnotherName", "C \tZ\t10\nC\t Z\t10\n" + kPin, kPinned),
        aligned("NamesAreCaseSensitive", "c\tZ\t10\nC\tz\t10\n" + kPin, kPinned),
        // Lines without a usable score are skipped; none of them may reuse
        // the score of the line before.
        aligned("NonNumericScoreSkipped", kPin + "C\tZ\tabc\n", kPinned),
        aligned("MissingScoreSkipped", kPin + "C\tZ\n", kPinned),
        aligned("EmptyScoreSkipped", kPin + "C\tZ\t\n", kPinned),
        aligned("MissingSecondNameSkipped", kPin + "C\n", kPinned),
        aligned("EmptyLineSkipped", kPin + "\n\n", kPinned),
        aligned("OverflowingScoreSkipped", kPin + "C\tZ\t1e99\n", kPinned),
        aligned("OverflowingNegativeScoreSkipped", kPin + "C\tZ\t-1e99\n", kPinned),
        // A later line for a pair replaces the earlier score, but every
        // score read counts towards the scale.
        aligned("LaterLineReplacesEarlier", kPin + "C\tZ\t10\nC\tZ\t0\n", kPinned),
        aligned("ReplacedScoreStillSetsScale", kPin + "C\tZ\t20\nC\tZ\t0\n", kStructural),
        aligned("StrayScoreShowsItself", kPin + "C\tZ\t10\n", kStructural),
        // Nothing above 0: every similarity stays 0 and structure decides.
        aligned("EmptyFile", "", kStructural),
        aligned("OnlyNegativeScores", "A\tZ\t-5\nB\tY\t-5\nC\tX\t-5\n", kStructural),
        aligned("OnlyZeroScores", "A\tZ\t0\nB\tY\t0\nC\tX\t0\n", kStructural),
        aligned("OnlyUnusableLines", "query\tsubject\tscore\nA\tZ\nB\n\n", kStructural),

        // The scale is the best hit however small. A subnormal best hit
        // turns B's -1 scores into -1 / 1e-41, which overflows to minus
        // infinity, and such a score never qualifies as a candidate. A is
        // pinned to X, C goes to Z, and B, of degree two, is never paired
        // off as a leaf: it ends without a partner. By hand: only A-C
        // is conserved, so EC = 2 / 6, S3 = 1 / (3 + 1 - 1), and the largest
        // conserved component is A, C with that edge.
        {"SubnormalBestHitLeavesProteinUnaligned",
         {{"t1.tab", kTriangle1}, {"t2.tab", kTriangle2}, {"s.sim", "A\tX\t1e-41\nB\tX\t-1\nB\tY\t-1\nB\tZ\t-1\n"}},
         {},
         kArgs,
         startedRun(),
         "",
         0,
         {containing("t1.tab-t2.tab.eval", evalFile(2, 1, 3, 3, 3, 3, "0.333333", "0.333333")),
          containing("t1.tab-t2.tab.alignment", "A X\nB \nC Z\n")}},
        // The same file with a best hit of 1: B's scores are a mere -1 and B
        // takes the last free node.
        aligned("NegativeScoresUnderOrdinaryBestHit", "A\tX\t1\nB\tX\t-1\nB\tY\t-1\nB\tZ\t-1\n", kStructural),

        // A file that cannot be opened ends the run in the driver.
        {"MissingFile",
         {{"t1.tab", kTriangle1}, {"t2.tab", kTriangle2}},
         {},
         kArgs,
         startedRun() + "Error in arguments or input files!\n",
         "",
         255,
         {absent("t1.tab-t2.tab.eval"), absent("t1.tab-t2.tab.alignment")}},
        {"DirectoryAsFile",
         {{"t1.tab", kTriangle1}, {"t2.tab", kTriangle2}},
         {"s.sim"},
         kArgs,
         startedRun() + "Error in arguments or input files!\n",
         "",
         255,
         {absent("t1.tab-t2.tab.eval"), absent("t1.tab-t2.tab.alignment")}},
    };
}

class SimilarityFile : public ::testing::TestWithParam<RunCase> {};

TEST_P(SimilarityFile, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, SimilarityFile, ::testing::ValuesIn(similarityCases()), CaseName());

// When the second network has fewer nodes, the file's first column names
// nodes of that second network. The first network here is the triangle
// X-Y-Z with an extra leaf W on Z.
RunCase swappedCase(std::string name, std::string similarity, std::string alignment)
{
    return RunCase{std::move(name),
                   {{"big.tab", "X\tY\nY\tZ\nZ\tX\nZ\tW\n"}, {"t1.tab", kTriangle1}, {"s.sim", std::move(similarity)}},
                   {},
                   {"big.tab", "t1.tab", "-a", "0.5", "-b", "s.sim"},
                   banner() + summary("big.tab", 4, 4) + summary("t1.tab", 3, 3),
                   "",
                   0,
                   {containing("big.tab-t1.tab.alignment", std::move(alignment))}};
}

class SimilarityFileSwapped : public ::testing::TestWithParam<RunCase> {};

TEST_P(SimilarityFileSwapped, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, SimilarityFileSwapped,
                         ::testing::ValuesIn(std::vector<RunCase>{
                             swappedCase("FirstColumnNamesSmallerNetwork", kPin, "Z A\nY B\nX C\n"),
                             // Columns in command-line order match nothing.
                             swappedCase("CommandLineOrderMatchesNothing", "Z\tA\t10\nY\tB\t10\nX\tC\t10\n",
                                         "X A\nY B\nZ C\n"),
                             swappedCase("NoScores", "", "X A\nY B\nZ C\n"),
                         }),
                         CaseName());

}  // namespace
}  // namespace e2e
