// --output PREFIX: where the result files go, and the messages when they
// cannot go there; without it, the old names and the old message.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// A path aligned onto an identical path with -a 1: node for node.
const std::string kPath = "P\tQ\nQ\tR\n";
// The networks are the same path, so its 3 nodes and 2 edges are expected throughout and both
// scores are 1.
const std::string kEval = evalFile(3, 2, 3, 2, 3, 2, "1", "1");
const std::string kAlignment = "P P\nQ Q\nR R\n";
// Unlike the messages for --output, this one does not name the file that failed.
const std::string kDriverFailure = "Error in arguments or input files!\n";

std::vector<InputFile> twoPaths()
{
    return {{"a.tab", kPath}, {"b.tab", kPath}};
}

// Expected standard output of a run that has read both networks; cases that fail later append
// their message to it.
std::string startedRun()
{
    return banner() + summary("a.tab", 3, 2) + summary("b.tab", 3, 2);
}

// The options go behind "-a 1" in the order given, which matters to cases that repeat an option or
// combine two faults.
std::vector<std::string> aligning(std::vector<std::string> options)
{
    std::vector<std::string> args = {"a.tab", "b.tab", "-a", "1"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// The default names must be absent as well, so a run that writes to both places fails.
std::vector<ExpectedFile> resultsAt(const std::string& stem)
{
    return {containing(stem + ".eval", kEval), containing(stem + ".alignment", kAlignment),
            absent("a.tab-b.tab.eval"), absent("a.tab-b.tab.alignment")};
}

std::vector<ExpectedFile> noResultsAt(const std::string& stem)
{
    return {absent(stem + ".eval"), absent(stem + ".alignment"), absent("a.tab-b.tab.eval"),
            absent("a.tab-b.tab.alignment")};
}

// The message names the .eval file, and the directory is the stem up to its last slash:
// out/sub/run gives out/sub.
std::string noDirectory(const std::string& stem, const std::string& directory)
{
    return "Error : cannot create result file " + stem + ".eval: no directory " + directory + "\n";
}

std::vector<RunCase> outputCases()
{
    // The third field lists directories. Where it holds out/run.eval or out/run.alignment, a
    // directory occupies the name of a result file, and creating that file fails. The evaluation
    // is written first: when it fails there is no alignment, whereas a failing alignment leaves a
    // complete evaluation behind. StemLooksLikeAnOption shows that the word after --output is its
    // value whatever it looks like, here giving -a.eval. CheckedBeforeNetworksAreRead has no input
    // files at all and still expects the complaint about the directory.
    return {
        // Where the files go; standard output is that of a run without it.
        {"IntoDirectory", twoPaths(), {"out"}, aligning({"--output", "out/run"}), startedRun(), "", 0,
         resultsAt("out/run")},
        {"InWorkingDirectory", twoPaths(), {}, aligning({"--output", "run"}), startedRun(), "", 0, resultsAt("run")},
        {"BeforeShortOptions", twoPaths(), {"out"}, {"a.tab", "b.tab", "--output", "out/run", "-a", "1"},
         startedRun(), "", 0, resultsAt("out/run")},
        {"LastOneWins", twoPaths(), {"out"}, aligning({"--output", "first", "--output", "out/run"}), startedRun(), "",
         0, resultsAt("out/run")},
        {"StemLooksLikeAnOption", twoPaths(), {}, aligning({"--output", "-a"}), startedRun(), "", 0, resultsAt("-a")},
        {"NetworksInDirectories",
         {{"nets/a.tab", kPath}, {"nets/b.tab", kPath}},
         {},
         {"nets/a.tab", "nets/b.tab", "-a", "1", "--output", "nets/ab"},
         banner() + summary("nets/a.tab", 3, 2) + summary("nets/b.tab", 3, 2),
         "",
         0,
         {containing("nets/ab.eval", kEval), containing("nets/ab.alignment", kAlignment)}},

        // The directory is checked after the command line, before reading.
        {"MissingDirectory", twoPaths(), {}, aligning({"--output", "missing/run"}), noDirectory("missing/run", "missing"),
         "", 255, noResultsAt("missing/run")},
        {"MissingInnerDirectory", twoPaths(), {"out"}, aligning({"--output", "out/sub/run"}),
         noDirectory("out/sub/run", "out/sub"), "", 255, noResultsAt("out/sub/run")},
        {"FileInPlaceOfDirectory", {{"a.tab", kPath}, {"b.tab", kPath}, {"out", "x"}}, {},
         aligning({"--output", "out/run"}), noDirectory("out/run", "out"), "", 255, noResultsAt("out/run")},
        {"CheckedBeforeNetworksAreRead", {}, {}, {"missing1.tab", "missing2.tab", "--output", "missing/run"},
         noDirectory("missing/run", "missing"), "", 255, {}},
        {"CommandLineFaultComesFirst", twoPaths(), {}, aligning({"--output", "missing/run", "-l", "2"}),
         "Error : value of a must be between 0 and 1\n", "", 255, noResultsAt("missing/run")},
        {"EndsInSlash", twoPaths(), {"out"}, aligning({"--output", "out/"}),
         "Error : value of --output must be a file name stem, not a directory\n", "", 255, noResultsAt("out/")},

        // A result file that cannot be created: named, after a whole run.
        {"EvaluationCannotBeCreated", twoPaths(), {"out/run.eval"}, aligning({"--output", "out/run"}),
         startedRun() + "Error : cannot create result file out/run.eval\n", "", 255, {absent("out/run.alignment")}},
        {"AlignmentCannotBeCreated", twoPaths(), {"out/run.alignment"}, aligning({"--output", "out/run"}),
         startedRun() + "Error : cannot create result file out/run.alignment\n", "", 255,
         {containing("out/run.eval", kEval)}},

        // Without --output: the derived stem, and the message it always had.
        {"WithoutOutputMissingDirectory",
         {{"nets/a.tab", kPath}, {"nets/b.tab", kPath}},
         {},
         {"nets/a.tab", "nets/b.tab", "-a", "1"},
         banner() + summary("nets/a.tab", 3, 2) + summary("nets/b.tab", 3, 2) + kDriverFailure,
         "",
         255,
         {}},
        {"WithoutOutputEvaluationCannotBeCreated", twoPaths(), {"a.tab-b.tab.eval"}, aligning({}),
         startedRun() + kDriverFailure, "", 255, {absent("a.tab-b.tab.alignment")}},
        {"WithoutOutputAlignmentCannotBeCreated", twoPaths(), {"a.tab-b.tab.alignment"}, aligning({}),
         startedRun() + kDriverFailure, "", 255, {containing("a.tab-b.tab.eval", kEval)}},
    };
}

// Holds no state; what a run needs is in its RunCase.
class OutputPrefix : public ::testing::TestWithParam<RunCase> {};

TEST_P(OutputPrefix, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, OutputPrefix, ::testing::ValuesIn(outputCases()), CaseName());

TEST(OutputPrefixAbsolute, WritesWhereTheStemSays)
{
    WorkDir dir;
    // Takes IntoDirectory, which has to stay first in the table: this test and the next rely on
    // its "out" directory and its expected files.
    RunCase c = outputCases().front();
    // The stem depends on the working directory, so the WorkDir has to exist before the arguments
    // can be built, and the same one must be handed to runAndCheck.
    const std::string stem = dir.at("out/run");
    // Only the arguments change. The results are still looked up as out/run, which shows that the
    // longer stem leads to the same place.
    c.args = aligning({"--output", stem});
    runAndCheck(c, dir);
}

TEST(OutputPrefixFullDevice, WriteFailureNamesTheFile)
{
    // /dev/full is a Linux device that can be opened but refuses each write as if the disk were
    // full.
    if (!haveDevFull())
        GTEST_SKIP() << "no /dev/full";
    RunCase c = outputCases().front();
    // The message says "write" where the table cases say "create", since opening the file succeeds
    // here. It comes after the normal output because the results are written last.
    c.out += "Error : cannot write result file out/run.eval\n";
    c.status = 255;
    // Replaces the expected results of the table case: the evaluation is now a link to the device
    // and has no content to compare, and the alignment must not be started.
    c.results = {absent("out/run.alignment")};
    WorkDir dir;
    // The link is placed inside this directory, so the directory has to come first.
    dir.makeDir("out");
    dir.symlink("/dev/full", "out/run.eval");
    runAndCheck(c, dir);
}

}  // namespace
}  // namespace e2e
