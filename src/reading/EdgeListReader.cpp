#include "EdgeListReader.h"

#include <string_view>
#include <vector>

#include "LineBlocks.h"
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
// their look-ups overlap; they refer into the current block. Files that
// list each node's edges together repeat a line's first name on the next
// line; such a repeat is given the index found for it already instead of
// a look-up of its own.
class LineBatch {
public:
    explicit LineBatch(NetworkBuilder& builder) : builder(builder)
    {
        names.reserve(capacity);
        fieldNames.reserve(capacity);
    }

    void add(std::string_view first, std::string_view second)
    {
        const bool repeated = !fieldNames.empty() && first == names[previousFirst];
        if (!repeated) {
            previousFirst = names.size();
            names.push_back(first);
        }
        fieldNames.push_back(previousFirst);
        fieldNames.push_back(names.size());
        names.push_back(second);
        if (names.size() >= capacity)
            flush();
    }

    // Registers the names in line order, a line's first before its second.
    void flush()
    {
        ids.resize(names.size());
        builder.addNames(names.data(), names.size(), ids.data());
        for (std::size_t k = 0; k < fieldNames.size(); k += 2)
            builder.addEdge(ids[fieldNames[k]], ids[fieldNames[k + 1]]);
        names.clear();
        fieldNames.clear();
    }

private:
    static constexpr std::size_t capacity = 512;
    NetworkBuilder& builder;
    // The distinct consecutive names to look up, and for each field of each
    // line the place of its name there.
    std::vector<std::string_view> names;
    std::vector<std::size_t> fieldNames;
    std::size_t previousFirst = 0;
    std::vector<int> ids;
};

}  // namespace

EdgeListFault readEdgeList(std::istream& in, NetworkBuilder& builder, std::string_view head)
{
    LineBatch batch(builder);
    EdgeListFault fault = EdgeListFault::None;
    std::string_view first, second;
    const auto onLine = [&](std::string_view line) {
        fault = splitLine(line, first, second);
        if (fault != EdgeListFault::None)
            return false;
        batch.add(first, second);
        return true;
    };
    // The batch refers into the block, which is about to move.
    forEachLine(in, head, onLine, [&] { batch.flush(); });
    return fault;
}
