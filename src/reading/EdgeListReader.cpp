#include "EdgeListReader.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "NetworkBuilder.h"

namespace {

// Applies the three line tests in their fixed order and, when the line
// passes, hands its edge on. The first field ends at the first tab, the
// second at the next tab or the line's end, less one carriage return.
EdgeListFault takeLine(std::string_view line, NetworkBuilder& builder)
{
    const std::size_t tab = line.find('\t');
    if (line.empty() || tab == 0)
        return EdgeListFault::NoFirstNode;
    if (tab == std::string_view::npos)
        return EdgeListFault::NoSecondNode;
    std::string_view second = line.substr(tab + 1);
    second = second.substr(0, second.find('\t'));
    if (!second.empty() && second.back() == '\r')
        second.remove_suffix(1);
    if (second.empty())
        return EdgeListFault::NoSecondNode;
    const int u = builder.addName(line.substr(0, tab));
    const int v = builder.addName(second);
    builder.addEdge(u, v);
    return EdgeListFault::None;
}

}  // namespace

EdgeListFault readEdgeList(std::istream& in, NetworkBuilder& builder)
{
    in.exceptions(std::ios::badbit);
    std::vector<char> block(std::size_t(1) << 20);
    std::size_t kept = 0;  // the start of a line whose end is not read yet
    for (;;) {
        // A line longer than the block makes it grow, and one too long for
        // memory fails the read rather than ending it quietly.
        if (kept == block.size())
            block.resize(block.size() * 2);
        in.read(block.data() + kept, static_cast<std::streamsize>(block.size() - kept));
        const std::size_t filled = kept + static_cast<std::size_t>(in.gcount());
        const bool atEnd = filled == kept;
        const char* const data = block.data();
        std::size_t lineStart = 0;
        while (const void* found = std::memchr(data + lineStart, '\n', filled - lineStart)) {
            const std::size_t lineEnd = static_cast<const char*>(found) - data;
            const EdgeListFault fault = takeLine(std::string_view(data + lineStart, lineEnd - lineStart), builder);
            if (fault != EdgeListFault::None)
                return fault;
            lineStart = lineEnd + 1;
        }
        kept = filled - lineStart;
        if (atEnd)
            // The last line may lack its line feed.
            return kept == 0 ? EdgeListFault::None : takeLine(std::string_view(data + lineStart, kept), builder);
        std::memmove(block.data(), data + lineStart, kept);
    }
}
