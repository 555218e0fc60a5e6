/*
 * Scores an alignment that already exists in a file. Mapping and optional truth are read against
 * the two networks, and a fault in either ends the run before any scores are written or printed.
 */
#include "AlignmentScoring.h"

#include <iostream>
#include <utility>

#include "AlignmentFile.h"
#include "AlignmentMeasures.h"

bool readMappingOrReport(const std::string& path, const Alignment& alignment, std::vector<int>& mapping)
{
    AlignmentFileRead read = readAlignmentFile(path, alignment);
    if (!read.ok) {
        std::cout << read.fault << std::endl;
        return false;
    }
    // Assigned only on success, so a failed read leaves the caller's vector as it was.
    mapping = std::move(read.mapping);
    return true;
}

int scoreAlignmentFile(Network first, Network second, const CommandLine& options, const std::string& stem)
{
    Alignment alignment(std::move(first), std::move(second));
    if (!readMappingOrReport(options.evaluateFile, alignment, alignment.mapping))
        return 1;
    std::vector<int> truth;
    const bool hasTruth = !options.truthFile.empty();
    if (hasTruth && !readMappingOrReport(options.truthFile, alignment, truth))
        return 1;
    // Here the similarities only add a measure, so whatever -a says they are
    // read when given and never required.
    const bool hasSimilarity = !options.run.similarityFile.empty();
    if (hasSimilarity)
        alignment.readblast(options.run.similarityFile);

    // Must come before outputEvaluation, since measuring is what fills in the .eval values.
    const MeasureReport report = measureAlignment(alignment, hasTruth ? &truth : nullptr, hasSimilarity);
    alignment.outputEvaluation(stem);
    printReport(std::cout, report, "Scores of " + options.evaluateFile);
    return 0;
}
