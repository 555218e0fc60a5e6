#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "OpenHashMap.h"

// The skeleton's symmetric pair weights, stored only where they are not 0:
// the input edges and the pairs that node removals create. One value serves
// both orders of a pair. Copies share the table.
class PairWeights {
public:
    struct Entry {
        int column;
        float weight;
    };

    // An empty table, ready for `expectedPairs` entries.
    void allocate(std::size_t expectedPairs);
    void clear();

    float at(int i, int j) const;
    float& ref(int i, int j);

    // Every node's non-zero weights, each row in ascending column order.
    std::vector<std::vector<Entry>> rowsByColumn(int nodeCount) const;

private:
    static std::uint64_t keyOf(int i, int j);
    std::shared_ptr<OpenHashMap<std::uint64_t, float>> table;
};
