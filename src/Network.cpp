#include "Network.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <unordered_map>

#include "InputFile.h"
#include "Skeleton.h"

namespace {

[[noreturn]] void failReading(const char* message)
{
    std::cout << message << std::endl;
    std::exit(1);
}

// Splits one edge-list line into its two names, applying the three line
// tests in their fixed order.
EdgeListFault splitEdgeLine(const std::string& line, std::string& first, std::string& second)
{
    const std::size_t tab = line.find('\t');
    if (line.empty() || tab == 0)
        return EdgeListFault::NoFirstNode;
    if (tab == std::string::npos)
        return EdgeListFault::NoSecondNode;
    const std::size_t secondTab = line.find('\t', tab + 1);
    first.assign(line, 0, tab);
    second.assign(line, tab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - tab - 1);
    if (!second.empty() && second.back() == '\r')
        second.pop_back();
    return second.empty() ? EdgeListFault::NoSecondNode : EdgeListFault::None;
}

}  // namespace

Network::Network(char* path) : fileName(path)
{
    try {
        std::ifstream in;
        if (!openInputFile(fileName, in))
            failReading("Error: file doesn't exist");
        switch (readEdges(in)) {
        case EdgeListFault::NoFirstNode:
            failReading("Error: No node in first column");
        case EdgeListFault::NoSecondNode:
            failReading("Error: No node in second column");
        case EdgeListFault::None:
            break;
        }
        std::cout << fileName << " : " << nodeCount << " nodes , " << edgeCount << " edges" << std::endl;
        allocateSkeletonState();
        skeletonInitialValue();
    } catch (const std::exception&) {
        std::cerr << "Error in input file" << std::endl;
        std::exit(1);
    }
}

namespace {

// Gives names their indices in order of first appearance. Hashing while the
// file is read, and filling the ordered maps once at the end, spares a
// string-comparing tree walk for every name of every line.
class NameRegistry {
public:
    int idOf(const std::string& name)
    {
        const auto entry = ids.try_emplace(name, static_cast<int>(names.size()));
        if (entry.second)
            names.push_back(&entry.first->first);
        return entry.first->second;
    }

    void fill(std::map<int, std::string>& idToName, std::map<std::string, int>& nameToId) const
    {
        for (int id = 0; id < static_cast<int>(names.size()); ++id)
            idToName.emplace_hint(idToName.end(), id, *names[id]);
        std::vector<int> byName(names.size());
        for (int id = 0; id < static_cast<int>(names.size()); ++id)
            byName[id] = id;
        std::sort(byName.begin(), byName.end(), [this](int a, int b) { return *names[a] < *names[b]; });
        for (int id : byName)
            nameToId.emplace_hint(nameToId.end(), *names[id], id);
    }

private:
    std::unordered_map<std::string, int> ids;
    std::vector<const std::string*> names;
};

}  // namespace

EdgeListFault Network::readEdges(std::istream& in)
{
    edgeCount = 0;
    NameRegistry registry;
    std::vector<std::vector<int>> pairedWith;
    std::string line, first, second;
    // A line too long for memory must fail the read, not end it quietly.
    in.exceptions(std::ios::badbit);
    while (std::getline(in, line)) {
        const EdgeListFault fault = splitEdgeLine(line, first, second);
        if (fault != EdgeListFault::None)
            return fault;
        const int u = registry.idOf(first);
        const int v = registry.idOf(second);
        if (pairedWith.size() <= static_cast<std::size_t>(std::max(u, v)))
            pairedWith.resize(std::max(u, v) + 1);
        pairedWith[u].push_back(v);
        pairedWith[v].push_back(u);
    }

    registry.fill(idToName, nameToId);
    nodeCount = static_cast<int>(nameToId.size());
    neighbors.allocate(nodeCount);
    degree.allocate(nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        std::vector<int>& row = pairedWith[i];
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        row.shrink_to_fit();
        degree[i] = static_cast<int>(row.size());
        neighbors[i] = std::move(row);
        edgeCount += degree[i];
    }
    edgeCount /= 2;
    return EdgeListFault::None;
}

std::string Network::getName(int id)
{
    return idToName[id];
}

int Network::findNode(std::string_view name) const
{
    const auto found = nameToId.find(std::string(name));
    return found == nameToId.end() ? -1 : found->second;
}

const std::string& Network::nameOf(int id) const
{
    return idToName.at(id);
}

void Network::allocateSkeletonState()
{
    nodeWeight.allocate(nodeCount);
    remainingDegree.allocate(nodeCount);
    removed.allocate(nodeCount);
    edgeWeight.allocate(static_cast<std::size_t>(edgeCount) + nodeCount);
}

void Network::skeletonInitialValue()
{
    for (int i = 0; i < nodeCount; ++i)
        nodeWeight[i] = 0;
    edgeWeight.clear();
    for (int i = 0; i < nodeCount; ++i)
        for (int j : neighbors[i])
            edgeWeight.ref(i, j) = 1;
    for (int i = 0; i < nodeCount; ++i)
        removed[i] = 0;
    for (int i = 0; i < nodeCount; ++i)
        remainingDegree[i] = degree[i];
}

void Network::makeSkeleton(int degreeLimit)
{
    Skeleton skeleton(*this, degreeLimit - 1);
    skeleton.removeDegOne();
    for (int level = 2; level < degreeLimit; ++level)
        skeleton.removeDeg(level);
}

void Network::removeDegOne()
{
    Skeleton(*this, 1).removeDegOne();
}

void Network::removeDeg(int d)
{
    Skeleton(*this, d).removeDeg(d);
}
