#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Alignment.h"

// The measures by which alignments are compared, for one mapping of g1 onto
// g2. EC, S3 and the largest conserved component are exactly those of the
// .eval file; every ratio is a single-precision value.
struct MeasureReport {
    float ec = 0;
    float ics = 0;
    float s3 = 0;
    int lccsNodes = 0;
    int lccsEdges = 0;
    int aligned = 0;
    bool hasTruth = false;
    float nc = 0;
    bool hasSimilarity = false;
    float similarity = 0;

    std::string g1Name;
    int g1Nodes = 0;
    std::string g2Name;
    int g2Nodes = 0;
};

// Scores alignment.mapping (which must be one-to-one) and leaves the .eval
// measures in `alignment` as evaluate() does. `truth`, when given, is the
// known partner of every g1 node (or -1) for node correctness; with
// `withSimilarity` the mean of the normalised similarities already read
// into `alignment` is taken over all g1 nodes. Time O(n1 + n2 + e1 + e2)
// up to logarithmic adjacency and similarity look-ups; memory O(n1 + n2).
MeasureReport measureAlignment(Alignment& alignment, const std::vector<int>* truth, bool withSimilarity);

// A short block for people, titled, whose last two lines are a tab-separated
// header and the row of values for scripts: EC ICS S3 LCCS_nodes LCCS_edges
// aligned, then NC and similarity when measured. Ratios have 9 significant
// digits, enough to read a single-precision value back exactly.
void printReport(std::ostream& out, const MeasureReport& report, const std::string& title);
