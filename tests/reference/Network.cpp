/*
 * Reads a tab-separated edge list into sorted neighbour lists and gives nodes and edges starting
 * weights. Construction does all of this and ends the process on bad input, so a constructed
 * object is ready for use. The optional skeleton step then removes nodes of low degree, moving
 * their weight to the neighbours that remain. It leaves the neighbour lists and the original
 * degrees alone and works on the weights, the remaining degrees and the removed flags; Alignment
 * later reads the weights.
 */
#include "Network.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

#include "InputFile.h"

namespace {

[[noreturn]] void failReading(const char* message)
{
    std::cout << message << std::endl;
    std::exit(1);
}

// Splits one edge-list line into its two names, applying the three line
// tests in their fixed order; a failed test ends the process.
void splitEdgeLine(const std::string& line, std::string& first, std::string& second)
{
    const std::size_t tab = line.find('\t');
    // An empty line has no tab either, so it is tested here to get the first-column message.
    if (tab == 0 || line.empty())
        failReading("Error: No node in first column");
    if (tab == std::string::npos)
        failReading("Error: No node in second column");
    const std::size_t secondTab = line.find('\t', tab + 1);
    first.assign(line, 0, tab);
    // Further columns are dropped: in "A\tB\tx" the tabs are at 1 and 3, which leaves 3 - 1 - 1 =
    // 1 character.
    second.assign(line, tab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - tab - 1);
    // Strips the carriage return of CRLF files, before the emptiness test so that "A\t\r" is still
    // rejected.
    if (!second.empty() && second.back() == '\r')
        second.pop_back();
    if (second.empty())
        failReading("Error: No node in second column");
}

}  // namespace

Network::Network(char* path) : fileName(path)
{
    // Covers exceptions such as a failed allocation; the reading errors with their own messages
    // exit directly and never get here.
    try {
        readEdgeList();
    } catch (const std::exception&) {
        std::cerr << "Error in input file" << std::endl;
        std::exit(1);
    }
}

int Network::registerName(const std::string& name)
{
    const auto found = nameToId.find(name);
    if (found != nameToId.end())
        return found->second;
    // Taking the size before insertion numbers names from 0 without gaps, in order of first
    // appearance, so ids can index the arrays.
    const int id = static_cast<int>(nameToId.size());
    nameToId.emplace(name, id);
    idToName.emplace(id, name);
    return id;
}

void Network::readEdgeList()
{
    std::ifstream in;
    if (!openInputFile(fileName, in))
        failReading("Error: file doesn't exist");

    edgeCount = 0;
    std::vector<std::vector<int>> pairedWith;
    std::string line, first, second;
    while (std::getline(in, line)) {
        splitEdgeLine(line, first, second);
        const int u = registerName(first);
        const int v = registerName(second);
        if (pairedWith.size() <= static_cast<std::size_t>(std::max(u, v)))
            pairedWith.resize(std::max(u, v) + 1);
        pairedWith[u].push_back(v);
        pairedWith[v].push_back(u);
    }

    nodeCount = static_cast<int>(nameToId.size());
    neighbors.allocate(nodeCount);
    degree.allocate(nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        std::vector<int>& row = pairedWith[i];
        // Sorting and unique merge repeated edges, so "A B" and "B A" count once. The sorted order
        // also fixes the order in which later steps visit neighbours.
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        row.shrink_to_fit();
        degree[i] = static_cast<int>(row.size());
        // The degree is taken first because the move leaves the row without its contents.
        neighbors[i] = std::move(row);
        edgeCount += degree[i];
    }
    // An edge between two nodes stands in both their rows, so the sum of degrees is halved.
    edgeCount /= 2;

    std::cout << fileName << " : " << nodeCount << " nodes , " << edgeCount << " edges" << std::endl;

    nodeWeight.allocate(nodeCount);
    remainingDegree.allocate(nodeCount);
    removed.allocate(nodeCount);
    edgeWeight.allocate(nodeCount);
    for (int i = 0; i < nodeCount; ++i)
        edgeWeight[i].resize(nodeCount);
    skeletonInitialValue();
}

std::string Network::getName(int id)
{
    return idToName[id];
}

// Depends only on the neighbour lists and degrees, so calling it again undoes a skeleton step.
void Network::skeletonInitialValue()
{
    for (int i = 0; i < nodeCount; ++i)
        nodeWeight[i] = 0;
    for (int i = 0; i < nodeCount; ++i)
        std::fill(edgeWeight[i].begin(), edgeWeight[i].end(), 0.0f);
    for (int i = 0; i < nodeCount; ++i)
        for (int j : neighbors[i])
            edgeWeight[i][j] = 1;
    for (int i = 0; i < nodeCount; ++i)
        removed[i] = 0;
    for (int i = 0; i < nodeCount; ++i)
        remainingDegree[i] = degree[i];
}

// Cost: one scan of all nodes per pass; a chain numbered against its order
// takes one pass per node.
void Network::makeSkeleton(int degreeLimit)
{
    // Levels run up to degreeLimit - 1: a limit of 4 handles degrees 1, 2 and 3, and a limit of 2
    // or less only degree 1.
    removeDegOne();
    for (int level = 2; level < degreeLimit; ++level)
        removeDeg(level);
}

bool Network::anyRemainingDegree(int value) const
{
    for (int i = 0; i < nodeCount; ++i)
        if (remainingDegree[i] == value)
            return true;
    return false;
}

// Marks nodes that lost their last neighbour without being removed themselves, such as the end of
// a chain.
void Network::sweepExhausted()
{
    for (int i = 0; i < nodeCount; ++i)
        if (remainingDegree[i] <= 0 && removed[i] == 0)
            removed[i] = 1;
}

// Passes a node's weight plus its edge weight on to its one live neighbour. In a chain 0-1-2, node
// 0 gives 1 to node 1, which then gives 1 + 1 = 2 to node 2, all in one pass.
void Network::removeDegOne()
{
    do {
        // remainingDegree[i] is read when i is reached, so a node that drops
        // to 1 later in the pass is removed in this same pass.
        for (int i = 0; i < nodeCount; ++i) {
            if (remainingDegree[i] != 1)
                continue;
            for (int n : neighbors[i]) {
                if (removed[n] != 0)
                    continue;
                nodeWeight[n] = (edgeWeight[i][n] + nodeWeight[i]) + nodeWeight[n];
                remainingDegree[n]--;
                remainingDegree[i]--;
            }
            removed[i] = 1;
        }
    } while (anyRemainingDegree(1));
    sweepExhausted();
}

void Network::removeDeg(int d)
{
    // Each removal can lower other degrees, so the search starts again from d and takes the
    // highest level present. It ends when no node has a remaining degree from 1 to d.
    for (;;) {
        int level = d;
        while (level >= 2 && !anyRemainingDegree(level))
            --level;
        if (level >= 2)
            removeAtLevel(level);
        else if (anyRemainingDegree(1))
            removeDegOne();
        else
            break;
    }
    sweepExhausted();
}

// Removes nodes of exactly this remaining degree and spreads their weight evenly over the pairs of
// their live neighbours. At level 3 with node weight 0 and edges of 1, x is 3 and each of the 3
// pairs gains 1. The level must be at least 2, or there would be no pair to divide by.
void Network::removeAtLevel(int level)
{
    std::vector<int> live;
    live.reserve(level);
    const float pairs = static_cast<float>(level * (level - 1) / 2);
    for (int i = 0; i < nodeCount; ++i) {
        if (remainingDegree[i] != level)
            continue;
        float x = nodeWeight[i];
        live.clear();
        for (int n : neighbors[i]) {
            if (removed[n] != 0)
                continue;
            live.push_back(n);
            x = x + edgeWeight[i][n];
        }
        remainingDegree[i] = 0;
        for (std::size_t k = 0; k < live.size(); ++k) {
            // Neighbours lose one degree each and gain none, since a new weight between two of
            // them does not make them listed neighbours.
            remainingDegree[live[k]]--;
            for (std::size_t l = k + 1; l < live.size(); ++l) {
                float& forward = edgeWeight[live[k]][live[l]];
                forward = (x / pairs) + forward;
                // Both directions are written so that the matrix stays symmetric.
                edgeWeight[live[l]][live[k]] = forward;
            }
        }
        removed[i] = 1;
    }
}
