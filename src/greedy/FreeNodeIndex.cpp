#include "FreeNodeIndex.h"

#include <algorithm>

#include "TreeLayers.h"

namespace {

constexpr int noKey = -1;

}  // namespace

FreeNodeIndex::FreeNodeIndex(const int* keys, std::size_t count) : size(static_cast<int>(count))
{
    Block empty;
    std::fill(empty.child, empty.child + arity, Bounds{INT_MAX, noKey});
    for (std::size_t blocks : treeLayerBlocks(static_cast<std::size_t>(std::max(size, 0)), arity))
        layers.emplace_back(blocks, empty);
    for (int i = 0; i < size; ++i)
        if (keys[i] >= 0)
            layers[0][i / arity].child[i % arity] = Bounds{keys[i], keys[i]};
    for (std::size_t level = 1; level < layers.size(); ++level)
        for (std::size_t b = 0; b < layers[level - 1].size(); ++b)
            layers[level][b / arity].child[b % arity] = boundsOf(layers[level - 1][b]);
}

FreeNodeIndex::Bounds FreeNodeIndex::boundsOf(const Block& block)
{
    Bounds b{INT_MAX, noKey};
    for (const Bounds& c : block.child) {
        b.smallest = std::min(b.smallest, c.smallest);
        b.largest = std::max(b.largest, c.largest);
    }
    return b;
}

int FreeNodeIndex::remove(int node)
{
    if (!contains(node))
        return noKey;
    std::size_t i = static_cast<std::size_t>(node);
    Bounds& leaf = layers[0][i / arity].child[i % arity];
    const int key = leaf.largest;
    leaf = Bounds{INT_MAX, noKey};
    // Above the first subtree whose bounds stay as they were, none change.
    for (std::size_t level = 1; level < layers.size(); ++level) {
        const Bounds updated = boundsOf(layers[level - 1][i / arity]);
        i /= arity;
        Bounds& stored = layers[level][i / arity].child[i % arity];
        if (updated.smallest == stored.smallest && updated.largest == stored.largest)
            break;
        stored = updated;
    }
    return key;
}

int FreeNodeIndex::descend(std::size_t level, std::size_t i, Cut cut, bool lowest) const
{
    while (level > 0) {
        --level;
        const Block& block = layers[level][i];
        int k = lowest ? 0 : arity - 1;
        while (!mayHold(block.child[k], cut))
            k += lowest ? 1 : -1;
        i = i * arity + static_cast<std::size_t>(k);
    }
    return static_cast<int>(i);
}

int FreeNodeIndex::firstFrom(int begin, Cut cut) const
{
    if (begin >= size)
        return -1;
    std::size_t i = static_cast<std::size_t>(std::max(begin, 0));
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity; k < arity; ++k)
            if (mayHold(block.child[k], cut))
                return descend(level, (i / arity) * arity + k, cut, true);
        // Nothing at or right of `i` in this block: go on right of the block.
        i = i / arity + 1;
        if (i >= layers[level].size())
            return -1;
    }
    return -1;
}

int FreeNodeIndex::lastBefore(int end, Cut cut) const
{
    if (end <= 0)
        return -1;
    std::size_t i = static_cast<std::size_t>(std::min(end, size)) - 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity + 1; k-- > 0;)
            if (mayHold(block.child[k], cut))
                return descend(level, (i / arity) * arity + k, cut, false);
        // Nothing at or left of `i` in this block: go on left of the block.
        if (i / arity == 0)
            return -1;
        i = i / arity - 1;
    }
    return -1;
}
