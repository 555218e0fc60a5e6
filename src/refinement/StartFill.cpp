/*
 * Completes a partial mapping in place, greedily and in one pass, so a g2 node given to an early
 * g1 node is gone for later ones.
 */
#include "StartFill.h"

void fillUnaligned(std::vector<int>& mapping, int g2NodeCount, const SparseSimilarity& similarity)
{
    std::vector<char> taken(g2NodeCount, 0);
    // Existing partners are marked first, so no u can take one that a later u already holds.
    for (int partner : mapping)
        if (partner >= 0)
            taken[partner] = 1;
    int nextFree = 0;
    for (int u = 0; u < static_cast<int>(mapping.size()); ++u) {
        if (mapping[u] >= 0)
            continue;
        int chosen = -1;
        float chosenValue = 0;
        if (u < similarity.rowCount()) {
            // Rows are in ascending column order, so a strict > keeps the lowest index on a tie.
            for (const SparseSimilarity::Entry& entry : similarity.row(u)) {
                if (!taken[entry.column] && entry.value > 0 && (chosen < 0 || entry.value > chosenValue)) {
                    chosen = entry.column;
                    chosenValue = entry.value;
                }
            }
        }
        if (chosen < 0) {
            // Nodes are never released, so nextFree need not go back, and all these scans together
            // cost O(g2NodeCount).
            while (taken[nextFree])
                ++nextFree;
            chosen = nextFree;
        }
        taken[chosen] = 1;
        mapping[u] = chosen;
    }
}
