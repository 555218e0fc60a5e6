#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Network.h"

// Redirects std::cout for the lifetime of the object, so a test can both keep
// the run quiet and check exactly what was printed.
class CoutCapture {
public:
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

// A command line "tessarel a.txt b.txt OPTIONS..." as main receives it: the
// two paths are always there and the options follow from position 3.
class PathsAndOptions {
public:
    explicit PathsAndOptions(const std::vector<std::string>& options) : words{"tessarel", "a.txt", "b.txt"}
    {
        words.insert(words.end(), options.begin(), options.end());
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    PathsAndOptions(const PathsAndOptions&) = delete;
    PathsAndOptions& operator=(const PathsAndOptions&) = delete;
    int argc() const { return static_cast<int>(words.size()); }
    char** argv() { return pointers.data(); }

private:
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

// A private directory per test: ctest may run the discovered tests in
// parallel, so fixed file names would collide.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessarel-unit-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch directory");
        root = buffer.data();
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Written in binary mode so line ends reach the reader byte for byte.
    std::string write(const std::string& content)
    {
        const std::string path = root + "/file" + std::to_string(++files) + ".txt";
        std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
        out << content;
        return path;
    }
    const std::string& path() const { return root; }

private:
    std::string root;
    int files = 0;
};

// A network straight from edge-list text in memory, with no file or summary.
inline Network networkFrom(const std::string& edges)
{
    Network network;
    std::istringstream in(edges);
    network.readEdges(in);
    return network;
}

// Reads a network from edge-list text. The reader's summary line is kept out
// of the test output and handed back for the tests that check it.
inline Network readNetwork(ScratchDir& dir, const std::string& content, std::string* summary = nullptr,
                           std::string* path = nullptr)
{
    std::string file = dir.write(content);
    CoutCapture capture;
    Network net(file.data());
    if (summary != nullptr)
        *summary = capture.text();
    if (path != nullptr)
        *path = file;
    return net;
}

// An edge list drawn at random from a small name pool, self-loops and
// repeated pairs included, together with the lines it was written from.
struct EdgeList {
    std::vector<std::pair<std::string, std::string>> lines;

    std::string text() const
    {
        std::string out;
        for (const auto& line : lines)
            out += line.first + "\t" + line.second + "\n";
        return out;
    }

    // Adjacency as the lines describe it, indexed through the network's own
    // name lookup so it does not depend on how the network numbered them.
    std::vector<std::vector<bool>> adjacency(const Network& net) const
    {
        std::vector<std::vector<bool>> adj(net.nodeCount, std::vector<bool>(net.nodeCount, false));
        for (const auto& line : lines) {
            const int u = net.findNode(line.first);
            const int v = net.findNode(line.second);
            adj[u][v] = adj[v][u] = true;
        }
        return adj;
    }
};

inline EdgeList randomEdgeList(std::mt19937& rng, const std::string& prefix, int namePool, int lineCount,
                               int loopPercent)
{
    std::uniform_int_distribution<int> name(0, namePool - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    EdgeList list;
    for (int k = 0; k < lineCount; ++k) {
        const int u = name(rng);
        int v = name(rng);
        if (percent(rng) < loopPercent)
            v = u;
        list.lines.emplace_back(prefix + std::to_string(u), prefix + std::to_string(v));
    }
    return list;
}

// Edge count as the reader defines it: a self-loop adds one to the degree
// sum, any other edge two.
inline int edgeCountOf(const std::vector<std::vector<bool>>& adj)
{
    int degreeSum = 0;
    for (const auto& row : adj)
        for (bool joined : row)
            degreeSum += joined ? 1 : 0;
    return degreeSum / 2;
}
