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
    const double old = leaf;
    leaf = value;
    if (value > old)
        raiseAbove(at, value);
    else
        lowerAbove(at, old);
}

// A risen value is each ancestor's largest exactly when it exceeds what
// that ancestor holds, so the climb compares one value per level and reads
// no block whole.
void MaxTree::raiseAbove(std::size_t at, double value)
{
    for (std::size_t level = 1; level <= layers.size(); ++level) {
        at /= arity;
        double& stored = level < layers.size() ? layers[level][at / arity].value[at % arity] : top;
        if (stored >= value)
            return;
        stored = value;
    }
}

// A value that fell from `old` changes its parent only when the block below
// now holds nothing as large: the parent held `old` then, and now holds the
// block's largest, which the climb carries on with. The parent is read only
// when it changes. No value is NaN, so the comparisons are exact.
void MaxTree::lowerAbove(std::size_t at, double old)
{
    for (std::size_t level = 1; level <= layers.size(); ++level) {
        const double updated = largestOf(layers[level - 1][at / arity]);
        if (updated >= old)
            return;
        at /= arity;
        (level < layers.size() ? layers[level][at / arity].value[at % arity] : top) = updated;
    }
}
