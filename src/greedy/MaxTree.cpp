#include "MaxTree.h"

#include <algorithm>

#include "TreeLayers.h"

MaxTree::MaxTree(int size)
{
    Block empty;
    std::fill(empty.value, empty.value + arity, none);
    for (std::size_t blocks : treeLayerBlocks(static_cast<std::size_t>(std::max(size, 0)), arity))
        layers.emplace_back(blocks, empty);
}

double MaxTree::largestOf(const Block& block)
{
    double largest = block.value[0];
    for (int k = 1; k < arity; ++k)
        largest = std::max(largest, block.value[k]);
    return largest;
}

void MaxTree::set(int slot, double value)
{
    std::size_t at = static_cast<std::size_t>(slot);
    double& leaf = layers[0][at / arity].value[at % arity];
    // Most boosts leave a row's best as it was, or raise one that is no
    // block's largest: the climb stops at the first value that holds.
    if (leaf == value)
        return;
    leaf = value;
    // Above the first subtree whose largest value stays as it was, none
    // changes. No value is NaN, so the comparison is exact.
    for (std::size_t level = 1; level <= layers.size(); ++level) {
        const double updated = largestOf(layers[level - 1][at / arity]);
        at /= arity;
        double& stored = level < layers.size() ? layers[level][at / arity].value[at % arity] : top;
        if (updated == stored)
            break;
        stored = updated;
    }
}
