// Whole runs on networks of realistic shape: the bundled examples and, when
// the shared data is present, a real yeast network against a noisy copy.

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRun.h"

namespace e2e {
namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

std::set<std::string> nodeNames(const std::string& edgeList)
{
    std::set<std::string> names;
    for (const std::string& line : lines(edgeList)) {
        const std::size_t tab = line.find('\t');
        names.insert(line.substr(0, tab));
        names.insert(line.substr(tab + 1));
    }
    return names;
}

// Splits alignment lines at their blank (these networks have no blanks in
// their names) and checks that they pair every node of the first network
// once with distinct nodes of the second.
std::vector<std::pair<std::string, std::string>> checkOneToOne(const std::string& alignment,
                                                                const std::set<std::string>& first,
                                                                const std::set<std::string>& second)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string> seenFirst, seenSecond;
    for (const std::string& line : lines(alignment)) {
        const std::size_t blank = line.find(' ');
        EXPECT_NE(blank, std::string::npos) << line;
        if (blank == std::string::npos)
            continue;
        const std::string a = line.substr(0, blank), b = line.substr(blank + 1);
        EXPECT_TRUE(first.count(a)) << "not a node of the first network: " << line;
        EXPECT_TRUE(second.count(b)) << "not a node of the second network: " << line;
        EXPECT_TRUE(seenFirst.insert(a).second) << "aligned twice: " << a;
        EXPECT_TRUE(seenSecond.insert(b).second) << "partner of two nodes: " << b;
        pairs.emplace_back(a, b);
    }
    EXPECT_EQ(seenFirst, first);
    return pairs;
}

TEST(BundledExamples, AlignAsShownByMakeRun)
{
    const std::string examples = TESSAREL_EXAMPLES_DIR;
    WorkDir dir;
    for (const char* name : {"yeastish.tab", "humanish.tab", "yeastish-humanish.sim"})
        dir.copyIn(examples + "/" + name, name);
    const RunResult run = dir.run({"yeastish.tab", "humanish.tab", "-b", "yeastish-humanish.sim"});
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.status, 0) << printable(run.out);
    EXPECT_EQ(run.out, banner() + summary("yeastish.tab", 36, 67) + summary("humanish.tab", 52, 94));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("yeastish.tab-humanish.tab.eval").value_or(""),
              evalFile(36, 64, 36, 67, 52, 94, "0.955224", "0.901408"));

    const std::string alignment = dir.read("yeastish.tab-humanish.tab.alignment").value_or("");
    const auto pairs = checkOneToOne(alignment, nodeNames(*dir.read("yeastish.tab")),
                                     nodeNames(*dir.read("humanish.tab")));
    // The example's true partners carry the yeast-like name with an "L"
    // after the three-letter root: TSV6 and TSVL6.
    const auto isTruePartner = [](const std::pair<std::string, std::string>& p) {
        return p.second == p.first.substr(0, 3) + "L" + p.first.substr(3);
    };
    EXPECT_GE(std::count_if(pairs.begin(), pairs.end(), isTruePartner), 30);
}

std::string sharedDataDir()
{
    for (const std::string& candidate : {std::string(TESSAREL_SHARED_DATA_DIR), std::string("/work/shared/data")}) {
        struct stat info;
        if (stat((candidate + "/syeast0.tab").c_str(), &info) == 0)
            return candidate;
    }
    return std::string();
}

TEST(RealNetworks, Syeast0AgainstFivePercentNoise)
{
    const std::string data = sharedDataDir();
    if (data.empty())
        GTEST_SKIP() << "shared data not found";
    WorkDir dir;
    for (const char* name : {"syeast0.tab", "syeast05.tab", "syeast0-syeast05.sim"})
        dir.copyIn(data + "/" + name, name);

    const RunResult run = dir.run({"syeast0.tab", "syeast05.tab", "-b", "syeast0-syeast05.sim"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    ASSERT_EQ(run.status, 0) << printable(run.out);
    EXPECT_EQ(run.out, banner() + summary("syeast0.tab", 1004, 8323) + summary("syeast05.tab", 1004, 8739));
    EXPECT_EQ(run.err, "");

    const std::vector<std::string> eval = lines(dir.read("syeast0.tab-syeast05.tab.eval").value_or(""));
    ASSERT_EQ(eval.size(), 9u);
    EXPECT_EQ(eval[5], "G1:  Nodes : 1004  - Edges : 8323");
    EXPECT_EQ(eval[6], "G2:  Nodes : 1004  - Edges : 8739");

    const std::string alignment = dir.read("syeast0.tab-syeast05.tab.alignment").value_or("");
    EXPECT_EQ(lines(alignment).size(), 1004u);
    const auto pairs = checkOneToOne(alignment, nodeNames(*dir.read("syeast0.tab")),
                                     nodeNames(*dir.read("syeast05.tab")));
    // The noisy copy keeps every node's name, so a node aligned to its own
    // name is aligned correctly; the scores give a strong hit for most.
    const auto correct = std::count_if(pairs.begin(), pairs.end(),
                                       [](const std::pair<std::string, std::string>& p) { return p.first == p.second; });
    EXPECT_GE(correct, 900);
}

}  // namespace
}  // namespace e2e
