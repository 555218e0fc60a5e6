// Refinement through the executable: seeded step budgets repeat byte for
// byte, the result never scores below its start, budgets and interrupts end
// the search, and faulty --start files stop the run before any work.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace e2e {
namespace {

// Two small networks: a 4-cycle with a chord and a tail (g1), and a larger
// one holding a relabelled copy of it plus two extra nodes.
const std::string kSmall = "a\tb\nb\tc\nc\td\nd\ta\na\tc\nd\te\n";
// The copy is found by sending a, b, c, d, e to q, p, s, r, v, which keeps all 6 edges of the
// small network.
const std::string kLarge = "p\tq\nq\tr\nr\ts\ns\tp\nq\ts\ns\tt\nt\tu\nu\tv\nr\tv\n";
// These pairs deliberately differ from that copy: a to p, b to q and so on keep only 5 of the 6
// edges, because a-c would need an edge p-r. Scores and topology thus favour different alignments.
const std::string kSimilarity = "a\tp\t5\nb\tq\t4\nc\tr\t3\nd\ts\t2\ne\tt\t1\n";

// The tab-separated rows of the reports: [0] the start, [1] the result.
struct ReportRows {
    // Kept as one line; column splits it to find the position of a name.
    std::string header;
    std::vector<std::vector<std::string>> rows;
};

// Keeps empty fields, so a line with n tabs gives n + 1 fields and the positions in a header and
// its row still match.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

ReportRows reportRows(const std::string& out)
{
    ReportRows report;
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Collects only lines that end in a line break; an unfinished last line is left out.
    for (std::size_t end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(out.substr(from, end - from));
    // Stops one line early because the row is read from the line after the header. Each further
    // header adds a row, so tests that expect two rows also prove that both reports were printed.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("EC\tICS\tS3\t", 0) == 0) {
            report.header = lines[i];
            report.rows.push_back(splitTabs(lines[i + 1]));
        }
    }
    return report;
}

// An unknown name fails the test and yields 0. A missing or short row makes at() throw, which is
// why callers check the number of rows first in most places.
double column(const ReportRows& report, std::size_t row, const std::string& name)
{
    const std::vector<std::string> names = splitTabs(report.header);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return std::stod(report.rows.at(row).at(i));
    ADD_FAILURE() << "no column " << name << " in " << report.header;
    return 0;
}

// GoogleTest builds a new fixture for each test, so the files of one test cannot reach another.
class RefinementRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("small.tab", kSmall);
        dir.write("large.tab", kLarge);
        dir.write("pairs.sim", kSimilarity);
    }

    // A pair with room to improve: noisy.tab holds a relabelled copy of
    // random.tab with a quarter more edges and 50 more nodes.
    void writeNoisyPair()
    {
        // A fixed start value and unsigned arithmetic that wraps at 64 bits give the same networks
        // in each run.
        std::uint64_t state = 12345;
        const auto next = [&state](std::uint64_t bound) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The low bits of such a generator repeat after short periods, so the upper 31 bits
            // are used.
            return (state >> 33) % bound;
        };
        std::string first, second;
        const int nodes = 500;
        // The first 500 of the 2000 lines form a ring, n0 to n1 and on to n499 back to n0, so each
        // node occurs and the network is connected. The other 1500 are random. Both files get the
        // same numbers under different letters.
        for (int i = 0; i < 4 * nodes; ++i) {
            const std::uint64_t a = i < nodes ? i : next(nodes);
            const std::uint64_t b = i < nodes ? (i + 1) % nodes : next(nodes);
            first += "n" + std::to_string(a) + "\tn" + std::to_string(b) + "\n";
            second += "m" + std::to_string(a) + "\tm" + std::to_string(b) + "\n";
        }
        // Adds 500 lines, a quarter of 2000. Their second ends run through m500 to m549, ten lines
        // for each, and their first ends come from all 550 nodes.
        for (int i = 0; i < nodes; ++i)
            second += "m" + std::to_string(next(nodes + 50)) + "\tm" + std::to_string(nodes + i % 50) + "\n";
        dir.write("random.tab", first);
        dir.write("noisy.tab", second);
    }

    WorkDir dir;
};

TEST_F(RefinementRun, SeededStepBudgetRepeatsByteForByte)
{
    writeNoisyPair();
    // A budget in steps, because one in seconds would allow a different number of moves from run
    // to run.
    const std::vector<std::string> base = {"random.tab", "noisy.tab", "-a", "1", "--refine-steps", "300000"};
    auto runWith = [&](const std::string& seed, const std::string& out, const std::string& threads) {
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--seed", seed, "--output", out, "--threads", threads});
        const RunResult result = dir.run(args);
        EXPECT_TRUE(result.exited && result.status == 0) << result.out;
        // Both result files are joined so that one comparison covers them. Standard output is left
        // out of it.
        return *dir.read(out + ".alignment") + *dir.read(out + ".eval");
    };
    const std::string once = runWith("7", "once", "1");
    EXPECT_EQ(runWith("7", "again", "1"), once);
    // Shows that the seed has an effect; without this, a tool that ignored it would pass.
    EXPECT_NE(runWith("8", "other", "1"), once);
    // Three threads are compared only with three threads: the test does not ask for the result of
    // a single one.
    const std::string chains = runWith("7", "chains", "3");
    EXPECT_EQ(runWith("7", "chainsAgain", "3"), chains);
}

TEST_F(RefinementRun, ResultNeverScoresBelowItsStartForEveryObjective)
{
    writeNoisyPair();
    for (const std::string objective : {"s3", "ec", "ics"}) {
        // The objective doubles as the stem of the result files, which keeps the three runs apart.
        const RunResult result = dir.run({"random.tab", "noisy.tab", "-a", "1", "--refine-steps", "200000",
                                          "--objective", objective, "--output", objective});
        ASSERT_TRUE(result.exited && result.status == 0) << result.out;
        const ReportRows report = reportRows(result.out);
        ASSERT_EQ(report.rows.size(), 2u) << result.out;
        const std::string name = objective == "s3" ? "S3" : objective == "ec" ? "EC" : "ICS";
        // Stricter than the name of the test: on this pair the search has to improve the score,
        // not just hold it.
        EXPECT_GT(column(report, 1, name), column(report, 0, name)) << objective;
        // The result files hold the refined alignment and its measures.
        const std::string eval = *dir.read(objective + ".eval");
        EXPECT_NE(eval.find("S3 : "), std::string::npos);
    }
}

TEST_F(RefinementRun, OptimalStartIsKeptAndPartialStartIsCompleted)
{
    dir.write("same.tab", kSmall);
    dir.write("identity.aln", "a\ta\nb\tb\nc\tc\nd\td\ne\te\n");
    RunResult result = dir.run({"small.tab", "same.tab", "-a", "1", "--start", "identity.aln", "--refine-steps",
                                "20000", "--output", "kept"});
    ASSERT_TRUE(result.exited && result.status == 0) << result.out;
    EXPECT_TRUE(dir.exists("kept.eval"));
    ReportRows report = reportRows(result.out);
    ASSERT_EQ(report.rows.size(), 2u);
    // 1.0 can be compared exactly: a network laid onto itself keeps every edge, and no step can
    // raise that.
    EXPECT_EQ(column(report, 0, "S3"), 1.0);
    EXPECT_EQ(column(report, 1, "S3"), 1.0);

    // Nodes a start leaves out get partners: here by similarity, as -b is read.
    dir.write("partial.aln", "a\tp\nb\t\n");
    // With no steps allowed, the result is the completed start itself. The line "b" with an empty
    // second field leaves b without a partner, as do the missing lines for c, d and e.
    result = dir.run({"small.tab", "large.tab", "-b", "pairs.sim", "--start", "partial.aln", "--refine-steps", "0",
                      "--output", "filled"});
    ASSERT_TRUE(result.exited && result.status == 0) << result.out;
    EXPECT_EQ(*dir.read("filled.alignment"), "a p\nb q\nc r\nd s\ne t\n");
    report = reportRows(result.out);
    EXPECT_EQ(column(report, 0, "aligned"), 5);
    EXPECT_NE(report.header.find("similarity"), std::string::npos);
}

TEST_F(RefinementRun, SimilarityWeightReadsTheScoresEvenWithAlphaOne)
{
    // Topology alone could keep all 6 edges with a on q, so the diagonal expected below has to
    // come from the scores.
    const RunResult result = dir.run({"small.tab", "large.tab", "-a", "1", "-b", "pairs.sim", "--similarity-weight",
                                      "1", "--refine-steps", "50000", "--output", "sim"});
    ASSERT_TRUE(result.exited && result.status == 0) << result.out;
    const ReportRows report = reportRows(result.out);
    ASSERT_EQ(report.rows.size(), 2u);
    // Similarity alone: the listed pairs, all on the diagonal, are the best.
    EXPECT_EQ(*dir.read("sim.alignment"), "a p\nb q\nc r\nd s\ne t\n");
    // Equality passes, since the start may already be the best alignment.
    EXPECT_GE(column(report, 1, "similarity"), column(report, 0, "similarity"));
}

TEST_F(RefinementRun, SecondsBudgetEndsTheSearchOnTime)
{
    writeNoisyPair();
    // The steady clock does not jump when the system time is set.
    const auto began = std::chrono::steady_clock::now();
    const RunResult result =
        dir.run({"random.tab", "noisy.tab", "-a", "1", "--refine-seconds", "1.5", "--output", "timed"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_TRUE(result.exited && result.status == 0) << result.out;
    EXPECT_GE(seconds, 1.5);
    // Ten times the budget, to leave room for start-up, reading and a busy machine.
    EXPECT_LT(seconds, 15.0);
    // Progress at least once a second: elapsed time, moves, objective, S3, EC.
    EXPECT_NE(result.out.find("Refining: 1.0 s, "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" moves, objective "), std::string::npos);
    EXPECT_NE(result.out.find(", S3 "), std::string::npos);
    EXPECT_NE(result.out.find(", EC "), std::string::npos);
}

// Starts the tool on a long budget, sends it `signals` once its progress
// shows that the search runs, and collects how it ended.
struct Interrupted {
    // Stays -1 when a signal killed the tool, just as signal stays 0 when it exited by itself. If
    // no pipe could be made, both keep these values and out is empty.
    int status = -1;
    int signal = 0;
    double seconds = 0;
    std::string out;
};

Interrupted interruptAfterStart(const WorkDir& dir, const std::vector<int>& signals)
{
    // The budget of 120 seconds is twice the 60 the tests allow, so a run that ignores its signals
    // cannot pass.
    std::vector<std::string> args = {toolPath(),  "random.tab", "noisy.tab", "-a",    "1",
                                     "--refine-seconds", "120",   "--output",     "stopped"};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The result files land in the test's directory. execv searches no path, so a relative
        // tool path would be resolved from here.
        if (chdir(dir.path().c_str()) != 0)
            _exit(127);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // The pointers refer to the strings in args, which must stay unchanged until execv; the
        // list has to end in a null pointer.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves out the exit handlers and the buffered output
        // that the child inherited from the test program.
        _exit(127);
    }
    // The parent has to give up its writing end, or read would never report the end of the output
    // and the loop below would hang.
    close(pipeEnds[1]);
    Interrupted outcome;
    char buffer[4096];
    bool sent = false;
    // Reads until the tool closes its output, so the text printed after the signals is collected
    // too and the tool never blocks on a full pipe.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        outcome.out.append(buffer, static_cast<std::size_t>(got));
        // Searches everything received so far, because the word may be split between two reads.
        // Waiting for it means that the signals arrive during the search and not during start-up.
        if (!sent && outcome.out.find("Refining: ") != std::string::npos) {
            for (int signalNumber : signals)
                kill(child, signalNumber);
            sent = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    // Collects the exit status and keeps the child from remaining as a zombie.
    waitpid(child, &status, 0);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return outcome;
}

TEST_F(RefinementRun, FirstInterruptWritesTheBestSoFarAndEndsWithStatusZero)
{
    writeNoisyPair();
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        const Interrupted run = interruptAfterStart(dir, {signalNumber});
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_LT(run.seconds, 60.0);
        const ReportRows report = reportRows(run.out);
        // An interrupted run still owes both reports, the start and the best found.
        ASSERT_EQ(report.rows.size(), 2u) << run.out;
        EXPECT_GE(column(report, 1, "S3"), column(report, 0, "S3"));
        EXPECT_TRUE(dir.exists("stopped.alignment"));
        EXPECT_TRUE(dir.exists("stopped.eval"));
    }
}

TEST_F(RefinementRun, SecondInterruptEndsTheRunAtOnce)
{
    writeNoisyPair();
    // Two different signals, so that the kernel cannot merge them into one.
    const Interrupted run = interruptAfterStart(dir, {SIGINT, SIGTERM});
    // Either number will do, because the order in which two pending signals are handled is not
    // fixed. With SIGINT as 2 and SIGTERM as 15 that is 130 or 143. It must be an exit status: a
    // tool killed by the signal would leave -1 here.
    EXPECT_TRUE(run.status == 128 + SIGINT || run.status == 128 + SIGTERM) << run.status << "\n" << run.out;
    EXPECT_LT(run.seconds, 60.0);
}

struct BadStart {
    const char* name;
    const char* content;
    // A piece of the expected message, the line at fault; a node used twice is reported at its
    // second use.
    const char* fault;
};

TEST_F(RefinementRun, FaultyStartFileStopsTheRunBeforeAnyWork)
{
    const std::vector<BadStart> cases = {
        {"UnknownFirstName", "a\tp\nzz\tq\n", "line 2"},
        {"UnknownSecondName", "a\tzz\n", "line 1"},
        {"FirstNodeTwice", "a\tp\na\tq\n", "line 2"},
        {"SecondNodeTwice", "a\tp\nb\tp\n", "line 2"},
        {"NoSeparator", "ap\n", "line 1"},
    };
    for (const BadStart& c : cases) {
        // The same file is overwritten in each round.
        dir.write("bad.aln", c.content);
        const RunResult result =
            dir.run({"small.tab", "large.tab", "-a", "1", "--start", "bad.aln", "--refine-steps", "10"});
        EXPECT_TRUE(result.exited && result.status == 1) << c.name << "\n" << result.out;
        EXPECT_NE(result.out.find("bad.aln"), std::string::npos) << c.name;
        EXPECT_NE(result.out.find(c.fault), std::string::npos) << c.name << "\n" << result.out;
        // No progress line may appear, which shows that the file is checked before the search
        // begins.
        EXPECT_EQ(result.out.find("Refining"), std::string::npos) << c.name;
        // These runs have no --output, so a result would appear under the default name.
        EXPECT_FALSE(dir.exists("small.tab-large.tab.alignment")) << c.name;
    }
    // A start file that cannot be found ends like a faulty one: status 1 and a message with its
    // name.
    const RunResult missing =
        dir.run({"small.tab", "large.tab", "-a", "1", "--start", "absent.aln", "--refine-steps", "10"});
    EXPECT_TRUE(missing.exited && missing.status == 1) << missing.out;
    EXPECT_NE(missing.out.find("absent.aln"), std::string::npos) << missing.out;
    EXPECT_FALSE(dir.exists("small.tab-large.tab.eval"));
}

}  // namespace
}  // namespace e2e
