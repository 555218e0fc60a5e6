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

// Pairs, then pairs of pairs: three comparisons deep instead of seven in a
// chain, and no loop. No value is NaN, so any order finds the largest.
double MaxTree::largestOf(const Block& block)
{
    static_assert(arity == 8, "the pairs below cover a block of eight");
    const double* const v = block.value;
    return std::max(std::max(std::max(v[0], v[1]), std::max(v[2], v[3])),
                    std::max(std::max(v[4], v[5]), std::max(v[6], v[7])));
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
