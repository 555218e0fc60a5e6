// Similarity-file bytes read against two small fixed networks. Whatever the
// file holds, the normalised similarities must be numbers, never exceed the
// best hit, and sit in rows ordered by column.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Alignment.h"
#include "FuzzSupport.h"
#include "Network.h"

namespace {

Network networkFrom(const std::string& text)
{
    std::istringstream in(text);
    Network g;
    fuzz::require(g.readEdges(in) == EdgeListFault::None, "fixed network does not read");
    g.allocateSkeletonState();
    g.skeletonInitialValue();
    g.makeSkeleton(10);
    return g;
}

// Names a mutator can reach from one another: shared prefixes, a blank, a
// carriage return that belongs to the name, and case differences.
const char* const smaller = "A1\tA2\nA2\tA3\nA3\tA1\nA3\ta3\nB 1\tA1\nC\r\rx\tA2\n";
const char* const larger = "X1\tX2\nX2\tX3\nX3\tX4\nX4\tX1\nX1\tX3\nx1\tX5\nY 2\tX5\nX6\tX6\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    static const Network first = networkFrom(smaller);
    static const Network second = networkFrom(larger);

    Alignment alignment(first, second);
    {
        fuzz::TemporaryFile file(data, size);
        alignment.readblast(file.name());
    }

    const SparseSimilarity& similarity = alignment.similarity;
    fuzz::require(similarity.rowCount() == alignment.g1.nodeCount, "one similarity row per g1 node",
                  similarity.rowCount(), alignment.g1.nodeCount);
    for (int i = 0; i < alignment.g1.nodeCount; ++i) {
        int previous = -1;
        for (const SparseSimilarity::Entry& entry : similarity.row(i)) {
            fuzz::require(entry.column > previous, "similarity row not in ascending column order", i, entry.column);
            fuzz::require(entry.column < alignment.g2.nodeCount, "similarity column out of range", i, entry.column);
            fuzz::require(similarity.at(i, entry.column) == entry.value, "at() disagrees with row()", i,
                          entry.column);
            previous = entry.column;
        }
        for (int j = 0; j < alignment.g2.nodeCount; ++j) {
            const float value = similarity.at(i, j);
            // The one non-finite value the normalisation can make on purpose:
            // a negative score divided by a best hit so small (subnormal, say
            // 1e-41) that the quotient overflows. Both executables then give
            // the pair minus infinity, and the aligner copes with it.
            fuzz::require(!std::isnan(value), "similarity is NaN", i, j);
            fuzz::require(value <= 1.0f, "similarity above the best hit", i, j);
            fuzz::require(std::isfinite(value) || value < 0, "similarity is +inf", i, j);
        }
    }
    return 0;
}
