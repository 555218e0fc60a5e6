// Edge-list bytes straight into the reader, then the skeleton pass on
// whatever it accepted. The first byte also picks the degree limit, so the
// same text is reduced at many limits.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "Network.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Large inputs only slow the search down; the reader's logic is per line.
    if (size == 0 || size > 8192)
        return 0;
    const int degreeLimit = data[0] % 101;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));

    Network g;
    if (g.readEdges(in) != EdgeListFault::None)
        return 0;
    fuzz::checkNetworkRecord(g);

    g.allocateSkeletonState();
    g.skeletonInitialValue();
    g.makeSkeleton(degreeLimit);
    fuzz::checkSkeletonOutcome(g, degreeLimit);
    return 0;
}
