/*
 * Drives one run from the arguments to the exit status. `runTessarel` settles the command line and
 * the output directory first, loads both networks, then hands them over either to be scored
 * against a given file or to `alignNetworks`. There the mapping comes from a start file or from
 * the greedy, may be refined, and is written out and measured. Failures reach the caller as a
 * status: 1 when a mapping file cannot be used, 255 for a wrong command line or a caught
 * exception.
 */
#include "RunDriver.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "Alignment.h"
#include "AlignmentMeasures.h"
#include "AlignmentScoring.h"
#include "CommandLine.h"
#include "LargeBlocks.h"
#include "Network.h"
#include "OutputPrefix.h"
#include "Refinement.h"
#include "ResultFileError.h"
#include "Usage.h"

namespace {

// For networks `a.txt` and `b.txt` the default stem is `a.txt-b.txt`; a directory in the second
// path stays in the middle of the stem.
std::string resultStem(const CommandLine& options, char** argv)
{
    if (!options.outputPrefix.empty())
        return options.outputPrefix;
    return std::string(argv[1]) + "-" + argv[2];
}

// The greedy needs the similarity file unless alpha is 1. A refinement
// reads it whenever similarity is part of its objective; from a given start
// it is optional.
bool readsSimilarity(const CommandLine& options)
{
    // A weight that was not given does not count as weighted; then `alpha` alone decides.
    const bool weighted = options.similarityWeight && *options.similarityWeight > 0;
    if (!options.startFile.empty())
        return !options.run.similarityFile.empty() && (options.run.alpha != 1 || weighted);
    return options.run.alpha != 1 || weighted;
}

int alignNetworks(Network first, Network second, const CommandLine& options, char** argv)
{
    const RunOptions& run = options.run;
    // The skeletons have to be made before the networks are moved into the alignment below.
    first.makeSkeleton(run.degreeLimit);
    second.makeSkeleton(run.degreeLimit);

    // The networks are not used again here, so their name maps move
    // rather than being copied; the shared arrays are never copied.
    Alignment alignment(std::move(first), std::move(second));
    const bool similarityRead = readsSimilarity(options);
    if (similarityRead) {
        // Reached when `-b` is absent and `alpha` is not 1, as with the default of 0.7.
        // `runTessarel` catches the exception and returns 255.
        if (run.similarityFile.empty())
            throw std::invalid_argument("a similarity file is needed unless -a is 1");
        alignment.readblast(run.similarityFile);
    }
    // Read before aligning, the long part of the run, so that a faulty
    // start or truth file stops the run early.
    const bool fromStart = !options.startFile.empty();
    // The start is read straight into `alignment.mapping`, taking the place of what `align` would
    // produce.
    if (fromStart && !readMappingOrReport(options.startFile, alignment, alignment.mapping))
        return 1;
    std::vector<int> truth;
    const bool hasTruth = !options.truthFile.empty();
    if (hasTruth && !readMappingOrReport(options.truthFile, alignment, truth))
        return 1;
    if (!fromStart)
        alignment.align(run.lambda, run.alpha);

    const std::string stem = resultStem(options, argv);
    if (options.refines()) {
        const RefinementRun refined = refineAlignment(alignment, options, similarityWeightOf(options, similarityRead));
        const std::vector<int>* known = hasTruth ? &truth : nullptr;
        // The start mapping is put in place just to be measured. The refined one goes in last, so
        // that it is the mapping held when the result files are written.
        alignment.mapping = refined.startMapping;
        const MeasureReport start = measureAlignment(alignment, known, similarityRead);
        alignment.mapping = refined.outcome.mapping;
        const MeasureReport result = measureAlignment(alignment, known, similarityRead);
        alignment.outputEvaluation(stem);
        alignment.outputAlignment(stem);
        printReport(std::cout, start, fromStart ? "Scores of the start, " + options.startFile + ", completed"
                                                : "Scores of the greedy start");
        printReport(std::cout, result, "Scores of the refined alignment in " + stem + ".alignment");
        return 0;
    }
    alignment.outputEvaluation(stem);
    alignment.outputAlignment(stem);
    if (hasTruth)
        printReport(std::cout, measureAlignment(alignment, &truth, run.alpha != 1),
                    "Scores of the alignment in " + stem + ".alignment");
    return 0;
}

}  // namespace

int runTessarel(int argc, char** argv)
{
    keepLargeBlocksMapped();
    // Declared outside the `try` so that the handler for result files can still see
    // `outputPrefix`.
    CommandLine options;
    try {
        // Comes before the count test, which would refuse a lone `--help` for having fewer than
        // two files.
        if (printInformation(argc, argv, std::cout))
            return 0;
        if (argc < 3) {
            std::cout << "There should be two files as input!" << std::endl;
            return 255;
        }
        if (!readCommandLine(argc, argv, options))
            return 255;
        if (!options.outputPrefix.empty() && !checkOutputDirectory(options.outputPrefix))
            return 255;
        std::cout << "\n=============== Tessarel ==================\n" << std::flush;

        Network first(argv[1], !options.evaluatesFile());
        // Takes the node count of the first network, so `first` has to be built before it.
        Network second(argv[2], !options.evaluatesFile(), first.nodeCount);
        if (options.evaluatesFile())
            return scoreAlignmentFile(std::move(first), std::move(second), options, resultStem(options, argv));
        return alignNetworks(std::move(first), std::move(second), options, argv);
    } catch (const ResultFileError& error) {
        // Without --output the message stays the one scripts already know.
        if (options.outputPrefix.empty())
            std::cout << "Error in arguments or input files!" << std::endl;
        else
            std::cout << "Error : " << error.what() << std::endl;
        return 255;
    } catch (const std::exception&) {
        // Every other standard exception ends here, among them `std::bad_alloc` and the missing
        // similarity file thrown by `alignNetworks`.
        std::cout << "Error in arguments or input files!" << std::endl;
        return 255;
    }
}
