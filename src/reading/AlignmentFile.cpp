#include "AlignmentFile.h"

#include <cstdint>
#include <fstream>
#include <ios>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "InputFile.h"

namespace {

// Polynomial hashes modulo the prime 2^61 - 1. They let a line with many
// blanks test every cut of itself against the node names in constant time
// per cut; a hash that matches is then confirmed by the name itself.
constexpr std::uint64_t hashModulus = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t hashBase = 0x2d0b6f35a7c94e1bULL % hashModulus;

std::uint64_t reduce(std::uint64_t value)
{
    return value >= hashModulus ? value - hashModulus : value;
}

std::uint64_t multiplyModulo(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    const std::uint64_t low = static_cast<std::uint64_t>(product) & hashModulus;
    const std::uint64_t high = static_cast<std::uint64_t>(product >> 61);
    return reduce(reduce(low + high));
}

// Bytes count from 1, so that names differing only in leading NULs differ.
std::uint64_t extendHash(std::uint64_t hash, char byte)
{
    return reduce(multiplyModulo(hash, hashBase) + static_cast<unsigned char>(byte) + 1);
}

std::uint64_t hashOf(std::string_view text)
{
    std::uint64_t hash = 0;
    for (const char byte : text)
        hash = extendHash(hash, byte);
    return hash;
}

// The hashes of every prefix of one line; a cut's hash then costs O(1).
class LineHashes {
public:
    void assign(std::string_view line)
    {
        prefix.assign(1, 0);
        power.assign(1, 1);
        for (const char byte : line) {
            prefix.push_back(extendHash(prefix.back(), byte));
            power.push_back(multiplyModulo(power.back(), hashBase));
        }
    }

    std::uint64_t of(std::size_t from, std::size_t to) const
    {
        return reduce(prefix[to] + hashModulus - multiplyModulo(prefix[from], power[to - from]));
    }

private:
    std::vector<std::uint64_t> prefix;
    std::vector<std::uint64_t> power;
};

// The hashes of all names of one network, built the first time a line
// needs them: O(total name bytes) once per file.
class NameHashes {
public:
    explicit NameHashes(const Network& network)
    {
        hashes.reserve(network.nodeCount);
        for (int id = 0; id < network.nodeCount; ++id)
            hashes.insert(hashOf(network.names.nameOf(id)));
    }

    bool mayHold(std::uint64_t hash) const { return hashes.count(hash) != 0; }

private:
    std::unordered_set<std::uint64_t> hashes;
};

// Long names are cut short in messages, which must stay one readable line.
std::string quoted(std::string_view name)
{
    constexpr std::size_t shownBytes = 100;
    if (name.size() > shownBytes)
        return "\"" + std::string(name.substr(0, shownBytes)) + "...\"";
    return "\"" + std::string(name) + "\"";
}

// One line's two sides and their nodes; an empty side names no node (-1).
struct LineSides {
    std::string_view first;
    std::string_view second;
    int firstNode = -1;
    int secondNode = -1;
};

class AlignmentFileReader {
public:
    AlignmentFileReader(const std::string& path, const Alignment& alignment)
        : path(path),
          alignment(alignment),
          first(alignment.swapped ? alignment.g2 : alignment.g1),
          second(alignment.swapped ? alignment.g1 : alignment.g2),
          firstListedOn(first.nodeCount, 0),
          secondListedOn(second.nodeCount, 0)
    {
        result.mapping.assign(alignment.g1.nodeCount, -1);
    }

    AlignmentFileRead read(std::istream& in)
    {
        try {
            std::string line;
            // A read that breaks off (an I/O error, or a line too long for
            // memory) must not pass for the end of the file.
            in.exceptions(std::ios::badbit);
            while (std::getline(in, line)) {
                ++lineNumber;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.empty())
                    continue;
                LineSides sides;
                if (!split(line, sides) || !record(sides))
                    return std::move(result);
            }
        } catch (const std::ios_base::failure&) {
            // The fault lies in the line being read, the one after the last counted.
            ++lineNumber;
            fail("cannot be read");
            return std::move(result);
        } catch (const std::bad_alloc&) {
            // The line has been released by now, so the message fits.
            ++lineNumber;
            fail("not enough memory to read it");
            return std::move(result);
        }
        result.ok = true;
        return std::move(result);
    }

private:
    bool fail(const std::string& what)
    {
        result.ok = false;
        result.mapping.clear();
        result.fault = "Error in alignment file " + path + ", line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    static int nodeOrNone(const Network& network, std::string_view name)
    {
        return name.empty() ? -1 : network.findNode(name);
    }

    bool findNodes(LineSides& sides, const char* separator)
    {
        if (sides.first.empty() && sides.second.empty())
            return fail(std::string("no name on either side of the ") + separator);
        sides.firstNode = nodeOrNone(first, sides.first);
        if (!sides.first.empty() && sides.firstNode < 0)
            return fail(quoted(sides.first) + " is not a node of " + first.fileName);
        sides.secondNode = nodeOrNone(second, sides.second);
        if (!sides.second.empty() && sides.secondNode < 0)
            return fail(quoted(sides.second) + " is not a node of " + second.fileName);
        return true;
    }

    bool split(std::string_view line, LineSides& sides)
    {
        const std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            sides = {line.substr(0, tab), line.substr(tab + 1)};
            return findNodes(sides, "tab");
        }
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            return fail("no tab or blank between two names");
        if (line.find(' ', blank + 1) == std::string_view::npos) {
            sides = {line.substr(0, blank), line.substr(blank + 1)};
            return findNodes(sides, "blank");
        }
        return splitAtOneOfManyBlanks(line, sides);
    }

    bool cutsIntoNodes(std::string_view line, std::size_t blank) const
    {
        const std::string_view left = line.substr(0, blank), right = line.substr(blank + 1);
        return (left.empty() || first.findNode(left) >= 0) && (right.empty() || second.findNode(right) >= 0);
    }

    // Names may hold blanks, so every blank is a candidate cut; exactly one
    // may leave a node (or nothing) on each side. Each cut is tested by hash
    // first, so the line costs O(its length) however many blanks it holds.
    bool splitAtOneOfManyBlanks(std::string_view line, LineSides& sides)
    {
        if (!firstHashes)
            firstHashes.emplace(first);
        if (!secondHashes)
            secondHashes.emplace(second);
        hashes.assign(line);
        const std::size_t end = line.size();
        std::size_t found = std::string_view::npos;
        for (std::size_t blank = line.find(' '); blank != std::string_view::npos; blank = line.find(' ', blank + 1)) {
            const bool firstMayFit = blank == 0 || firstHashes->mayHold(hashes.of(0, blank));
            const bool secondMayFit = blank + 1 == end || secondHashes->mayHold(hashes.of(blank + 1, end));
            if (!firstMayFit || !secondMayFit || !cutsIntoNodes(line, blank))
                continue;
            if (found != std::string_view::npos)
                return fail("ambiguous: the blanks at bytes " + std::to_string(found + 1) + " and " +
                            std::to_string(blank + 1) + " both separate a node of " + first.fileName +
                            " from a node of " + second.fileName);
            found = blank;
        }
        if (found == std::string_view::npos)
            return fail("no blank separates a node of " + first.fileName + " from a node of " + second.fileName);
        sides = {line.substr(0, found), line.substr(found + 1)};
        return findNodes(sides, "blank");
    }

    bool markListed(const Network& network, std::vector<std::uint64_t>& listedOn, std::string_view name, int node,
                    const char* why)
    {
        if (node < 0)
            return true;
        if (listedOn[node] != 0)
            return fail(quoted(name) + " of " + network.fileName + " is listed twice, on lines " +
                        std::to_string(listedOn[node]) + " and " + std::to_string(lineNumber) + why);
        listedOn[node] = lineNumber;
        return true;
    }

    bool record(const LineSides& sides)
    {
        if (!markListed(first, firstListedOn, sides.first, sides.firstNode, "") ||
            !markListed(second, secondListedOn, sides.second, sides.secondNode, "; the alignment must be one-to-one"))
            return false;
        if (sides.firstNode >= 0 && sides.secondNode >= 0) {
            if (alignment.swapped)
                result.mapping[sides.secondNode] = sides.firstNode;
            else
                result.mapping[sides.firstNode] = sides.secondNode;
        }
        return true;
    }

    const std::string& path;
    const Alignment& alignment;
    // The networks in command-line order, as the file's columns are.
    const Network& first;
    const Network& second;
    std::vector<std::uint64_t> firstListedOn;
    std::vector<std::uint64_t> secondListedOn;
    std::optional<NameHashes> firstHashes;
    std::optional<NameHashes> secondHashes;
    LineHashes hashes;
    std::uint64_t lineNumber = 0;
    AlignmentFileRead result;
};

}  // namespace

AlignmentFileRead readAlignmentFile(std::istream& in, const std::string& path, const Alignment& alignment)
{
    return AlignmentFileReader(path, alignment).read(in);
}

AlignmentFileRead readAlignmentFile(const std::string& path, const Alignment& alignment)
{
    std::ifstream in;
    if (!openInputFile(path, in)) {
        AlignmentFileRead unreadable;
        unreadable.fault = "Error in alignment file " + path + ": cannot be opened";
        return unreadable;
    }
    return readAlignmentFile(in, path, alignment);
}
