// Times reading two edge-list files and building their skeletons, the stages
// before the alignment, through the core library the shipped executable is
// built from, then one walk over both networks' pair weights row by row in
// column order, as the importances take them. Only the benchmark builds it.
//
//   tessarel_reading_harness FIRST SECOND [DEGREE_LIMIT]
//
// Prints one line: "read SECONDS skeleton SECONDS nodes N1 N2 edges M1 M2
// walk SECONDS".

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "LargeBlocks.h"
#include "Network.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each row's weights summed in the walk's order; the sums are printed so
// that the walk cannot be left out.
double sumOfRowSums(const Network& network)
{
    std::vector<float> sums(static_cast<std::size_t>(network.nodeCount), 0.0f);
    network.edgeWeight.forEachByColumn(network.nodeCount, [&](int i, const PairWeights::Entry& entry) {
        sums[static_cast<std::size_t>(i)] += entry.weight;
    });
    double total = 0;
    for (const float sum : sums)
        total += sum;
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: tessarel_reading_harness FIRST SECOND [DEGREE_LIMIT]\n";
        return 2;
    }
    const int degreeLimit = argc == 4 ? std::atoi(argv[3]) : 10;
    // As the executable does: without it the skeleton's arrays can land on
    // heap pages that reading freed, and its time depends on what came before.
    keepLargeBlocksMapped();
    // The readers' summary lines are not part of the report.
    std::ostringstream quiet;
    std::streambuf* const console = std::cout.rdbuf(quiet.rdbuf());
    const auto readStart = std::chrono::steady_clock::now();
    Network first(argv[1]);
    // Sized by the first, as the executable reads the second network.
    Network second(argv[2], true, first.nodeCount);
    const double reading = secondsSince(readStart);
    const auto skeletonStart = std::chrono::steady_clock::now();
    first.makeSkeleton(degreeLimit);
    second.makeSkeleton(degreeLimit);
    const double skeleton = secondsSince(skeletonStart);
    const auto walkStart = std::chrono::steady_clock::now();
    const double total = sumOfRowSums(first) + sumOfRowSums(second);
    const double walk = secondsSince(walkStart);
    std::cout.rdbuf(console);
    std::cout << "read " << reading << " skeleton " << skeleton << " nodes " << first.nodeCount << ' '
              << second.nodeCount << " edges " << first.edgeCount << ' ' << second.edgeCount << " walk " << walk
              << " weights " << total << std::endl;
    return 0;
}
