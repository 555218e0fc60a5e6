// The edge-list reader, driven through the executable: which files are
// networks, how their names come out, and how every bad file is reported.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunCase.h"
#include "ToolRun.h"

namespace e2e {
namespace {

using namespace std::string_literals;

const std::string kNoFile = "Error: file doesn't exist\n";
const std::string kFirstColumn = "Error: No node in first column\n";
const std::string kSecondColumn = "Error: No node in second column\n";

// Fifty-two bytes of a real gzip stream (of a small edge list). Its first
// line feed comes before any tab.
std::string gzipBytes()
{
    const std::string hex =
        "1f8b08000000000002038bf4f6313030e48c0451465c100ac23386f08c213c43086f54e5a8ca519558540200770c5d8b48030000";
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<ExpectedFile> noResults()
{
    return {absent("a.tab-b.tab.eval"), absent("a.tab-b.tab.alignment")};
}

const std::vector<std::string> kArgs = {"a.tab", "b.tab", "-a", "1"};

// The first network is faulty: the run ends inside the reader, before the
// second file is read, with the banner and the reader's message only.
RunCase rejectedFirst(std::string name, std::string bytes, std::string message)
{
    return RunCase{std::move(name), {{"a.tab", std::move(bytes)}, {"b.tab", "X\tY\n"}}, {}, kArgs,
                   banner() + message, "", 1, noResults()};
}

// Two-node networks aligned against the single edge X-Y: the first node of
// the file (the leaf that the skeleton empties first) goes to X.
RunCase singleEdge(std::string name, std::string bytes, std::string first, std::string second)
{
    return RunCase{std::move(name),
                   {{"a.tab", std::move(bytes)}, {"b.tab", "X\tY\n"}},
                   {},
                   kArgs,
                   banner() + summary("a.tab", 2, 1) + summary("b.tab", 2, 1),
                   "",
                   0,
                   {containing("a.tab-b.tab.eval", evalFile(2, 1, 2, 1, 2, 1, "1", "1")),
                    containing("a.tab-b.tab.alignment", first + " X\n" + second + " Y\n")}};
}

// Three-node paths aligned against the path X-Y-Z, node for node.
RunCase threePath(std::string name, std::string bytes, std::string names1, std::string names2, std::string names3)
{
    return RunCase{std::move(name),
                   {{"a.tab", std::move(bytes)}, {"b.tab", "X\tY\nY\tZ\n"}},
                   {},
                   kArgs,
                   banner() + summary("a.tab", 3, 2) + summary("b.tab", 3, 2),
                   "",
                   0,
                   {containing("a.tab-b.tab.eval", evalFile(3, 2, 3, 2, 3, 2, "1", "1")),
                    containing("a.tab-b.tab.alignment", names1 + " X\n" + names2 + " Y\n" + names3 + " Z\n")}};
}

std::string manyGoodLinesThen(const std::string& last)
{
    std::string bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "N" + std::to_string(i) + "\tN" + std::to_string(i + 1) + "\n";
    return bytes + last;
}

std::vector<RunCase> edgeListCases()
{
    return {
        // Files that are networks.
        {"EmptyFileIsEmptyNetwork",
         {{"a.tab", ""}, {"b.tab", "X\tY\nY\tZ\n"}},
         {},
         kArgs,
         banner() + summary("a.tab", 0, 0) + summary("b.tab", 3, 2),
         "",
         0,
         {containing("a.tab-b.tab.eval", evalFile(0, 0, 0, 0, 3, 2, "0", "0")),
          containing("a.tab-b.tab.alignment", "")}},
        {"SelfLoopOnlyHasNoEdge",
         {{"a.tab", "A\tA\n"}, {"b.tab", "X\tY\n"}},
         {},
         kArgs,
         banner() + summary("a.tab", 1, 0) + summary("b.tab", 2, 1),
         "",
         0,
         {containing("a.tab-b.tab.eval", evalFile(1, 0, 1, 0, 2, 1, "0", "0")),
          containing("a.tab-b.tab.alignment", "A Y\n")}},
        threePath("LineFeedEnds", "A\tB\nB\tC\n", "A", "B", "C"),
        threePath("LastLineWithoutLineFeed", "A\tB\nB\tC", "A", "B", "C"),
        threePath("CarriageReturnLineFeedEnds", "A\tB\r\nB\tC\r\n", "A", "B", "C"),
        threePath("RepeatedAndReversedPairs", "A\tB\nB\tA\nA\tB\nB\tC\nC\tB\n", "A", "B", "C"),
        threePath("ThirdFieldIgnored", "A\tB\tC\nB\tC\tjunk\tmore\n", "A", "B", "C"),
        threePath("HashIsAName", "#A\tB\nB\tC\n", "#A", "B", "C"),
        threePath("BlanksBelongToNames", " A\tB b\nB b\tC \n", " A", "B b", "C "),
        singleEdge("CaseSensitiveNames", "a\tA\n", "a", "A"),
        singleEdge("NulBytesKept", "N\0one\tT\0wo\n"s, "N\0one"s, "T\0wo"s),
        singleEdge("HighBytesKept", "\xce\xb1-prot\t\xff\xfe\n", "\xce\xb1-prot", "\xff\xfe"),
        singleEdge("CarriageReturnInFirstFieldKept", "A\r\tB\r\n", "A\r", "B"),
        singleEdge("OnlyOneCarriageReturnRemoved", "A\tB\r\r\n", "A", "B\r"),
        singleEdge("SecondFieldOfTwoCarriageReturns", "A\t\r\r\n", "A", "\r"),

        // An empty first field.
        rejectedFirst("OnlyLineFeed", "\n", kFirstColumn),
        rejectedFirst("BlankLineInMiddle", "A\tB\n\nB\tC\n", kFirstColumn),
        rejectedFirst("BlankLineAtEnd", "A\tB\n\n", kFirstColumn),
        rejectedFirst("LeadingTab", "\tB\n", kFirstColumn),
        rejectedFirst("LeadingTabAfterGoodLine", "A\tB\n\tB\tC\n", kFirstColumn),
        rejectedFirst("OnlyTab", "\t\n", kFirstColumn),
        rejectedFirst("BlankLineAtEndOfCarriageReturnFile", "A\tB\r\nB\tC\r\n\n", kFirstColumn),

        // No tab, or nothing after it.
        rejectedFirst("SpaceInsteadOfTab", "A B\n", kSecondColumn),
        rejectedFirst("NoTabNoLineFeed", "AB", kSecondColumn),
        rejectedFirst("EmptySecondFieldBeforeTab", "A\t\tB\n", kSecondColumn),
        rejectedFirst("TabThenLineFeed", "A\t\n", kSecondColumn),
        rejectedFirst("TabAtEndOfFile", "A\tB\nC\t", kSecondColumn),
        rejectedFirst("TabThenCarriageReturn", "A\t\r\n", kSecondColumn),
        rejectedFirst("CarriageReturnOnlyLine", "A\tB\r\n\r\nB\tC\r\n", kSecondColumn),
        rejectedFirst("FaultOnLastOfManyLines", manyGoodLinesThen("N9\n"), kSecondColumn),
        rejectedFirst("BlankAfterManyLines", manyGoodLinesThen("\n"), kFirstColumn),
        rejectedFirst("GzipBytes", gzipBytes(), kSecondColumn),
        rejectedFirst("NulLineWithoutTab", "\0\0\0\n"s, kSecondColumn),

        // Paths that give no file to read.
        {"FirstPathMissing", {{"b.tab", "X\tY\n"}}, {}, kArgs, banner() + kNoFile, "", 1, noResults()},
        {"FirstPathIsDirectory", {{"b.tab", "X\tY\n"}}, {"a.tab"}, kArgs, banner() + kNoFile, "", 1, noResults()},
        {"SecondPathMissing",
         {{"a.tab", "A\tB\n"}},
         {},
         kArgs,
         banner() + summary("a.tab", 2, 1) + kNoFile,
         "",
         1,
         noResults()},
        {"SecondPathIsDirectory",
         {{"a.tab", "A\tB\n"}},
         {"b.tab"},
         kArgs,
         banner() + summary("a.tab", 2, 1) + kNoFile,
         "",
         1,
         noResults()},
        {"EmptyPath", {{"b.tab", "X\tY\n"}}, {}, {"", "b.tab", "-a", "1"}, banner() + kNoFile, "", 1,
         {absent("-b.tab.eval"), absent("-b.tab.alignment")}},

        // A fault in the second network comes after the first one's summary.
        {"SecondNetworkFaulty",
         {{"a.tab", "A\tB\n"}, {"b.tab", "X\tY\n\n"}},
         {},
         kArgs,
         banner() + summary("a.tab", 2, 1) + kFirstColumn,
         "",
         1,
         noResults()},
        {"SecondNetworkNoTab",
         {{"a.tab", "A\tB\n"}, {"b.tab", "X Y\n"}},
         {},
         kArgs,
         banner() + summary("a.tab", 2, 1) + kSecondColumn,
         "",
         1,
         noResults()},
    };
}

class EdgeList : public ::testing::TestWithParam<RunCase> {};

TEST_P(EdgeList, Outcome)
{
    runAndCheck(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, EdgeList, ::testing::ValuesIn(edgeListCases()), CaseName());

// Ten-megabyte lines without a line feed, built only when the test runs:
// the tables above are built in every test process.
TEST(EdgeListLongLine, WithoutTabIsRefused)
{
    runAndCheck(rejectedFirst("TenMegabyteLineWithoutTab", std::string(10 * 1024 * 1024, 'x'), kSecondColumn));
}

TEST(EdgeListLongLine, WithTabIsOneEdge)
{
    const std::string first(5 * 1024 * 1024, 'p');
    const std::string second(5 * 1024 * 1024, 'q');
    runAndCheck(singleEdge("TenMegabyteLineWithTab", first + "\t" + second, first, second));
}

}  // namespace
}  // namespace e2e
