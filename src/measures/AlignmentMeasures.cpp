/*
 * Turns one alignment into a flat report and prints it. The alignment is evaluated first, because
 * the edge counts and component sizes copied into the report are read from it afterwards. Node
 * correctness and mean similarity are added on request, each with a flag, and printing uses the
 * same flags to extend header and row together, so that the columns keep matching.
 */
#include "AlignmentMeasures.h"

#include <cstddef>
#include <sstream>

namespace {

// A ratio with 0 for an empty denominator, in single precision.
float ratio(int numerator, int denominator)
{
    return denominator == 0 ? 0.0f : static_cast<float>(numerator) / static_cast<float>(denominator);
}

int countAligned(const std::vector<int>& mapping)
{
    int aligned = 0;
    for (int partner : mapping)
        aligned += partner != -1;
    return aligned;
}

// A node counts as correct only when it has the partner the truth gives;
// a node the truth leaves unaligned is never correct.
int countCorrect(const std::vector<int>& mapping, const std::vector<int>& truth)
{
    int correct = 0;
    // Stops at the shorter vector, so nodes without an entry in both are not counted as correct.
    for (std::size_t u = 0; u < mapping.size() && u < truth.size(); ++u)
        correct += mapping[u] != -1 && mapping[u] == truth[u];
    return correct;
}

// Summed in double so that the order of thousands of small terms does not
// matter, then rounded once to single precision.
float meanSimilarity(const Alignment& alignment)
{
    const int n1 = alignment.g1.nodeCount;
    if (n1 == 0)
        return 0;
    double sum = 0;
    // Unaligned nodes add nothing but still count in the divisor: two nodes, one aligned with
    // similarity 0.8, give 0.4.
    for (int u = 0; u < n1; ++u)
        if (alignment.mapping[u] != -1)
            sum += alignment.similarity.at(u, alignment.mapping[u]);
    return static_cast<float>(sum / n1);
}

std::string ratioText(float value)
{
    // The default float format drops trailing zeros, so one half prints as 0.5.
    std::ostringstream text;
    text.precision(9);
    text << value;
    return text.str();
}

}  // namespace

MeasureReport measureAlignment(Alignment& alignment, const std::vector<int>* truth, bool withSimilarity)
{
    alignment.evaluate();
    MeasureReport report;
    report.ec = alignment.ec;
    report.s3 = alignment.s3;
    // With no induced edges this is 0 rather than NaN.
    report.ics = ratio(alignment.conservedEdges, alignment.inducedEdges);
    report.lccsNodes = alignment.cccv;
    report.lccsEdges = alignment.ccce;
    report.aligned = countAligned(alignment.mapping);
    if (truth != nullptr) {
        report.hasTruth = true;
        // The divisor is all of g1, including nodes the truth leaves unaligned: 3 correct of 4
        // nodes give 0.75 even if the fourth has no known partner.
        report.nc = ratio(countCorrect(alignment.mapping, *truth), alignment.g1.nodeCount);
    }
    if (withSimilarity) {
        report.hasSimilarity = true;
        report.similarity = meanSimilarity(alignment);
    }
    report.g1Name = alignment.g1.fileName;
    report.g1Nodes = alignment.g1.nodeCount;
    report.g2Name = alignment.g2.fileName;
    report.g2Nodes = alignment.g2.nodeCount;
    return report;
}

void printReport(std::ostream& out, const MeasureReport& report, const std::string& title)
{
    std::string header = "EC\tICS\tS3\tLCCS_nodes\tLCCS_edges\taligned";
    std::string row = ratioText(report.ec) + "\t" + ratioText(report.ics) + "\t" + ratioText(report.s3) + "\t" +
                      std::to_string(report.lccsNodes) + "\t" + std::to_string(report.lccsEdges) + "\t" +
                      std::to_string(report.aligned);
    if (report.hasTruth) {
        header += "\tNC";
        row += "\t" + ratioText(report.nc);
    }
    if (report.hasSimilarity) {
        header += "\tsimilarity";
        row += "\t" + ratioText(report.similarity);
    }
    out << "\n" << title << "\n";
    out << report.aligned << " of the " << report.g1Nodes << " nodes of g1 (" << report.g1Name << ") aligned to "
        << report.g2Name << " (" << report.g2Nodes << " nodes)\n";
    out << header << "\n" << row << std::endl;
}
