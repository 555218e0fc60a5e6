#include "LedaReader.h"

#include <climits>
#include <string_view>
#include <utility>

#include "NetworkBuilder.h"

namespace {

constexpr std::string_view ledaHeader = "LEDA.GRAPH";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Hands out the lines after the header one by one, without their line end,
// counting every line (comments included) so that a fault names its line.
class LineCursor {
public:
    explicit LineCursor(std::istream& in) : in(in) {}

    // The next line that is not a comment.
    bool next(std::string_view& text)
    {
        while (std::getline(in, buffer)) {
            ++linesRead;
            if (!buffer.empty() && buffer.back() == '\r')
                buffer.pop_back();
            // Only a '#' in the first column makes a comment; empty lines are handed out like
            // others.
            if (buffer.empty() || buffer.front() != '#') {
                // The view refers into `buffer`, so it and any piece cut from it hold only until
                // the next call.
                text = buffer;
                return true;
            }
        }
        return false;
    }

    // The number of the line last handed out.
    long long line() const { return linesRead; }

private:
    std::istream& in;
    std::string buffer;
    long long linesRead = 1;  // the header
};

// Decimal digits only, no larger than `limit`.
bool readCount(std::string_view text, long long limit, long long& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        // Tested before multiplying so that `value` cannot overflow. With a limit of 25 and 2 read
        // so far, a 6 is refused because 2 > (25 - 6) / 10 = 1, while a 5 passes because 2 > 2 is
        // false.
        if (c < '0' || c > '9' || value > (limit - (c - '0')) / 10)
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool isInteger(std::string_view text)
{
    // At most one sign is dropped, so "-1" passes while "+-1" and a lone "-" fail.
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    long long ignored = 0;
    return readCount(text, LLONG_MAX, ignored);
}

// The text between |{ and }|, or false when the field is not so framed.
bool unframe(std::string_view field, std::string_view& inner)
{
    // The length test must come first, as substr would throw for a field under two characters. The
    // shortest match, "|{}|", gives an empty inner text.
    if (field.size() < 4 || field.substr(0, 2) != "|{" || field.substr(field.size() - 2) != "}|")
        return false;
    inner = field.substr(2, field.size() - 4);
    return true;
}

std::string_view takeWord(std::string_view& rest)
{
    // Expects `rest` without leading blanks, which trimming the remainder keeps true for the next
    // call. At the end of the text the word is empty.
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest = trimBlanks(rest.substr(end));
    return word;
}

std::string numbered(const char* what, long long number)
{
    return what + std::to_string(number);
}

class LedaParser {
public:
    LedaParser(std::istream& in, NetworkBuilder& builder) : lines(in), builder(builder) {}

    LedaFault parse()
    {
        std::string_view line;
        if (!expectLine("the node type line", line) || !expectLine("the edge type line", line)
            || !expectLine("the direction line (-1 or -2)", line))
            return result;
        // Both directions are accepted and the choice is not kept, so edges reach the builder the
        // same way for either.
        const std::string_view direction = trimBlanks(line);
        if (direction != "-1" && direction != "-2")
            return fault("the direction must be -1 or -2");
        if (!readNodes() || !readEdges())
            return result;
        while (lines.next(line))
            if (!trimBlanks(line).empty())
                return fault("text after the last edge");
        return result;
    }

private:
    LedaFault fault(std::string what, long long line = 0)
    {
        // Zero stands for the line last handed out; a missing line is reported as one past it.
        result.line = line != 0 ? line : lines.line();
        result.what = std::move(what);
        return result;
    }

    bool expectLine(const std::string& what, std::string_view& line)
    {
        if (lines.next(line))
            return true;
        fault("the file ends before " + what, lines.line() + 1);
        return false;
    }

    bool readCountLine(const std::string& what, long long limit, const char* rule, long long& count)
    {
        std::string_view line;
        if (!expectLine("the " + what, line))
            return false;
        if (!readCount(trimBlanks(line), limit, count)) {
            fault("the " + what + " must be " + rule);
            return false;
        }
        return true;
    }

    bool readNodes()
    {
        long long count = 0;
        if (!readCountLine("node count", INT_MAX, "a whole number up to 2147483647", count))
            return false;
        nodeCount = static_cast<int>(count);
        for (int node = 1; node <= nodeCount; ++node) {
            std::string_view line, name;
            if (!expectLine(numbered("node ", node) + " of " + std::to_string(nodeCount), line))
                return false;
            if (!unframe(trimBlanks(line), name)) {
                fault(numbered("node ", node) + " is not written |{name}|");
                return false;
            }
            if (name.empty()) {
                fault(numbered("node ", node) + " has an empty name");
                return false;
            }
            if (name.find('\t') != std::string_view::npos) {
                fault(numbered("the name of node ", node) + " holds a tab");
                return false;
            }
            const int index = builder.addName(name);
            // Relies on the builder numbering new names from 0 in order of arrival. Another index
            // belongs to an earlier node: if node 3 repeats the name of node 1, the index is 0 and
            // the message names node 1.
            if (index != node - 1) {
                fault(numbered("node ", node) + numbered(" has the name of node ", index + 1));
                return false;
            }
        }
        return true;
    }

    bool readEndpoint(std::string_view word, const char* which, int& node)
    {
        long long value = 0;
        if (!readCount(word, INT_MAX, value) || value < 1 || value > nodeCount) {
            fault(std::string("the ") + which + " of an edge must be a node from 1 to " + std::to_string(nodeCount));
            return false;
        }
        // The file counts nodes from 1, the builder from 0.
        node = static_cast<int>(value) - 1;
        return true;
    }

    bool readEdges()
    {
        long long count = 0;
        if (!readCountLine("edge count", LLONG_MAX, "a whole number", count))
            return false;
        for (long long edge = 1; edge <= count; ++edge) {
            std::string_view line, label;
            if (!expectLine(numbered("edge ", edge) + " of " + std::to_string(count), line))
                return false;
            std::string_view rest = trimBlanks(line);
            const std::string_view source = takeWord(rest);
            const std::string_view target = takeWord(rest);
            const std::string_view reversal = takeWord(rest);
            // A missing source leaves the target empty too, so testing the target covers both. The
            // label is all that remains after three words and may therefore hold blanks.
            if (target.empty() || !isInteger(reversal) || !unframe(rest, label)) {
                fault("an edge line must be: source target reversal |{label}|");
                return false;
            }
            int u = 0, v = 0;
            if (!readEndpoint(source, "source", u) || !readEndpoint(target, "target", v))
                return false;
            builder.addEdge(u, v);
        }
        return true;
    }

    LineCursor lines;
    NetworkBuilder& builder;
    LedaFault result;
    int nodeCount = 0;
};

}  // namespace

std::string LedaFault::message() const
{
    return "Error: LEDA file, line " + std::to_string(line) + ": " + what;
}

bool takeLedaHeader(std::istream& in, std::string& head)
{
    head.clear();
    char c = 0;
    // Reads at most the header plus "\r\n", enough to decide. Whatever was consumed stays in
    // `head`, so a caller whose file is in another format can still process those bytes.
    while (head.size() < ledaHeader.size() + 2 && in.get(c)) {
        head.push_back(c);
        if (c == '\n')
            break;
    }
    std::string_view line(head);
    // A line cut off by the end of the file still counts, so a file holding just the header text
    // matches.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    else if (head.size() == ledaHeader.size() + 2)
        return false;  // the first line goes on
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == ledaHeader;
}

LedaFault readLedaGraph(std::istream& in, NetworkBuilder& builder)
{
    // Makes an I/O error throw; otherwise getline would merely fail and the parser would take it
    // for the end of the file.
    in.exceptions(std::ios::badbit);
    return LedaParser(in, builder).parse();
}
