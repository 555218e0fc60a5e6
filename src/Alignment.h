#pragma once

#include <string>
#include <vector>

#include "Network.h"
#include "SparseSimilarity.h"

// One alignment run: the two networks (g1 the one with fewer nodes), their
// similarity matrix, the mapping the greedy aligner builds and its measures.
class Alignment {
public:
    float ec = 0;
    float s3 = 0;
    int cccv = 0;
    int ccce = 0;
    // The two counts behind s3 as getS3 last found them, kept for the
    // measures that share them.
    int conservedEdges = 0;
    int inducedEdges = 0;
    std::vector<int> mapping;
    std::vector<int> component;
    int largestComponent = 0;
    bool swapped = false;
    SparseSimilarity similarity;
    Network g1;
    Network g2;

    Alignment(Network first, Network second);

    // Throws std::runtime_error when the file cannot be opened.
    void readblast(std::string path);
    // Runs the greedy aligner and scores its mapping. It spends the
    // networks' skeleton state, which these copies then no longer hold, so
    // it runs once per alignment.
    void align(double lambda, double alpha);

    void evaluate();
    int getCCCV();
    int getCCCE();
    float getEC();
    float getS3();
    // The two counts behind S3: conserved g1 edges, and g2 edges whose two
    // ends are both partners; each is its neighbour entries halved.
    int countConservedEdges() const;
    int countInducedEdges() const;

    // Both throw ResultFileError, naming the file, when it cannot be
    // created or written.
    void outputEvaluation(std::string outputPrefix);
    void outputAlignment(std::string outputPrefix);

private:
    class SimilarityBatch;
    struct ListedScore {
        int row;
        int column;
        float score;
    };
    class ListedScores;
    // Fills `similarity` from the listed scores in file order, each divided
    // by `maximum`.
    void setSimilarityRows(ListedScores& listed, float maximum);
    // The same when each row's scores are listed together: every row is
    // read where its run of lines starts, with no grouping copy.
    void setSimilarityRowsFromRuns(ListedScores& listed, float maximum);
    // Appends the scores of one row, sorted stably by column, to `byRow`:
    // the last line of a pair wins, and a zero cell is left out. `byRow` is
    // reserved for every listed line and never shrunk: the room that zero
    // cells and repeats leave at its end is never written, so it takes no
    // memory, where shrinking would copy the whole array to fresh pages.
    static void keepRow(std::vector<ListedScore>::iterator first, std::vector<ListedScore>::iterator last,
                        float maximum, std::vector<SparseSimilarity::Entry>& byRow);
    // Whether the entry (u, v) is conserved, given the row of u's partner.
    bool isConservedEntry(AdjacencyRows::Row partnerRow, int v) const;
    // With `inducedEntries`, also counts the g2 neighbour entries whose two
    // ends are both partners, as countInducedEdges does before halving.
    std::vector<unsigned char> conservedFlags(int* inducedEntries = nullptr) const;
    // One byte per g2 node: whether some g1 node has it as partner.
    std::vector<char> partnerMarks() const;
    // The component search on the flags; returns the largest size.
    int componentsOf(const std::vector<unsigned char>& flags);
    int countConservedEntries() const;
    int countConservedEntries(const std::vector<unsigned char>& flags, int label, int& inLabel) const;
    float ecOf(int conservedEntries) const;
    // Also keeps the two counts behind it.
    float s3Of(int conserved, int induced);
};
