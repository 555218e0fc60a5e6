#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "AdjacencyRows.h"
#include "EdgeListReader.h"
#include "LedaReader.h"
#include "NodeNames.h"
#include "PairWeights.h"
#include "SharedArray.h"

// One input graph: node names, sorted adjacency, and the skeleton state that
// makeSkeleton turns into node and pair weights. Copies copy the names and
// share every array.
class Network {
public:
    NodeNames names;
    AdjacencyRows neighbors;
    int nodeCount = 0;
    SharedArray<int> degree;
    SharedArray<int> removed;
    SharedArray<int> remainingDegree;
    SharedArray<float> nodeWeight;
    PairWeights edgeWeight;
    int edgeCount = 0;
    std::string fileName;

    Network() = default;
    // Reads a network file, a LEDA graph when its first line says
    // LEDA.GRAPH and an edge list otherwise; on a malformed or unreadable
    // file it prints the reason and ends the process with status 1. Scoring
    // a given alignment needs no skeleton, so its state may be left
    // unallocated. `expectedNodes`, when given, sizes the name table for
    // that many nodes from the start: the second network of a pair is read
    // with the first one's count, which spares it the table's growth when
    // the two are of a size; a table left much too large is cut down.
    explicit Network(char* path, bool withSkeletonState = true, int expectedNodes = 0);

    // Fills the names, adjacency and counts from edge-list text, stopping at
    // the first unusable line. The skeleton state is left unallocated.
    // `head` holds bytes already taken from the start of the stream.
    EdgeListFault readEdges(std::istream& in, std::string_view head = {}, int expectedNodes = 0);
    // The same from a LEDA graph, just after its LEDA.GRAPH line.
    LedaFault readLeda(std::istream& in);

    // The name of node `id`, or the empty string for an index without a node
    // (such as -1, an unaligned node's partner).
    std::string getName(int id) const;
    // The index of the node called `name`, or -1 when there is none.
    int findNode(std::string_view name) const;
    // The name of node `id`, which must be a node; throws std::out_of_range
    // otherwise.
    std::string nameOf(int id) const;
    void allocateSkeletonState();
    // Lets go of this copy's share of the node and pair weights and the
    // removal state; other copies keep theirs.
    void releaseSkeletonState();
    void skeletonInitialValue();

    void makeSkeleton(int degreeLimit);
    void removeDegOne();
    void removeDeg(int d);
};
