// A standard output that fails (a reader gone early, a full device) loses
// only what was printed: the run goes on, writes the same result files and
// ends with the same status as a run whose output is read to the end.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

// A ring of `nodes` nodes with pseudo-random chords: big enough that the
// aligner prints progress lines, so that output fails in the middle of the
// work and not only at the banner.
std::string ringWithChords(int nodes, std::uint32_t seed)
{
    std::string text;
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < nodes; ++i) {
        text += "n" + std::to_string(i) + "\tn" + std::to_string((i + 1) % nodes) + "\n";
        text += "n" + std::to_string(i) + "\tn" + std::to_string(next() % nodes) + "\n";
    }
    return text;
}

struct ClosedCase {
    std::string name;
    std::vector<InputFile> files;
    std::vector<std::string> dirs;
    std::vector<std::string> args;
    std::vector<std::string> results;  // compared with the unhindered run's
};

std::ostream& operator<<(std::ostream& os, const ClosedCase& c)
{
    return os << c.name;
}

std::vector<ClosedCase> closedCases()
{
    const std::string first = ringWithChords(4000, 1);
    const std::string second = ringWithChords(4500, 2);
    const std::vector<std::string> defaultResults = {"a.tab-b.tab.eval", "a.tab-b.tab.alignment"};
    std::string identity;
    for (int i = 0; i < 4000; ++i)
        identity += "n" + std::to_string(i) + "\tn" + std::to_string(i) + "\n";
    return {
        {"AlignsWithProgress", {{"a.tab", first}, {"b.tab", second}}, {}, {"a.tab", "b.tab", "-a", "1"},
         defaultResults},
        {"AlignsIntoOutputPrefix", {{"a.tab", first}, {"b.tab", second}}, {"out"},
         {"a.tab", "b.tab", "-a", "1", "--output", "out/run"}, {"out/run.eval", "out/run.alignment"}},
        {"AlignsWithTruth", {{"a.tab", first}, {"b.tab", second}, {"truth.aln", identity}}, {},
         {"a.tab", "b.tab", "-a", "1", "--truth", "truth.aln"}, defaultResults},
        {"EvaluatesAFile", {{"a.tab", first}, {"b.tab", second}, {"given.aln", identity}}, {},
         {"a.tab", "b.tab", "--evaluate", "given.aln"}, defaultResults},
        {"EvaluatesAFaultyFile", {{"a.tab", first}, {"b.tab", second}, {"given.aln", "nobody\tn1\n"}}, {},
         {"a.tab", "b.tab", "--evaluate", "given.aln"}, defaultResults},
        {"SimilarityFileMissing", {{"a.tab", first}, {"b.tab", second}}, {}, {"a.tab", "b.tab", "-b", "none.sim"},
         defaultResults},
        {"FaultyNetwork", {{"a.tab", first}, {"b.tab", "x\ty\n\n"}}, {}, {"a.tab", "b.tab", "-a", "1"},
         defaultResults},
        {"MissingNetwork", {{"a.tab", first}}, {}, {"a.tab", "b.tab", "-a", "1"}, defaultResults},
        {"RefusedOption", {}, {}, {"a.tab", "b.tab", "-l", "2"}, defaultResults},
        {"TooFewPaths", {}, {}, {"a.tab"}, {}},
        {"Help", {}, {}, {"--help"}, {}},
        {"Version", {}, {}, {"--version"}, {}},
    };
}

struct Outcome {
    RunResult run;
    std::vector<std::optional<std::string>> results;
};

Outcome runCase(const ClosedCase& c, StandardOutput output)
{
    WorkDir dir;
    for (const std::string& d : c.dirs)
        dir.makeDir(d);
    for (const InputFile& f : c.files)
        dir.write(f.path, f.bytes);
    Outcome outcome{dir.run(c.args, {}, output), {}};
    for (const std::string& path : c.results)
        outcome.results.push_back(dir.read(path));
    return outcome;
}

class ClosedOutput : public ::testing::TestWithParam<std::tuple<ClosedCase, StandardOutput>> {};

TEST_P(ClosedOutput, SameStatusAndResults)
{
    const ClosedCase& c = std::get<0>(GetParam());
    const StandardOutput output = std::get<1>(GetParam());
    if (output == StandardOutput::FullDevice && !haveDevFull())
        GTEST_SKIP() << "no /dev/full";
    const Outcome expected = runCase(c, StandardOutput::Captured);
    const Outcome actual = runCase(c, output);
    ASSERT_TRUE(expected.run.exited);
    EXPECT_TRUE(actual.run.exited) << "ended by signal " << actual.run.signal;
    EXPECT_FALSE(actual.run.timedOut);
    EXPECT_EQ(actual.run.status, expected.run.status);
    EXPECT_EQ(actual.run.err, expected.run.err);
    for (std::size_t k = 0; k < c.results.size(); ++k) {
        ASSERT_EQ(actual.results[k].has_value(), expected.results[k].has_value()) << c.results[k];
        if (expected.results[k]) {
            EXPECT_EQ(describeDifference(*actual.results[k], *expected.results[k]), "") << c.results[k];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClosedOutput,
                         ::testing::Combine(::testing::ValuesIn(closedCases()),
                                            ::testing::Values(StandardOutput::ClosedPipe,
                                                              StandardOutput::PipeClosedAfterFirstLine,
                                                              StandardOutput::FullDevice)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + modeName(std::get<1>(info.param));
                         });

// The case above is only worth its name if the unhindered run prints progress
// after the banner, so that later writes fail too.
TEST(ClosedOutputFixture, PrintsProgressLines)
{
    const Outcome outcome = runCase(closedCases().front(), StandardOutput::Captured);
    EXPECT_EQ(outcome.run.status, 0);
    EXPECT_NE(outcome.run.out.find("\n1000\n"), std::string::npos) << printable(outcome.run.out);
    EXPECT_NE(outcome.run.out.find("\n2000\n"), std::string::npos) << printable(outcome.run.out);
    ASSERT_TRUE(outcome.results[0].has_value());
}

}  // namespace
}  // namespace e2e
