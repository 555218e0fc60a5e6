// Memory exhaustion while a network is read: the run must end with the
// reader's message and status 1 through a normal exit, never by a signal
// and never with a network cut short.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace e2e {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// A chain of distinct names: every line adds a node, so the name maps grow
// with the file.
std::string chain(int edges)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(edges) * 20);
    for (int i = 0; i < edges; ++i) {
        bytes += 'P';
        bytes += std::to_string(i);
        bytes += "\tP";
        bytes += std::to_string(i + 1);
        bytes += '\n';
    }
    return bytes;
}

// Small to read but with a node-by-node weight matrix of several gigabytes.
std::string star(int leaves)
{
    std::string bytes;
    for (int i = 0; i < leaves; ++i)
        bytes += "HUB\tL" + std::to_string(i) + "\n";
    return bytes;
}

void expectReaderOutOfMemory(const RunResult& run, const std::string& out)
{
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(describeDifference(run.out, out), "") << "stdout";
    EXPECT_EQ(run.err, "Error in input file\n");
}

class ResourceLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TESSAREL_E2E_SANITIZED
        GTEST_SKIP() << "sanitizer builds cannot run under a lowered address-space limit";
#endif
    }
};

// Two million edges need a few hundred megabytes of names and neighbour
// lists; 64 MiB runs out long before the end of the file, so no summary line
// is printed.
TEST_F(ResourceLimits, FirstNetworkTooBigToRead)
{
    WorkDir dir;
    dir.write("huge.tab", chain(2000000));
    dir.write("b.tab", "X\tY\n");
    RunLimits limits;
    limits.addressSpaceBytes = 64 * kMiB;
    const RunResult run = dir.run({"huge.tab", "b.tab", "-a", "1"}, limits);
    expectReaderOutOfMemory(run, banner());
    EXPECT_FALSE(dir.exists("huge.tab-b.tab.eval"));
}

TEST_F(ResourceLimits, SecondNetworkTooBigToRead)
{
    WorkDir dir;
    dir.write("a.tab", "A\tB\n");
    dir.write("huge.tab", chain(2000000));
    RunLimits limits;
    limits.addressSpaceBytes = 64 * kMiB;
    const RunResult run = dir.run({"a.tab", "huge.tab", "-a", "1"}, limits);
    expectReaderOutOfMemory(run, banner() + summary("a.tab", 2, 1));
    EXPECT_FALSE(dir.exists("a.tab-huge.tab.eval"));
}

// A star of 40001 nodes reads in a few megabytes, but aligned with itself it
// asks for far more than 128 MiB somewhere (weights, scores) unless every
// stage stays sparse. Whichever stage runs out, the run must end with that
// stage's message and status, or complete; it must never die of a signal.
TEST_F(ResourceLimits, LargeSparseNetworksUnderLimitEndCleanly)
{
    WorkDir dir;
    const std::string leaves = star(40000);
    dir.write("s1.tab", leaves);
    dir.write("s2.tab", leaves);
    RunLimits limits;
    limits.addressSpaceBytes = 128 * kMiB;
    const RunResult run = dir.run({"s1.tab", "s2.tab", "-a", "1"}, limits);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    const std::string first = banner() + summary("s1.tab", 40001, 40000);
    const std::string both = first + summary("s2.tab", 40001, 40000);
    if (run.status == 1) {
        EXPECT_EQ(run.err, "Error in input file\n");
        EXPECT_TRUE(run.out == banner() || run.out == first || run.out == both) << printable(run.out);
        EXPECT_FALSE(dir.exists("s1.tab-s2.tab.eval"));
    } else if (run.status == 255) {
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, both + "Error in arguments or input files!\n");
        EXPECT_FALSE(dir.exists("s1.tab-s2.tab.alignment"));
    } else {
        EXPECT_EQ(run.status, 0) << printable(run.out) << printable(run.err);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, both.size()), both);
        EXPECT_TRUE(dir.exists("s1.tab-s2.tab.alignment"));
    }
}

// Disabled: a line too long for the memory left is taken for the end of the
// file, and the run goes on with the lines read before it (here 2 nodes
// instead of 6, status 0).
TEST_F(ResourceLimits, LineTooLongForMemory)
{
    WorkDir dir;
    dir.write("long.tab", "A\tB\n" + std::string(60 * kMiB, 'x') + "\ty\nC\tD\n");
    dir.write("b.tab", "X\tY\n");
    RunLimits limits;
    limits.addressSpaceBytes = 96 * kMiB;
    const RunResult run = dir.run({"long.tab", "b.tab", "-a", "1"}, limits);
    expectReaderOutOfMemory(run, banner());
    EXPECT_FALSE(dir.exists("long.tab-b.tab.eval"));
}

// An alignment file is read line by line too: a line too long for memory
// is its fault, reported on its own line, not the end of the file.
TEST_F(ResourceLimits, AlignmentLineTooLongForMemory)
{
    WorkDir dir;
    dir.write("a.tab", "A\tB\n");
    dir.write("b.tab", "X\tY\n");
    dir.write("long.aln", "A X\n" + std::string(60 * kMiB, 'x') + " Y\n");
    RunLimits limits;
    limits.addressSpaceBytes = 96 * kMiB;
    const RunResult run = dir.run({"a.tab", "b.tab", "--evaluate", "long.aln"}, limits);
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(describeDifference(run.out, banner() + summary("a.tab", 2, 1) + summary("b.tab", 2, 1) +
                                              "Error in alignment file long.aln, line 2: not enough memory to read it\n"),
              "");
    EXPECT_FALSE(dir.exists("a.tab-b.tab.eval"));
}

}  // namespace
}  // namespace e2e
