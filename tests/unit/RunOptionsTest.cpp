/*
 * Checks how command-line options are read, first the integer conversion alone and then whole
 * option lists. The integer tests pin what text yields which number and that values too big for
 * int stay outside its range. The option tests run each list through one helper, which returns the
 * verdict, the filled options and the printed text together. Accepted lists must print nothing,
 * while rejected ones must print exactly one expected message.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "RunOptions.h"
#include "TestSupport.h"

namespace {

TEST(ReadIntegerTest, ReadsLikeAtoi)
{
    // Reading stops at the first character that cannot continue a decimal integer, so "1e3" gives
    // 1 and "0012" gives 12, not an octal 10. Without a digit after the optional sign the result
    // is 0.
    const std::vector<std::pair<const char*, long long>> cases = {
        {"42", 42},   {"  42", 42}, {"\t\n 7", 7}, {"+5", 5},    {"-5", -5},   {"7x", 7},
        {"12 34", 12}, {"0012", 12}, {"-0", 0},    {"abc", 0},   {"", 0},      {"-", 0},
        {"+-3", 0},   {"- 3", 0},   {"x7", 0},     {"1e3", 1},   {"3.9", 3},   {"2147483647", INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readInteger(c.first), c.second) << "\"" << c.first << "\"";
}

// atoi would wrap these into the accepted range (4294967306 to 10); they
// must stay out of it.
TEST(ReadIntegerTest, SaturatesInsteadOfWrapping)
{
    // 2147483648 is INT_MAX + 1, so clamping to INT_MAX would fail here: the result has to be
    // strictly greater. 18446744073709551626 is 2^64 + 10, which would wrap to 10 even in 64 bits.
    for (const char* big :
         {"4294967306", "99999999999", "2147483648", "18446744073709551626", "999999999999999999999999999999"})
        EXPECT_GT(readInteger(big), static_cast<long long>(INT_MAX)) << big;
    // -4294967286 is 10 - 2^32, which cut to 32 bits would also become an acceptable 10.
    for (const char* small :
         {"-4294967286", "-99999999999", "-18446744073709551626", "-999999999999999999999999999999"})
        EXPECT_LT(readInteger(small), static_cast<long long>(INT_MIN)) << small;
}

struct Outcome {
    bool accepted;
    RunOptions options;
    std::string printed;
};

Outcome readWith(const std::vector<std::string>& options)
{
    PathsAndOptions line(options);
    Outcome outcome;
    // Has to exist before the call, or the messages would not be caught.
    CoutCapture capture;
    outcome.accepted = readOptions(line.argc(), line.argv(), outcome.options);
    outcome.printed = capture.text();
    return outcome;
}

TEST(ReadOptionsTest, AcceptsValuesLeftToRight)
{
    struct Accepted {
        std::vector<std::string> args;
        double lambda;
        double alpha;
        int degreeLimit;
        std::string similarityFile;
    };
    // Both ends of each range are accepted, and "abc" passes for -l because it reads as 0. Alpha
    // has no such range: -0.5 and 2.5 stand. An unknown two-character word such as -x is skipped
    // along with its value.
    const std::vector<Accepted> cases = {
        {{}, 0.1, 0.7, 10, ""},
        {{"-l", "0"}, 0, 0.7, 10, ""},
        {{"-l", "1"}, 1, 0.7, 10, ""},
        {{"-d", "0"}, 0.1, 0.7, 0, ""},
        {{"-d", "100"}, 0.1, 0.7, 100, ""},
        {{"-l", "abc"}, 0, 0.7, 10, ""},
        {{"-d", "7x"}, 0.1, 0.7, 7, ""},
        {{"-d", " +12"}, 0.1, 0.7, 12, ""},
        {{"-l", "0.25e0x"}, 0.25, 0.7, 10, ""},
        {{"-a", "-0.5"}, 0.1, -0.5, 10, ""},
        {{"-a", "2.5"}, 0.1, 2.5, 10, ""},
        {{"-x", "5", "-l", "0.4"}, 0.4, 0.7, 10, ""},
        {{"--", "1"}, 0.1, 0.7, 10, ""},
        {{"-l", "0.2", "-l", "0.3"}, 0.3, 0.7, 10, ""},
        {{"-a", "1", "-b", "scores.txt"}, 0.1, 1, 10, "scores.txt"},
        // A value is taken whatever it looks like, even an option word.
        {{"-b", "-l", "-d", "5"}, 0.1, 0.7, 5, "-l"},
        {{"-b", "x", "-b", "y"}, 0.1, 0.7, 10, "y"},
    };
    for (const Accepted& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const Outcome o = readWith(c.args);
        EXPECT_TRUE(o.accepted);
        EXPECT_EQ(o.printed, "");
        // Exact equality holds only if the text is converted to the same double as the literal in
        // the table.
        EXPECT_EQ(o.options.lambda, c.lambda);
        EXPECT_EQ(o.options.alpha, c.alpha);
        EXPECT_EQ(o.options.degreeLimit, c.degreeLimit);
        EXPECT_EQ(o.options.similarityFile, c.similarityFile);
    }
}

TEST(ReadOptionsTest, RejectsWithMessage)
{
    const std::string lambdaMessage = "Error : value of a must be between 0 and 1\n";
    const std::string limitMessage = "Error : value of t must be between 0 and 100\n";
    // Three words precede the options, so in "266" the trailing -d has length 2, position 5 plus
    // 1, and 6 arguments in all; it fails because no value follows.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-l", "1.5"}, lambdaMessage},
        {{"-l", "-0.1"}, lambdaMessage},
        {{"-l", "0.3", "-l", "2"}, lambdaMessage},
        {{"-d", "101"}, limitMessage},
        {{"-d", "-1"}, limitMessage},
        {{"-d", "4294967306"}, limitMessage},
        {{"-d", "-4294967286"}, limitMessage},
        {{"-d", "99999999999"}, limitMessage},
        {{"-d", "18446744073709551626"}, limitMessage},
        // The numbers line: word length, word position + 1, argument count.
        {{"-x"}, "244\nError in argument : -x\n"},
        {{"-lx", "0.5"}, "345\nError in argument : -lx\n"},
        {{"l", "0.5"}, "145\nError in argument : l\n"},
        {{"-", "0.5"}, "145\nError in argument : -\n"},
        {{"-l", "0.5", "-d"}, "266\nError in argument : -d\n"},
        // The first rejection ends the reading.
        {{"-l", "2", "-d", "500"}, lambdaMessage},
        {{"-d", "200", "-x"}, limitMessage},
        {{"-x", "1", "-dd", "3", "-l", "9"}, "369\nError in argument : -dd\n"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const std::string& arg : c.first)
            trace += arg + " ";
        SCOPED_TRACE(trace);
        const Outcome o = readWith(c.first);
        EXPECT_FALSE(o.accepted);
        // Comparing the whole output also proves that nothing was printed after the first
        // rejection.
        EXPECT_EQ(o.printed, c.second);
    }
}

}  // namespace
