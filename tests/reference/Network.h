#pragma once

#include <map>
#include <string>
#include <vector>

#include "SharedArray.h"

// The reference form of a network, dense and scanned in full at every step,
// kept only as the oracle that the shipped sparse form must match.
// One input graph: node names, sorted adjacency, and the skeleton state that
// makeSkeleton turns into node and pair weights (a full n x n matrix here).
// Copies copy the name maps and share every array.
class Network {
public:
    std::map<int, std::string> idToName;
    std::map<std::string, int> nameToId;
    SharedArray<std::vector<int>> neighbors;
    int nodeCount = 0;
    SharedArray<int> degree;
    SharedArray<int> removed;
    SharedArray<int> remainingDegree;
    SharedArray<float> nodeWeight;
    SharedArray<std::vector<float>> edgeWeight;
    int edgeCount = 0;
    std::string fileName;

    Network() = default;
    // Reads an edge-list file; on a malformed or unreadable file it prints
    // the reason and ends the process with status 1.
    explicit Network(char* path);

    std::string getName(int id);
    void skeletonInitialValue();

    void makeSkeleton(int degreeLimit);
    void removeDegOne();
    void removeDeg(int d);

private:
    void readEdgeList();
    int registerName(const std::string& name);
    bool anyRemainingDegree(int value) const;
    void removeAtLevel(int level);
    void sweepExhausted();
};
