#pragma once

#include <vector>

#include "SparseSimilarity.h"

// Gives every unaligned g1 node a partner so that the search starts from a
// complete alignment: in ascending g1 order, each takes its most similar
// listed g2 node that is still unaligned (the lowest index on a tie), or,
// without one, the lowest-indexed unaligned g2 node. Aligned nodes keep
// their partners. Needs g2NodeCount >= mapping.size(). O(n + listed pairs).
void fillUnaligned(std::vector<int>& mapping, int g2NodeCount, const SparseSimilarity& similarity);
