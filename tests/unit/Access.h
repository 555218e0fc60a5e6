#pragma once

#include "Alignment.h"
#include "Network.h"

// The only places the tests read pair weights and similarities. Both tables
// are free to change their storage; the tests then only need these two lines.
inline float weightOf(const Network& net, int i, int j)
{
    return net.edgeWeight.at(i, j);
}

inline float similarityOf(const Alignment& a, int i, int j)
{
    return a.similarity.at(i, j);
}
