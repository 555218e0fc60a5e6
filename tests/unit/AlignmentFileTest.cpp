/*
 * Tests how the text of an alignment file is split into pairs of node names and turned into a
 * mapping from g1 to g2, and which fault text comes back when it cannot be. Small networks are
 * built in memory, an Alignment of two of them supplies the names, and each text is read against
 * it and compared by name with the expected pairs or message. An Alignment may swap its networks,
 * so the file's columns follow the order in which the networks were given, not g1 and g2. Random
 * lines are also checked against a plain splitter kept here.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AlignmentFile.h"
#include "Network.h"
#include "TestSupport.h"

namespace {

// The file name is set by hand after reading from a stream, because the fault messages name a
// network by it, as in "is not a node of one.tab". The check is an EXPECT since gtest's ASSERT
// macros need a function that returns void.
Network networkFrom(const std::string& edges, const std::string& fileName)
{
    std::istringstream in(edges);
    Network net;
    EXPECT_EQ(net.readEdges(in), EdgeListFault::None);
    net.fileName = fileName;
    return net;
}

// one.tab has 5 nodes and is g1; two.tab has 6. Names with blanks are
// chosen so that some lines split one way only and others two ways.
const std::string kOne = "a\tb\na b\tc\nc\td e\n";
// The name "b x" here and "a b" in kOne make the line "a b x" split in two ways, after "a" and
// after "a b".
const std::string kTwo = "x\ty\ny z\tx\nb x\tw\nw\tv\n";

using NamePairs = std::vector<std::pair<std::string, std::string>>;  // g1 name, g2 name

// An empty fault marks a case that must read; with a fault set, the pairs are not looked at. The
// pairs put the g1 name first whatever the column order of the file.
struct ReadCase {
    const char* label;
    std::string file;
    NamePairs aligned;  // when the file reads
    std::string fault;  // otherwise: the message after "Error in alignment file f.aln, "
};

// Goes through names so that expectations do not depend on the index a node gets. Entries of -1
// are left out, so an unaligned node and an unlisted one look the same here. The mapping needs an
// entry for every g1 node.
std::map<std::string, std::string> byName(const Alignment& a, const std::vector<int>& mapping)
{
    std::map<std::string, std::string> pairs;
    for (int u = 0; u < a.g1.nodeCount; ++u)
        if (mapping[u] != -1)
            pairs[a.g1.nameOf(u)] = a.g2.nameOf(mapping[u]);
    return pairs;
}

void expectOutcome(const Alignment& a, const ReadCase& c)
{
    SCOPED_TRACE(c.label);
    std::istringstream in(c.file);
    const AlignmentFileRead read = readAlignmentFile(in, "f.aln", a);
    if (!c.fault.empty()) {
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.fault, "Error in alignment file f.aln, " + c.fault);
        return;
    }
    ASSERT_TRUE(read.ok) << read.fault;
    // Has to stop the case on a mismatch: byName below indexes the mapping by every g1 node.
    ASSERT_EQ(static_cast<int>(read.mapping.size()), a.g1.nodeCount);
    const std::map<std::string, std::string> expected(c.aligned.begin(), c.aligned.end());
    EXPECT_EQ(byName(a, read.mapping), expected);
}

TEST(AlignmentFileTest, SeparatorsAndLineForms)
{
    const Alignment a(networkFrom(kOne, "one.tab"), networkFrom(kTwo, "two.tab"));
    // The first column names g1 nodes only while nothing is swapped, and the faults below count on
    // it.
    ASSERT_FALSE(a.swapped);
    // An empty side leaves the other name unaligned but still counts as a listing, so "a "
    // followed by "a x" lists a twice. In "d e " the cut after d fails, as d is no node, and the
    // cut after e leaves "d e" without a partner. Byte positions in messages count from 1, which
    // puts the blanks of "a b x" at 2 and 4.
    const std::vector<ReadCase> cases = {
        {"tab", "a\tx\nb\ty\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"one blank", "a x\nb y\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"tab and blank lines mixed", "a\tx\nb y\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"first tab splits, blanks around it belong to names", "a b\ty z\n", {{"a b", "y z"}}, ""},
        {"blanks in both names, one cut fits", "a b y z\n", {{"a b", "y z"}}, ""},
        {"blank name beside a plain one", "c b x\n", {{"c", "b x"}}, ""},
        {"empty second side after a tab", "a\t\nb\ty\n", {{"b", "y"}}, ""},
        {"empty first side before a tab", "\tx\nb\ty\n", {{"b", "y"}}, ""},
        {"empty second side after the blank", "a \nb y\n", {{"b", "y"}}, ""},
        {"empty first side before the blank", " x\nb y\n", {{"b", "y"}}, ""},
        {"empty side beside a name with a blank", "d e \n", {}, ""},
        {"CR LF line ends", "a\tx\r\nb y\r\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"empty lines and a lone CR skipped", "\n\na x\n\r\n\nb y\n\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"last line without line feed", "a x\nb\ty", {{"a", "x"}, {"b", "y"}}, ""},
        {"empty file", "", {}, ""},
        {"whole alignment", "a x\nb y\na b y z\nc w\nd e v\n",
         {{"a", "x"}, {"b", "y"}, {"a b", "y z"}, {"c", "w"}, {"d e", "v"}}, ""},

        {"unknown first name", "a x\nq\ty\n", {}, "line 2: \"q\" is not a node of one.tab"},
        {"unknown second name", "a\tq\n", {}, "line 1: \"q\" is not a node of two.tab"},
        {"names are case-sensitive", "A x\n", {}, "line 1: \"A\" is not a node of one.tab"},
        {"a second tab belongs to the second name", "a\tx\ty\n", {}, "line 1: \"x\ty\" is not a node of two.tab"},
        {"a blank beside the tab belongs to the name", "a \tx\n", {}, "line 1: \"a \" is not a node of one.tab"},
        {"a name from the wrong network", "x a\n", {}, "line 1: \"x\" is not a node of one.tab"},
        {"no separator", "ax\n", {}, "line 1: no tab or blank between two names"},
        {"only a tab", "\t\n", {}, "line 1: no name on either side of the tab"},
        {"only a blank", " \r\n", {}, "line 1: no name on either side of the blank"},
        {"several blanks, no cut fits", "a q r\n", {}, "line 1: no blank separates a node of one.tab from a node of two.tab"},
        {"two cuts fit", "a b x\n", {},
         "line 1: ambiguous: the blanks at bytes 2 and 4 both separate a node of one.tab from a node of two.tab"},
        {"empty lines still count", "\n\r\na x\n\nq y\n", {}, "line 5: \"q\" is not a node of one.tab"},
        {"first name twice", "a\tx\nb y\na\tw\n", {}, "line 3: \"a\" of one.tab is listed twice, on lines 1 and 3"},
        {"first name twice, once unaligned", "a \na x\n", {}, "line 2: \"a\" of one.tab is listed twice, on lines 1 and 2"},
        {"second name twice", "a\tx\nb x\n", {},
         "line 2: \"x\" of two.tab is listed twice, on lines 1 and 2; the alignment must be one-to-one"},
        {"second name twice, once unaligned", " x\nb x\n", {},
         "line 2: \"x\" of two.tab is listed twice, on lines 1 and 2; the alignment must be one-to-one"},
    };
    for (const ReadCase& c : cases)
        expectOutcome(a, c);
}

TEST(AlignmentFileTest, ColumnsFollowTheCommandLineWhenSwapped)
{
    // two.tab given first: it is g2, so the first column names g2 nodes.
    const Alignment a(networkFrom(kTwo, "two.tab"), networkFrom(kOne, "one.tab"));
    ASSERT_TRUE(a.swapped);
    // The pairs still read g1 name first, so the line "x a" is expected as a with x. The remark
    // that the alignment must be one-to-one goes with a repeat in the second column, not with a
    // network: here it is a g1 node that draws it, above it was a g2 node.
    const std::vector<ReadCase> cases = {
        {"tab", "x\ta\ny\tb\n", {{"a", "x"}, {"b", "y"}}, ""},
        {"names with blanks", "y z a b\nb x c\n", {{"a b", "y z"}, {"c", "b x"}}, ""},
        {"unaligned g1 node on the second side", " d e\nx a\n", {{"a", "x"}}, ""},
        {"order of the file is that of the command line", "a\tx\n", {}, "line 1: \"a\" is not a node of two.tab"},
        {"g1 node twice", "x a\ny a\n", {},
         "line 2: \"a\" of one.tab is listed twice, on lines 1 and 2; the alignment must be one-to-one"},
    };
    for (const ReadCase& c : cases)
        expectOutcome(a, c);
}

TEST(AlignmentFileTest, FilesThatCannotBeOpened)
{
    ScratchDir dir;
    const Alignment a(networkFrom(kOne, "one.tab"), networkFrom(kTwo, "two.tab"));
    // The second path is the directory itself, which must be refused with the same message as a
    // missing file.
    for (const std::string& path : {dir.path() + "/missing.aln", dir.path()}) {
        const AlignmentFileRead read = readAlignmentFile(path, a);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.fault, "Error in alignment file " + path + ": cannot be opened");
    }
    // The overload that takes a path must accept the same forms as the stream one: both
    // separators, CR LF and a last line without line feed.
    const AlignmentFileRead read = readAlignmentFile(dir.write("a x\r\nb\ty"), a);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(byName(a, read.mapping), (std::map<std::string, std::string>{{"a", "x"}, {"b", "y"}}));
}

// A name of 150 bytes is quoted as its first 100 followed by three dots, inside the same quotes.
TEST(AlignmentFileTest, LongNamesAreCutShortInMessages)
{
    const Alignment a(networkFrom(kOne, "one.tab"), networkFrom(kTwo, "two.tab"));
    std::istringstream in("a\t" + std::string(150, 'q') + "\n");
    const AlignmentFileRead read = readAlignmentFile(in, "f.aln", a);
    EXPECT_EQ(read.fault, "Error in alignment file f.aln, line 1: \"" + std::string(100, 'q') +
                              "...\" is not a node of two.tab");
}

// The line holds 20,001 blanks in about 40,000 bytes. Copying both sides at each blank to look
// them up would move some 800 million bytes, so the length of the names also puts a load on the
// search for the cut.
TEST(AlignmentFileTest, LineOfManyBlanksFindsItsOneCut)
{
    // Names of 19,999 and 20,000 words: of the line's many blanks only the
    // one after the longer leaves nodes on both sides, until a name of the
    // other network makes the cut before its last word fit too.
    std::string longName = "w";
    for (int k = 1; k < 20000; ++k)
        longName += " w";
    // Dropping the last two characters, a blank and a w, leaves a name of one word less.
    const std::string shorterName = longName.substr(0, longName.size() - 2);
    const Network first = networkFrom(longName + "\tw\n" + shorterName + "\tw\n", "one.tab");
    const std::string line = longName + " p q\n";

    // After the longer name the rest is "p q", a node. After the shorter one it is "w p q", which
    // this network lacks, so one cut remains.
    const Alignment unique(first, networkFrom("p q\tr\nr\ts\n", "two.tab"));
    std::istringstream in(line);
    const AlignmentFileRead read = readAlignmentFile(in, "f.aln", unique);
    ASSERT_TRUE(read.ok) << read.fault;
    EXPECT_EQ(byName(unique, read.mapping), (std::map<std::string, std::string>{{longName, "p q"}}));

    // With "w p q" a node as well, both cuts fit. The longer name has 39,999 bytes, so the blank
    // after it is byte 40,000, and the one before its last word is byte 39,998.
    const Alignment twoCuts(first, networkFrom("p q\tr\nw p q\tr\n", "two.tab"));
    std::istringstream again(line);
    const AlignmentFileRead ambiguous = readAlignmentFile(again, "f.aln", twoCuts);
    EXPECT_FALSE(ambiguous.ok);
    EXPECT_NE(ambiguous.fault.find("ambiguous: the blanks at bytes 39998 and 40000"), std::string::npos)
        << ambiguous.fault;
}

// Splits a line the plain way: every blank tried, each side looked up.
struct PlainSplit {
    bool ok;
    std::string first, second;
};

// A tab settles the cut by itself, and blanks are then part of the names. Without a tab, each
// blank is tried and the line is good only if exactly one cut fits. The parts returned have
// meaning only when ok is true.
PlainSplit plainSplit(const std::string& line, const std::set<std::string>& names1, const std::set<std::string>& names2)
{
    auto fits = [](const std::set<std::string>& names, const std::string& side) {
        // An empty side fits because it stands for no partner.
        return side.empty() || names.count(side) != 0;
    };
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
        const std::string left = line.substr(0, tab), right = line.substr(tab + 1);
        // Both sides empty would pass the two lookups, but a line with only a tab names nothing
        // and must fail.
        return {fits(names1, left) && fits(names2, right) && !(left.empty() && right.empty()), left, right};
    }
    int cuts = 0;
    PlainSplit split{false, "", ""};
    for (std::size_t k = 0; k < line.size(); ++k) {
        // A line of one blank would leave two empty sides, which both fit; skipping it keeps the
        // count at 0 and the line a fault. In a longer line at least one side has text.
        if (line[k] != ' ' || line.size() == 1)
            continue;
        const std::string left = line.substr(0, k), right = line.substr(k + 1);
        if (fits(names1, left) && fits(names2, right)) {
            ++cuts;
            split = {true, left, right};
        }
    }
    // With several fitting cuts split holds the last one, so ok must be taken from the count.
    split.ok = cuts == 1;
    return split;
}

// Names made of a few letters and blanks, so that cuts collide often.
std::string randomName(std::mt19937& rng)
{
    // Names get one to four characters and may start or end with a blank or consist of blanks
    // alone, so a separator can be hard to tell from a name.
    static const char letters[] = {'a', 'b', ' '};
    std::string name;
    const int length = 1 + static_cast<int>(rng() % 4);
    while (static_cast<int>(name.size()) < length)
        name += letters[rng() % 3];
    return name;
}

TEST(AlignmentFileTest, SplitsAsThePlainRuleOnRandomLines)
{
    std::mt19937 rng(917);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string edges1, edges2;
        for (int k = 0; k < 6; ++k) {
            edges1 += randomName(rng) + "\t" + randomName(rng) + "\n";
            edges2 += randomName(rng) + "\t" + randomName(rng) + "\n";
        }
        const Alignment a(networkFrom(edges1, "one"), networkFrom(edges2, "two"));
        // The columns of the file follow the order given, so a swap is undone here before names
        // are looked up by column.
        const Network& first = a.swapped ? a.g2 : a.g1;
        const Network& second = a.swapped ? a.g1 : a.g2;
        std::set<std::string> names1, names2;
        for (int i = 0; i < first.nodeCount; ++i)
            names1.insert(first.nameOf(i));
        for (int i = 0; i < second.nodeCount; ++i)
            names2.insert(second.nameOf(i));

        for (int trial = 0; trial < 40; ++trial) {
            // One line per file, so that only the split decides the outcome.
            const std::string line = (rng() % 4 == 0 ? std::string() : randomName(rng)) + (rng() % 5 == 0 ? "\t" : " ") +
                               (rng() % 4 == 0 ? std::string() : randomName(rng));
            SCOPED_TRACE("line [" + line + "]");
            std::istringstream in(line + "\n");
            const AlignmentFileRead read = readAlignmentFile(in, "f", a);
            const PlainSplit expected = plainSplit(line, names1, names2);
            ASSERT_EQ(read.ok, expected.ok) << read.fault;
            // A line with an empty side reads well but gives no pair to compare.
            if (!read.ok || expected.first.empty() || expected.second.empty())
                continue;
            const int u = first.findNode(expected.first), v = second.findNode(expected.second);
            // u and v belong to the first and second column. After a swap the second column is g1,
            // so v is the index into the mapping and u the partner.
            EXPECT_EQ(read.mapping[a.swapped ? v : u], a.swapped ? u : v);
        }
    }
}

}  // namespace
