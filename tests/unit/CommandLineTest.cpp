/*
 * Feeds argument lists to readCommandLine and checks whether it accepts them, which options it
 * stores and what it prints. Each test calls parse, which returns these three results together as
 * a Parsed, so the cases stay plain lists of words. The tests begin with lines that must be
 * accepted, then move to malformed words, bad values and options that exclude or need one another.
 * Rejected lines are judged by their printed text as well as by the returned flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "TestSupport.h"

namespace {

struct Parsed {
    bool accepted;
    CommandLine options;
    std::string printed;
};

Parsed parse(const std::vector<std::string>& options)
{
    PathsAndOptions line(options);
    Parsed parsed;
    // The capture has to exist before readCommandLine runs, and its text is read while it is still
    // in scope.
    CoutCapture capture;
    parsed.accepted = readCommandLine(line.argc(), line.argv(), parsed.options);
    parsed.printed = capture.text();
    return parsed;
}

std::string trace(const std::vector<std::string>& args)
{
    // The brackets keep empty and padded words visible in a failure message: {"--seed", ""}
    // becomes "[--seed] [] ".
    std::string text;
    for (const std::string& arg : args)
        text += "[" + arg + "] ";
    return text;
}

TEST(CommandLineTest, ReadsLongOptionsBesideShortOnes)
{
    const Parsed p = parse({"-a", "1", "--seed", "-1", "--refine-steps", "500", "--refine-seconds", "2.5",
                            "--objective", "ics", "-b", "--evaluate", "--similarity-weight", "0.25", "--threads",
                            "3", "--output", "out/x", "--truth", "t.aln", "--start", "s.aln", "-d", "7x"});
    // An ASSERT, because the optional values below are dereferenced without a check of their own.
    ASSERT_TRUE(p.accepted) << p.printed;
    EXPECT_EQ(p.printed, "");
    EXPECT_EQ(p.options.run.alpha, 1);
    // The short option keeps the leading number of "7x", while --seed must reject the same word in
    // a later test.
    EXPECT_EQ(p.options.run.degreeLimit, 7);
    // A value is the next word whatever it looks like.
    EXPECT_EQ(p.options.run.similarityFile, "--evaluate");
    // A negative seed wraps to unsigned, so -1 sets all 64 bits.
    EXPECT_EQ(p.options.seed, ~std::uint64_t{0});
    EXPECT_EQ(*p.options.refineSteps, 500u);
    EXPECT_EQ(*p.options.refineSeconds, 2.5);
    EXPECT_EQ(p.options.objective, Objective::ICS);
    EXPECT_EQ(*p.options.similarityWeight, 0.25);
    EXPECT_EQ(p.options.threads, 3);
    EXPECT_EQ(p.options.outputPrefix, "out/x");
    EXPECT_EQ(p.options.truthFile, "t.aln");
    EXPECT_EQ(p.options.startFile, "s.aln");
    // The word --evaluate was used up as the value of -b, so it must not act as an option too.
    EXPECT_FALSE(p.options.evaluatesFile());
}

TEST(CommandLineTest, DefaultsWithoutLongOptions)
{
    const Parsed p = parse({"-l", "0.2"});
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(p.options.seed, CommandLine::defaultSeed);
    EXPECT_EQ(p.options.objective, Objective::S3);
    EXPECT_EQ(p.options.threads, 1);
    EXPECT_FALSE(p.options.refines());
    EXPECT_FALSE(p.options.similarityWeight.has_value());
    EXPECT_EQ(p.options.outputPrefix, "");
}

// Unknown long words, and long words without a value, get the answer that
// every malformed word gets today.
TEST(CommandLineTest, UnknownOrValuelessLongWordsKeepTodaysError)
{
    // The whole text is compared, which fixes the number line, the word named and the closing
    // newline.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--colour", "red"}, "845\nError in argument : --colour\n"},
        {{"--seed"}, "644\nError in argument : --seed\n"},
        {{"-a", "1", "--evaluate"}, "1066\nError in argument : --evaluate\n"},
        {{"--help", "x"}, "645\nError in argument : --help\n"},
        {{"---seed", "1"}, "745\nError in argument : ---seed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.first));
        const Parsed p = parse(c.first);
        EXPECT_FALSE(p.accepted);
        EXPECT_EQ(p.printed, c.second);
    }
}

TEST(CommandLineTest, RejectsBadValuesWithOneLineNamingTheOption)
{
    // The two long seeds lie just outside 64 bits: the first is 2^64, the second one less than
    // -2^63.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--seed", "7x"}, "--seed"},
        {{"--seed", " 7"}, "--seed"},
        {{"--seed", ""}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "-9223372036854775809"}, "--seed"},
        {{"--refine-steps", "-1"}, "--refine-steps"},
        {{"--refine-steps", "1e3"}, "--refine-steps"},
        {{"--refine-seconds", "-0.5"}, "--refine-seconds"},
        {{"--refine-seconds", "nan"}, "--refine-seconds"},
        {{"--refine-seconds", "inf"}, "--refine-seconds"},
        {{"--refine-seconds", "3s"}, "--refine-seconds"},
        {{"--objective", "S3"}, "--objective"},
        {{"--objective", "nc"}, "--objective"},
        {{"--similarity-weight", "1.01"}, "--similarity-weight"},
        {{"--similarity-weight", "nan"}, "--similarity-weight"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads", "257"}, "--threads"},
        {{"--output", ""}, "--output"},
        {{"--output", "results/"}, "--output"},
        {{"--output", "/"}, "--output"},
        {{"--evaluate", ""}, "--evaluate"},
        // The first rejection ends the reading, long or short.
        {{"--seed", "x", "-l", "5"}, "--seed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c.first));
        const Parsed p = parse(c.first);
        EXPECT_FALSE(p.accepted);
        // "value of " is nine characters long, so the option's name must begin directly after it.
        EXPECT_EQ(p.printed.find(c.second), p.printed.find("value of ") + 9) << p.printed;
        // The first newline must be the last character. Empty output would pass here, with npos on
        // both sides, but it fails the check above.
        EXPECT_EQ(p.printed.find('\n'), p.printed.size() - 1) << "one line only: " << p.printed;
    }
    EXPECT_EQ(parse({"-l", "5", "--seed", "x"}).printed, "Error : value of a must be between 0 and 1\n");
}

TEST(CommandLineTest, RejectsOptionsThatDoNotGoTogether)
{
    // In turn: a start without refinement, evaluation mixed with refinement, and a non-zero
    // similarity weight without a similarity file.
    const std::vector<std::vector<std::string>> cases = {
        {"--start", "s.aln"},
        {"--evaluate", "e.aln", "--refine-steps", "10"},
        {"--evaluate", "e.aln", "--start", "s.aln", "--refine-steps", "10"},
        {"--similarity-weight", "0.5", "--refine-steps", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(trace(c));
        const Parsed p = parse(c);
        EXPECT_FALSE(p.accepted);
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(p.printed.rfind("Error : ", 0), 0u) << p.printed;
    }
    // The accepted counterparts: zero seconds still count as refinement, a zero weight needs no
    // similarity file, and a weight of 0.5 passes once -b names one.
    EXPECT_TRUE(parse({"--start", "s.aln", "--refine-seconds", "0"}).accepted);
    EXPECT_TRUE(parse({"--similarity-weight", "0", "--refine-steps", "10"}).accepted);
    EXPECT_TRUE(parse({"--similarity-weight", "0.5", "-b", "s.sim", "--refine-steps", "10"}).accepted);
}

}  // namespace
