/*
 * Builds a graph from a file through a NetworkBuilder and drives the passes that reduce it to node
 * and edge weights. The constructor picks the LEDA or edge-list reader from the start of the
 * stream, ends the process on a fault, and then optionally sets up the skeleton state. That state
 * must be allocated and given its initial values before makeSkeleton, removeDegOne or removeDeg
 * work on it.
 */
#include "Network.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "InputFile.h"
#include "NetworkBuilder.h"
#include "Skeleton.h"

namespace {

[[noreturn]] void failReading(const char* message)
{
    std::cout << message << std::endl;
    std::exit(1);
}

void failOnFault(EdgeListFault fault)
{
    // The first two cases need no break because failReading never returns.
    switch (fault) {
    case EdgeListFault::NoFirstNode:
        failReading("Error: No node in first column");
    case EdgeListFault::NoSecondNode:
        failReading("Error: No node in second column");
    case EdgeListFault::None:
        break;
    }
}

void failOnFault(const LedaFault& fault)
{
    if (fault.found())
        failReading(fault.message().c_str());
}

}  // namespace

Network::Network(char* path, bool withSkeletonState, int expectedNodes) : fileName(path)
{
    // std::exit does not throw, so a fault reported by failReading ends the process without
    // reaching the handler, which covers exceptions from reading, building or allocating.
    try {
        std::ifstream in;
        if (!openInputFile(fileName, in))
            failReading("Error: file doesn't exist");
        std::string head;
        if (takeLedaHeader(in, head))
            failOnFault(readLeda(in));
        else
            failOnFault(readEdges(in, head, expectedNodes));
        std::cout << fileName << " : " << nodeCount << " nodes , " << edgeCount << " edges" << std::endl;
        if (withSkeletonState) {
            allocateSkeletonState();
            skeletonInitialValue();
        }
    } catch (const std::exception&) {
        std::cerr << "Error in input file" << std::endl;
        std::exit(1);
    }
}

EdgeListFault Network::readEdges(std::istream& in, std::string_view head, int expectedNodes)
{
    NetworkBuilder builder;
    if (expectedNodes > 0)
        builder.reserveNames(static_cast<std::size_t>(expectedNodes));
    const EdgeListFault fault = readEdgeList(in, builder, head);
    // The reader fills only the builder, so after a fault this network keeps the contents it had
    // before the call.
    if (fault == EdgeListFault::None)
        builder.build(*this);
    return fault;
}

LedaFault Network::readLeda(std::istream& in)
{
    NetworkBuilder builder;
    const LedaFault fault = readLedaGraph(in, builder);
    if (!fault.found())
        builder.build(*this);
    return fault;
}

std::string Network::getName(int id) const
{
    return names.holds(id) ? std::string(names.nameOf(id)) : std::string();
}

int Network::findNode(std::string_view name) const
{
    return names.find(name);
}

std::string Network::nameOf(int id) const
{
    if (!names.holds(id))
        throw std::out_of_range("no node with index " + std::to_string(id));
    return std::string(names.nameOf(id));
}

void Network::allocateSkeletonState()
{
    nodeWeight.allocate(nodeCount);
    remainingDegree.allocate(nodeCount);
    removed.allocate(nodeCount);
    edgeWeight.allocate(neighbors);
}

void Network::releaseSkeletonState()
{
    // Assigning empty handles drops this object's share without writing to the elements, which
    // other copies may still use.
    nodeWeight = SharedArray<float>();
    remainingDegree = SharedArray<int>();
    removed = SharedArray<int>();
    edgeWeight = PairWeights();
}

// Writes into arrays that allocateSkeletonState must have sized already, and reads degree, so the
// graph has to be built first.
void Network::skeletonInitialValue()
{
    for (int i = 0; i < nodeCount; ++i)
        nodeWeight[i] = 0;
    edgeWeight.clear();
    // Every (i, j) with j in row i: each edge in both orders.
    edgeWeight.setEveryEdge(1);
    for (int i = 0; i < nodeCount; ++i)
        removed[i] = 0;
    for (int i = 0; i < nodeCount; ++i)
        remainingDegree[i] = degree[i];
}

// The limit is exclusive: with degreeLimit 4 the Skeleton is made for degrees up to 3, and the
// passes run for 1, 2 and 3 in that order on the same object. A limit of 2 or less still runs the
// degree-one pass.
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
