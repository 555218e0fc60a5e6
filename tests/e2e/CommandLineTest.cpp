// The command line: argument count, option words, option values and when a
// similarity file is needed.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

const std::string kPath = "P\tQ\nQ\tR\n";
const std::string kLambdaMessage = "Error : value of a must be between 0 and 1\n";
const std::string kDegreeMessage = "Error : value of t must be between 0 and 100\n";
const std::string kTwoFiles = "There should be two files as input!\n";
const std::string kDriverFailure = "Error in arguments or input files!\n";

std::vector<InputFile> twoPaths()
{
    return {{"a.tab", kPath}, {"b.tab", kPath}};
}

std::vector<ExpectedFile> noResults()
{
    return {absent("a.tab-b.tab.eval"), absent("a.tab-b.tab.alignment")};
}

std::string startedRun()
{
    return banner() + summary("a.tab", 3, 2) + summary("b.tab", 3, 2);
}

// A path aligned onto an identical path: every accepted option set below
// leaves the same mapping, node for node.
std::vector<ExpectedFile> identityResults()
{
    return {containing("a.tab-b.tab.eval", evalFile(3, 2, 3, 2, 3, 2, "1", "1")),
            containing("a.tab-b.tab.alignment", "P P\nQ Q\nR R\n")};
}

std::vector<std::string> withPaths(std::vector<std::string> options)
{
    std::vector<std::string> args = {"a.tab", "b.tab"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

RunCase refused(std::string name, std::vector<std::string> options, std::string out)
{
    return RunCase{std::move(name), twoPaths(), {}, withPaths(std::move(options)), std::move(out), "", 255, noResults()};
}

RunCase completes(std::string name, std::vector<std::string> options)
{
    return RunCase{std::move(name), twoPaths(), {}, withPaths(std::move(options)), startedRun(), "", 0,
                   identityResults()};
}

RunCase failsAfterReading(std::string name, std::vector<std::string> options)
{
    return RunCase{std::move(name), twoPaths(), {}, withPaths(std::move(options)), startedRun() + kDriverFailure, "",
                   255, noResults()};
}

std::vector<RunCase> commandLineCases()
{
    return {
        // Too few paths: nothing else happens, not even the banner.
        {"NoArguments", twoPaths(), {}, {}, kTwoFiles, "", 255, noResults()},
        {"OnePath", twoPaths(), {}, {"a.tab"}, kTwoFiles, "", 255, noResults()},
        {"OnePathThatLooksLikeAnOption", twoPaths(), {}, {"-a"}, kTwoFiles, "", 255, noResults()},
        // The first two arguments are paths, whatever they look like.
        {"PathsThatLookLikeOptions", twoPaths(), {}, {"-l", "0.5", "-a", "1"},
         banner() + "Error: file doesn't exist\n", "", 1, {absent("-l-0.5.eval"), absent("-l-0.5.alignment")}},

        // Malformed option words: word length, position + 1, argument count.
        refused("WordWithoutValue", {"-x"}, "244\nError in argument : -x\n"),
        refused("WordTooLong", {"-lx", "0.5"}, "345\nError in argument : -lx\n"),
        refused("WordWithoutDash", {"l", "0.5"}, "145\nError in argument : l\n"),
        refused("WordOneDashOnly", {"-", "0.5"}, "145\nError in argument : -\n"),
        refused("EmptyWord", {"", "0.5"}, "045\nError in argument : \n"),
        refused("DoubleDashWord", {"--lambda", "0.5"}, "845\nError in argument : --lambda\n"),
        refused("LaterWordTooLong", {"-a", "1", "-ab", "1"}, "367\nError in argument : -ab\n"),
        refused("LaterWordWithoutValue", {"-a", "1", "-b"}, "266\nError in argument : -b\n"),
        refused("TwoDigitPositionAndCount", {"-a", "1", "-x", "1", "-x", "1", "-x", "1", "-q"},
                "21212\nError in argument : -q\n"),
        // The word is checked before the value, so a bad word after a bad
        // value is never reached, and a bad value after a bad word neither.
        refused("BadValueBeforeBadWord", {"-l", "2", "-lx", "0"}, kLambdaMessage),
        refused("BadWordBeforeBadValue", {"-lx", "0", "-l", "2"}, "347\nError in argument : -lx\n"),

        // -l: a number in [0, 1], read like atof.
        refused("LambdaAboveOne", {"-l", "1.5"}, kLambdaMessage),
        refused("LambdaJustAboveOne", {"-l", "1.0000001"}, kLambdaMessage),
        refused("LambdaNegative", {"-l", "-0.1"}, kLambdaMessage),
        refused("LambdaNotANumber", {"-l", "nan"}, kLambdaMessage),
        refused("LambdaInfinite", {"-l", "inf"}, kLambdaMessage),
        refused("LambdaRepeatedLastRejected", {"-l", "0.3", "-l", "2"}, kLambdaMessage),
        refused("LambdaRepeatedFirstRejected", {"-l", "2", "-l", "0.3"}, kLambdaMessage),
        completes("LambdaZero", {"-a", "1", "-l", "0"}),
        completes("LambdaOne", {"-a", "1", "-l", "1"}),
        completes("LambdaNegativeZero", {"-a", "1", "-l", "-0"}),
        completes("LambdaExponent", {"-a", "1", "-l", "1e0"}),
        completes("LambdaTextReadsAsZero", {"-a", "1", "-l", "abc"}),
        completes("LambdaLeadingBlank", {"-a", "1", "-l", " 0.5"}),
        completes("LambdaTrailingText", {"-a", "1", "-l", "0.5x"}),

        // -d: an integer in [0, 100], read like atoi but without wrapping.
        refused("DegreeAbove", {"-d", "101"}, kDegreeMessage),
        refused("DegreeNegative", {"-d", "-1"}, kDegreeMessage),
        refused("DegreeHuge", {"-d", "99999999999"}, kDegreeMessage),
        refused("DegreeHugeNegative", {"-d", "-99999999999"}, kDegreeMessage),
        refused("DegreeWouldWrapToTen", {"-d", "4294967306"}, kDegreeMessage),
        refused("DegreeRepeatedLastRejected", {"-d", "5", "-d", "101"}, kDegreeMessage),
        completes("DegreeZero", {"-a", "1", "-d", "0"}),
        completes("DegreeHundred", {"-a", "1", "-d", "100"}),
        completes("DegreeTrailingText", {"-a", "1", "-d", "7x"}),
        completes("DegreeLeadingBlank", {"-a", "1", "-d", " 5"}),
        completes("DegreeText", {"-a", "1", "-d", "many"}),
        completes("DegreeFraction", {"-a", "1", "-d", "100.9"}),

        // Unknown letters are skipped with their value; values may look like
        // options.
        completes("UnknownLetterIgnored", {"-x", "5", "-a", "1"}),
        completes("UnknownLetterValueLooksLikeOption", {"-x", "-l", "-a", "1"}),
        completes("SimilarityPathStartingWithDash", {"-b", "-a", "-a", "1"}),

        // alpha is exactly 1: no similarity file is read, even a missing one.
        completes("AlphaOneWithoutFile", {"-a", "1"}),
        completes("AlphaOneMissingFile", {"-a", "1", "-b", "missing.sim"}),
        completes("AlphaOneMissingFileGivenFirst", {"-b", "missing.sim", "-a", "1"}),
        completes("AlphaOneWrittenWithDecimals", {"-a", "1.000"}),
        completes("AlphaOneWrittenWithExponent", {"-a", "10e-1"}),

        // Otherwise a similarity file is needed: its absence is found only
        // after both networks have been read.
        failsAfterReading("DefaultAlphaWithoutFile", {}),
        failsAfterReading("AlphaNearlyOneWithoutFile", {"-a", "0.9999999"}),
        failsAfterReading("AlphaOneOverridden", {"-a", "1", "-a", "0.5"}),
        failsAfterReading("AlphaUnboundedWithoutFile", {"-a", "-3"}),
        failsAfterReading("EmptySimilarityPath", {"-b", ""}),
    };
}

class CommandLine : public ::testing::TestWithParam<RunCase> {};

TEST_P(CommandLine, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(commandLineCases()), CaseName());

// A refused command line must not touch any file: with both networks
// missing, reading them would print the banner and a reader message.
TEST(CommandLineRefusal, OpensNoFile)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"missing1.tab", "missing2.tab", "-l", "2"},
             {"missing1.tab", "missing2.tab", "-d", "101"},
             {"missing1.tab", "missing2.tab", "-x"}}) {
        WorkDir dir;
        const RunResult run = dir.run(args);
        EXPECT_EQ(run.status, 255) << args[2];
        EXPECT_EQ(run.out.find("Tessarel"), std::string::npos) << args[2] << ": " << printable(run.out);
        EXPECT_EQ(run.out.find("file"), std::string::npos) << args[2] << ": " << printable(run.out);
        EXPECT_EQ(run.err, "");
    }
}

// Values are read as numbers and act on the alignment: option sets that must
// mean the same thing give byte-identical results, and the control pairs
// show that this network is sensitive to the parameter at all.
class OptionValueEffect : public ::testing::Test {
protected:
    std::string alignmentFor(const std::vector<std::string>& options)
    {
        const auto cached = results.find(options);
        if (cached != results.end())
            return cached->second;
        WorkDir dir;
        dir.copyIn(std::string(TESSAREL_EXAMPLES_DIR) + "/yeastish.tab", "yeastish.tab");
        dir.copyIn(std::string(TESSAREL_EXAMPLES_DIR) + "/humanish.tab", "humanish.tab");
        std::vector<std::string> args = {"yeastish.tab", "humanish.tab", "-a", "1"};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = dir.run(args);
        EXPECT_EQ(run.status, 0) << printable(run.out);
        const std::string alignment = dir.read("yeastish.tab-humanish.tab.alignment").value_or("");
        EXPECT_FALSE(alignment.empty());
        results[options] = alignment;
        return alignment;
    }

    std::map<std::vector<std::string>, std::string> results;
};

TEST_F(OptionValueEffect, LambdaTextMeansZero)
{
    EXPECT_EQ(alignmentFor({"-l", "abc"}), alignmentFor({"-l", "0"}));
    EXPECT_NE(alignmentFor({"-l", "0"}), alignmentFor({}));
}

TEST_F(OptionValueEffect, LambdaDefaultIsOneTenth)
{
    EXPECT_EQ(alignmentFor({}), alignmentFor({"-l", "1e-1"}));
    EXPECT_NE(alignmentFor({}), alignmentFor({"-l", "0.2"}));
}

TEST_F(OptionValueEffect, LastLambdaWins)
{
    EXPECT_EQ(alignmentFor({"-l", "0.2", "-l", "0.3"}), alignmentFor({"-l", "0.3"}));
    EXPECT_EQ(alignmentFor({"-l", "0.3", "-l", "0.2"}), alignmentFor({"-l", "0.2"}));
    EXPECT_NE(alignmentFor({"-l", "0.2"}), alignmentFor({"-l", "0.3"}));
}

TEST_F(OptionValueEffect, DegreeTrailingTextIgnored)
{
    EXPECT_EQ(alignmentFor({"-d", "3x"}), alignmentFor({"-d", "3"}));
    EXPECT_NE(alignmentFor({"-d", "3"}), alignmentFor({"-d", "0"}));
    EXPECT_NE(alignmentFor({"-d", "3"}), alignmentFor({}));
}

TEST_F(OptionValueEffect, DegreeDefaultIsTen)
{
    EXPECT_EQ(alignmentFor({}), alignmentFor({"-d", "10"}));
    EXPECT_NE(alignmentFor({}), alignmentFor({"-d", "2"}));
}

TEST_F(OptionValueEffect, UnknownLetterHasNoEffect)
{
    EXPECT_EQ(alignmentFor({"-x", "0", "-q", "3"}), alignmentFor({}));
}

}  // namespace
}  // namespace e2e
