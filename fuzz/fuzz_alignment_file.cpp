// Alignment-file bytes read against two small fixed networks whose names
// hold blanks, share prefixes and suffixes, and end in a carriage return.
// The first byte picks the command-line order. Every outcome is checked
// against a plain reading that tries each blank of each line in turn, and
// an accepted file must be one-to-one and score within its bounds.

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Alignment.h"
#include "AlignmentFile.h"
#include "AlignmentMeasures.h"
#include "FuzzSupport.h"
#include "Network.h"

namespace {

// Reads one of the fixed texts from memory and aborts if the reader refuses it. The stream carries
// no path, so the file name is set by hand.
Network networkFrom(const std::string& text, const char* name)
{
    std::istringstream in(text);
    Network g;
    fuzz::require(g.readEdges(in) == EdgeListFault::None, "fixed network does not read");
    g.fileName = name;
    return g;
}

// Seven names: a, b, "a b", "b ", " a", A and "c\r". With the nine of the larger text they make "a
// b x" ambiguous: a with "b x", or "a b" with x.
const char* const smaller = "a\tb\na b\tb \n a\tA\nc\r\ta\nb\ta b\n";
const char* const larger = "x\tb x\nx y\ty\n \tx\na\ty\nz\tw\nw\tv\nx\tx\n";

std::set<std::string> namesOf(const Network& g)
{
    std::set<std::string> names;
    for (int i = 0; i < g.nodeCount; ++i)
        names.insert(g.nameOf(i));
    return names;
}

// The reading the file format describes, done the slow way: the line of the
// first fault (0 for none) and the pairs of an accepted file.
struct PlainReading {
    std::uint64_t faultLine = 0;
    std::vector<std::pair<std::string, std::string>> pairs;
};

// An empty side is allowed here because a line may name a node that has no partner.
bool fits(const std::set<std::string>& names, const std::string& side)
{
    return side.empty() || names.count(side) != 0;
}

bool plainSplit(const std::string& line, const std::set<std::string>& names1, const std::set<std::string>& names2,
                std::string& left, std::string& right)
{
    const std::size_t tab = line.find('\t');
    // A tab settles the split and blanks are not tried, so "a\tb x" is accepted where "a b x" is
    // not. A second tab stays in the right side, which then matches no name.
    if (tab != std::string::npos) {
        left = line.substr(0, tab);
        right = line.substr(tab + 1);
        return fits(names1, left) && fits(names2, right) && !(left.empty() && right.empty());
    }
    int cuts = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const std::string l = line.substr(0, k), r = line.substr(k + 1);
        // Both sides empty is no cut, so a line of one blank is a fault, while "a " leaves a
        // without a partner.
        if (line[k] == ' ' && !(l.empty() && r.empty()) && fits(names1, l) && fits(names2, r)) {
            ++cuts;
            left = l;
            right = r;
        }
    }
    // No fitting cut and several fitting cuts are both faults. Left and right hold the last cut
    // found, so they mean something only when this returns true.
    return cuts == 1;
}

PlainReading readPlainly(const std::string& text, const std::set<std::string>& names1,
                         const std::set<std::string>& names2)
{
    PlainReading reading;
    std::set<std::string> seen1, seen2;
    std::uint64_t number = 0;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        // Counted before empty lines are skipped, so that fault lines match the position in the
        // file.
        ++number;
        // Only one carriage return goes: the name "c\r" survives at a line's end only if another
        // follows it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::string left, right;
        // The split must come first, since the later tests use the sides it fills in. A name
        // listed without a partner is also marked as seen, so "a\t" followed by "a\tx" faults on
        // the second line.
        const bool faulty = !plainSplit(line, names1, names2, left, right) ||
                              (!left.empty() && !seen1.insert(left).second) ||
                              (!right.empty() && !seen2.insert(right).second);
        if (faulty) {
            reading.faultLine = number;
            return reading;
        }
        if (!left.empty() && !right.empty())
            reading.pairs.emplace_back(left, right);
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The plain reading is quadratic in a line's length; keep inputs short.
    if (size == 0 || size > 4096)
        return 0;
    static const Network small = networkFrom(smaller, "small.tab");
    static const Network large = networkFrom(larger, "large.tab");
    const bool swapped = data[0] % 2 == 1;
    Alignment alignment = swapped ? Alignment(large, small) : Alignment(small, large);
    fuzz::require(alignment.swapped == swapped, "command-line order not as chosen");
    // The file's left column follows the command line, whereas g1 is the smaller network in either
    // order; these references undo the swap.
    const Network& first = swapped ? alignment.g2 : alignment.g1;
    const Network& second = swapped ? alignment.g1 : alignment.g2;

    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(text);
    const AlignmentFileRead read = readAlignmentFile(in, "f.aln", alignment);
    const PlainReading plain = readPlainly(text, namesOf(first), namesOf(second));

    if (plain.faultLine != 0) {
        fuzz::require(!read.ok, "a faulty file was accepted", static_cast<double>(plain.faultLine));
        const std::string where = "Error in alignment file f.aln, line " + std::to_string(plain.faultLine) + ": ";
        fuzz::require(read.fault.compare(0, where.size(), where) == 0, "fault reported on another line",
                      static_cast<double>(plain.faultLine));
        fuzz::require(read.fault.find('\n') == std::string::npos, "fault message spans lines");
        return 0;
    }
    fuzz::require(read.ok, "a sound file was refused");

    const int n1 = alignment.g1.nodeCount;
    fuzz::require(static_cast<int>(read.mapping.size()) == n1, "mapping size differs from g1", read.mapping.size(), n1);
    std::vector<int> expected(n1, -1);
    for (const auto& pair : plain.pairs) {
        const int u = first.findNode(pair.first), v = second.findNode(pair.second);
        // The mapping is indexed by g1 nodes and holds g2 nodes. When swapped, v is the g1 node,
        // so index and value trade places; nodes without a partner stay -1.
        expected[swapped ? v : u] = swapped ? u : v;
    }
    fuzz::require(read.mapping == expected, "mapping differs from the plain reading");

    alignment.mapping = read.mapping;
    // The mapping serves as its own reference, so each aligned node counts as correct: three pairs
    // over seven nodes must give exactly 3/7.
    const MeasureReport report = measureAlignment(alignment, &read.mapping, false);
    fuzz::require(report.aligned == static_cast<int>(plain.pairs.size()), "aligned count is wrong", report.aligned);
    fuzz::require(report.nc == (n1 == 0 ? 0.0f : static_cast<float>(report.aligned) / static_cast<float>(n1)),
                  "NC of a mapping against itself is not its aligned share", report.nc);
    fuzz::require(report.ics >= 0 && report.ics <= 1, "ICS out of [0, 1]", report.ics);
    fuzz::require(report.s3 >= 0 && report.s3 <= 1, "S3 out of [0, 1]", report.s3);
    // The lower bound of one holds even when the file aligns nothing.
    fuzz::require(report.lccsNodes >= 1 && report.lccsNodes <= n1, "LCCS nodes out of range", report.lccsNodes);
    return 0;
}
