// Runs the shipped executable and the plain reference on the same random
// inputs and demands the same standard output, exit status and result files,
// byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RandomCase.h"

namespace {

// What one run left behind, held as raw bytes so that two runs can be compared field by field.
struct Outcome {
    int status = -1;
    std::string out;
    std::string eval;
    std::string alignment;
};

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An absent file reads as a marker, so a run that wrote no file differs from one that wrote an
    // empty file, while two runs that both wrote none agree.
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Forks, runs the executable inside `directory` with its standard output sent to the file `stdout`
// there, and waits for it. Standard error is dropped and so never compared. A normal exit gives
// its code, 0 to 255; death by a signal gives 1000 plus the signal, so signal 11 gives 1011 and
// cannot pass for an exit code.
int runIn(const std::string& directory, const std::string& executable, const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        // Only the child changes directory. A relative executable path would be resolved from the
        // new directory by execv below.
        if (chdir(directory.c_str()) != 0)
            _exit(127);
        const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers that the
        // child copied from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Creates `directory`, whose parent must already exist, writes the inputs and collects the
// results. Both forms get the same relative file names as arguments, whatever directory they run
// in.
Outcome runCase(const std::string& directory, const std::string& executable, const RandomCase& c)
{
    mkdir(directory.c_str(), 0755);
    writeWhole(directory + "/n1.tab", c.firstNetwork);
    writeWhole(directory + "/n2.tab", c.secondNetwork);
    if (c.hasSimilarity)
        writeWhole(directory + "/sim.txt", c.similarity);
    std::vector<std::string> args{"n1.tab", "n2.tab"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Outcome o;
    o.status = runIn(directory, executable, args);
    o.out = readWhole(directory + "/stdout");
    o.eval = readWhole(directory + "/n1.tab-n2.tab.eval");
    o.alignment = readWhole(directory + "/n1.tab-n2.tab.alignment");
    return o;
}

class DifferentialTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/tessarel-diff-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        if (!HasFailure())
            std::system(("rm -rf '" + root + "'").c_str());
        else
            std::cerr << "failing case kept in " << root << "\n";
    }

    // Runs both forms; on a mismatch the case stays on disk for a rerun.
    // Returns the reference's outcome.
    Outcome expectSameOutcome(const RandomCase& c, int index)
    {
        const std::string dir = root + "/case" + std::to_string(index);
        mkdir(dir.c_str(), 0755);
        const Outcome fast = runCase(dir + "/fast", TESSAREL_EXECUTABLE, c);
        const Outcome plain = runCase(dir + "/reference", TESSAREL_REFERENCE, c);
        // Worked out apart from the checks below, which report every differing part but return
        // nothing to decide the clean-up by.
        const bool same = fast.status == plain.status && fast.out == plain.out && fast.eval == plain.eval &&
                          fast.alignment == plain.alignment;
        EXPECT_EQ(fast.status, plain.status) << c.description;
        EXPECT_EQ(fast.out, plain.out) << c.description;
        EXPECT_EQ(fast.eval, plain.eval) << c.description;
        EXPECT_EQ(fast.alignment, plain.alignment) << c.description;
        if (same)
            std::system(("rm -rf '" + dir + "'").c_str());
        return plain;
    }

    std::string root;
};

int casesPerShard(int fallback)
{
    const char* configured = std::getenv("TESSAREL_DIFF_CASES");
    return configured ? std::atoi(configured) : fallback;
}

TEST_P(DifferentialTest, SmallRandomCasesMatchTheReference)
{
    RandomCaseGenerator generator(1000 + GetParam());
    const int cases = casesPerShard(400);
    int completed = 0;
    for (int k = 0; k < cases && !HasFailure(); ++k) {
        // Of every four cases one has the limit 200, one 40 and two 12: at 400 cases that is 100,
        // 100 and 200.
        const int maxNodes = k % 4 == 0 ? 200 : k % 4 == 1 ? 40 : 12;
        // Counts the reference's successful runs; at 400 cases more than 300 are needed.
        completed += expectSameOutcome(generator.next(maxNodes), k).status == 0;
    }
    // Agreement on failed runs alone would prove nothing about the aligner.
    EXPECT_GT(completed, cases * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Shards, DifferentialTest, ::testing::Range(0, 16));

// A separate type gives these slower cases their own suite and shard count.
class LargeDifferentialTest : public DifferentialTest {};

// Over a thousand passes, so the progress lines are compared as well.
TEST_P(LargeDifferentialTest, CasesWithProgressLinesMatchTheReference)
{
    RandomCaseGenerator generator(5000 + GetParam());
    const Outcome plain = expectSameOutcome(generator.large(1150), 0);
    EXPECT_EQ(plain.status, 0);
    // The newlines on both sides demand a line that is exactly 1000, not digits within a longer
    // number.
    EXPECT_NE(plain.out.find("\n1000\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shards, LargeDifferentialTest, ::testing::Range(0, 4));

class TieDifferentialTest : public DifferentialTest {};

// Leaves, long chains, grids and regular rings: shapes where nearly every
// node ties in importance, which once made the search walk over every tied
// node. About 1,500 nodes keeps the plain reference to a few seconds.
TEST_P(TieDifferentialTest, ShapesFullOfTiesMatchTheReference)
{
    RandomCaseGenerator generator(9000 + GetParam());
    const int sets = RandomCaseGenerator::tieOptionSets();
    // The default 400 gives two cases per shard; a setting below 200 would divide to zero, so one
    // is the least.
    const int cases = std::max(1, casesPerShard(400) / 200);
    for (int k = 0; k < cases && !HasFailure(); ++k)
        EXPECT_EQ(expectSameOutcome(generator.manyTies(1500, (GetParam() + k) % sets), k).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, TieDifferentialTest, ::testing::Range(0, 12));

}  // namespace
