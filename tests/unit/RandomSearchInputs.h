#pragma once

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SparseSimilarity.h"

// Random inputs for the search's recount tests.

// Edge text over `nodes` names: a ring, then random edges, with repeats and,
// on request, self-loops.
inline std::string randomEdges(std::mt19937& random, int nodes, int edges, bool selfLoops)
{
    std::ostringstream text;
    for (int i = 0; i < nodes; ++i)
        text << "n" << i << "\tn" << (i + 1) % nodes << "\n";
    for (int i = 0; i < edges; ++i) {
        const int a = static_cast<int>(random() % nodes);
        int b = static_cast<int>(random() % nodes);
        if (a == b && !selfLoops)
            b = (b + 1) % nodes;
        text << "n" << a << "\tn" << b << "\n";
    }
    return text.str();
}

// About a third of all pairs listed, with scores in (0, 1].
inline SparseSimilarity randomSimilarity(std::mt19937& random, int rows, int columns)
{
    SparseSimilarity similarity(rows);
    for (int r = 0; r < rows; ++r) {
        std::vector<SparseSimilarity::Entry> entries;
        for (int c = 0; c < columns; ++c)
            if (random() % 3 == 0)
                entries.push_back({c, static_cast<float>(random() % 1000 + 1) / 1000.0f});
        similarity.setRow(r, entries);
    }
    return similarity;
}

// A one-to-one mapping of n1 g1 nodes onto distinct g2 nodes out of n2.
inline std::vector<int> randomMapping(std::mt19937& random, int n1, int n2)
{
    std::vector<int> g2Nodes(n2);
    for (int i = 0; i < n2; ++i)
        g2Nodes[i] = i;
    std::shuffle(g2Nodes.begin(), g2Nodes.end(), random);
    return std::vector<int>(g2Nodes.begin(), g2Nodes.begin() + n1);
}
