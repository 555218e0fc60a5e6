// LEDA graph bytes into the format check and the reader, then the skeleton
// pass on whatever it accepted, at a degree limit taken from the input's
// length. A fault must name a line of the file in one line of text.

#include <algorithm>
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
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::string head;
    if (!takeLedaHeader(in, head))
        return 0;

    Network g;
    const LedaFault fault = g.readLeda(in);
    if (fault.found()) {
        const long long lines = std::count(text.begin(), text.end(), '\n') + 1;
        fuzz::require(fault.line >= 2 && fault.line <= lines + 1, "fault on a line the file lacks",
                      static_cast<double>(fault.line), static_cast<double>(lines));
        fuzz::require(fault.message().find('\n') == std::string::npos, "fault message over several lines");
        return 0;
    }
    fuzz::checkNetworkRecord(g, true);

    const int degreeLimit = static_cast<int>(size % 101);
    g.allocateSkeletonState();
    g.skeletonInitialValue();
    g.makeSkeleton(degreeLimit);
    fuzz::checkSkeletonOutcome(g, degreeLimit);
    return 0;
}
