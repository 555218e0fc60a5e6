#include "EdgeListReader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "NetworkBuilder.h"

namespace {

// Applies the three line tests in their fixed order. The first field ends at
// the first tab, the second at the next tab or the line's end, less one
// carriage return.
EdgeListFault splitLine(std::string_view line, std::string_view& first, std::string_view& second)
{
    const std::size_t tab = line.find('\t');
    if (line.empty() || tab == 0)
        return EdgeListFault::NoFirstNode;
    if (tab == std::string_view::npos)
        return EdgeListFault::NoSecondNode;
    first = line.substr(0, tab);
    second = line.substr(tab + 1);
    second = second.substr(0, second.find('\t'));
    if (!second.empty() && second.back() == '\r')
        second.remove_suffix(1);
    return second.empty() ? EdgeListFault::NoSecondNode : EdgeListFault::None;
}

// The names of consecutive lines, handed to the builder together so that
// their look-ups overlap; they refer into the current block.
class LineBatch {
public:
    explicit LineBatch(NetworkBuilder& builder) : builder(builder) { names.reserve(capacity); }

    void add(std::string_view first, std::string_view second)
    {
        names.push_back(first);
        names.push_back(second);
        if (names.size() >= capacity)
            flush();
    }

    // Registers the names in line order, a line's first before its second.
    void flush()
    {
        ids.resize(names.size());
        builder.addNames(names.data(), names.size(), ids.data());
        for (std::size_t k = 0; k < ids.size(); k += 2)
            builder.addEdge(ids[k], ids[k + 1]);
        names.clear();
    }

private:
    static constexpr std::size_t capacity = 512;
    NetworkBuilder& builder;
    std::vector<std::string_view> names;
    std::vector<int> ids;
};

}  // namespace

EdgeListFault readEdgeList(std::istream& in, NetworkBuilder& builder, std::string_view head)
{
    in.exceptions(std::ios::badbit);
    std::vector<char> block(std::max(std::size_t(1) << 20, head.size()));
    if (!head.empty())
        std::memcpy(block.data(), head.data(), head.size());
    LineBatch batch(builder);
    std::size_t kept = head.size();  // the start of a line whose end is not read yet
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
        std::string_view first, second;
        while (lineStart < filled) {
            const void* found = std::memchr(data + lineStart, '\n', filled - lineStart);
            // The last line may lack its line feed.
            if (!found && !atEnd)
                break;
            const std::size_t lineEnd = found ? static_cast<const char*>(found) - data : filled;
            const EdgeListFault fault = splitLine(std::string_view(data + lineStart, lineEnd - lineStart), first, second);
            if (fault != EdgeListFault::None)
                return fault;
            batch.add(first, second);
            lineStart = lineEnd + 1;
        }
        // The batch refers into the block, which is about to move.
        batch.flush();
        if (atEnd)
            return EdgeListFault::None;
        kept = filled - lineStart;
        std::memmove(block.data(), data + lineStart, kept);
    }
}
