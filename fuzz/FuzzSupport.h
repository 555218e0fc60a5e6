#pragma once

// Shared pieces of the fuzz targets: a silent std::cout, a checked
// condition that aborts (so libFuzzer records the input), the structural
// checks of a freshly read network, and a private temporary file for the
// parts of the program that only read from a path.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

#include "Network.h"

namespace fuzz {

// Progress lines and summaries would flood the fuzzer's own log.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline void silenceStandardOutput()
{
    static NullBuffer sink;
    std::cout.rdbuf(&sink);
}

[[noreturn]] inline void fail(const char* what, double a = 0, double b = 0)
{
    std::fprintf(stderr, "invariant broken: %s (%.9g, %.9g)\n", what, a, b);
    std::abort();
}

inline void require(bool holds, const char* what, double a = 0, double b = 0)
{
    if (!holds)
        fail(what, a, b);
}

// What every successfully read network must look like, whatever the bytes.
// Only a LEDA graph can list a node without edges.
inline void checkNetworkRecord(const Network& g, bool isolatedNodesAllowed = false)
{
    require(g.nodeCount >= 0, "node count is negative", g.nodeCount);
    require(g.names.size() == g.nodeCount, "name count differs from node count", g.names.size(), g.nodeCount);
    require(static_cast<int>(g.neighbors.size()) == g.nodeCount, "neighbour rows differ from node count");
    require(static_cast<int>(g.degree.size()) == g.nodeCount, "degree array differs from node count");

    for (int id = 0; id < g.nodeCount; ++id) {
        const std::string& name = g.nameOf(id);
        require(!name.empty(), "empty node name", id);
        require(name.find('\t') == std::string::npos && name.find('\n') == std::string::npos,
                "node name holds a tab or line feed", id);
        require(g.findNode(name) == id, "name look-up does not invert the names", id);
    }

    long long degreeSum = 0;
    for (int i = 0; i < g.nodeCount; ++i) {
        const AdjacencyRows::Row row = g.neighbors[i];
        require(g.degree[i] == static_cast<int>(row.size()), "degree differs from row length", i, g.degree[i]);
        require(isolatedNodesAllowed || !row.empty(), "a named node without neighbours", i);
        for (std::size_t k = 0; k < row.size(); ++k) {
            const int j = row[k];
            require(j >= 0 && j < g.nodeCount, "neighbour index out of range", i, j);
            if (k > 0)
                require(row[k - 1] < j, "row not strictly ascending", i, j);
            const AdjacencyRows::Row other = g.neighbors[j];
            require(std::binary_search(other.begin(), other.end(), i), "adjacency not symmetric", i, j);
        }
        degreeSum += g.degree[i];
    }
    require(g.edgeCount == degreeSum / 2, "edge count is not half the degree sum", g.edgeCount, static_cast<double>(degreeSum));
}

// After the skeleton pass a node is either removed or kept enough live
// neighbours to belong to the core.
inline void checkSkeletonOutcome(const Network& g, int degreeLimit)
{
    const int core = std::max(degreeLimit, 2);
    for (int i = 0; i < g.nodeCount; ++i)
        require(g.removed[i] != 0 || g.remainingDegree[i] >= core, "kept node below the core degree", i,
                g.remainingDegree[i]);
}

// A file of its own per call, so parallel fuzzing jobs never share one.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::uint8_t* data, std::size_t size)
    {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/tessarel-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        require(fd >= 0, "cannot create a temporary file");
        path = name.data();
        std::size_t written = 0;
        while (written < size) {
            const ssize_t n = ::write(fd, data + written, size - written);
            require(n > 0, "cannot write the temporary file");
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    ~TemporaryFile() { std::remove(path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return path; }

private:
    std::string path;
};

}  // namespace fuzz
