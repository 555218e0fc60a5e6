#include "FreeNodeIndex.h"

#include <algorithm>

#include "TreeLayers.h"

namespace {

constexpr int noKey = -1;

}  // namespace

FreeNodeIndex::FreeNodeIndex(const int* keys, std::size_t count) : size(static_cast<int>(count))
{
    Leaf none;
    std::fill(none.key, none.key + leafArity, noKey);
    const std::size_t nodes = static_cast<std::size_t>(std::max(size, 0));
    leaves.assign((std::max<std::size_t>(nodes, 1) + leafArity - 1) / leafArity, none);
    flags.assign(leaves.size() * leafArity / nodesPerWord + 1, 0);
    for (std::size_t i = 0; i < nodes; ++i)
        if (keys[i] >= 0) {
            leaves[i / leafArity].key[i % leafArity] = keys[i];
            flags[i / nodesPerWord] |= inBit << flagShift(i);
        }
    Block empty;
    std::fill(empty.child, empty.child + arity, Bounds{INT_MAX, noKey});
    for (std::size_t blocks : treeLayerBlocks(leaves.size(), arity))
        layers.emplace_back(blocks, empty);
    for (std::size_t b = 0; b < leaves.size(); ++b)
        layers[0][b / arity].child[b % arity] = boundsOfLeaf(b);
    for (std::size_t level = 1; level < layers.size(); ++level)
        for (std::size_t b = 0; b < layers[level - 1].size(); ++b)
            layers[level][b / arity].child[b % arity] = boundsOf(layers[level - 1][b]);
}

FreeNodeIndex::Bounds FreeNodeIndex::boundsOfLeaf(std::size_t i) const
{
    // A node not free counts as -1, which is the largest unsigned value, so
    // the smallest is found without a branch on it.
    unsigned smallest = UINT_MAX;
    int largest = noKey;
    for (std::size_t k = 0; k < leafArity; ++k) {
        const int key = freeKeyOf(i * leafArity + k);
        smallest = std::min(smallest, static_cast<unsigned>(key));
        largest = std::max(largest, key);
    }
    return Bounds{smallest == UINT_MAX ? INT_MAX : static_cast<int>(smallest), largest};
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

int FreeNodeIndex::inLeaf(std::size_t i, Cut cut, bool lowest) const
{
    for (int step = 0; step < leafArity; ++step) {
        const std::size_t node = i * leafArity + static_cast<std::size_t>(lowest ? step : leafArity - 1 - step);
        if (qualifies(freeKeyOf(node), cut))
            return static_cast<int>(node);
    }
    return -1;
}

int FreeNodeIndex::descend(std::size_t level, std::size_t i, Cut cut, bool lowest) const
{
    Bounds& stored = layers[level][i / arity].child[i % arity];
    if (level == 0) {
        const int found = inLeaf(i, cut, lowest);
        if (found < 0)
            stored = boundsOfLeaf(i);
        return found;
    }
    const Block& block = layers[level - 1][i];
    for (int step = 0; step < arity; ++step) {
        const std::size_t k = static_cast<std::size_t>(lowest ? step : arity - 1 - step);
        if (!mayHold(block.child[k], cut))
            continue;
        const int found = descend(level - 1, i * arity + k, cut, lowest);
        if (found >= 0)
            return found;
    }
    // Every child that seemed to hold one has been tightened to shut the
    // cut out; so is this bound now.
    stored = boundsOf(block);
    return -1;
}

int FreeNodeIndex::firstFrom(int begin, Cut cut) const
{
    if (begin >= size)
        return -1;
    const std::size_t from = static_cast<std::size_t>(std::max(begin, 0));
    for (std::size_t node = from; node < from - from % leafArity + leafArity; ++node)
        if (qualifies(freeKeyOf(node), cut))
            return static_cast<int>(node);
    // Nothing at or right of `from` in its leaf: go on right of the leaf.
    std::size_t i = from / leafArity + 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        if (i >= (level == 0 ? leaves.size() : layers[level - 1].size()))
            return -1;
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity; k < arity; ++k)
            if (mayHold(block.child[k], cut)) {
                const int found = descend(level, (i / arity) * arity + k, cut, true);
                if (found >= 0)
                    return found;
            }
        i = i / arity + 1;
    }
    return -1;
}

int FreeNodeIndex::lastBefore(int end, Cut cut) const
{
    if (end <= 0)
        return -1;
    const std::size_t last = static_cast<std::size_t>(std::min(end, size)) - 1;
    for (std::size_t node = last + 1; node-- > last - last % leafArity;)
        if (qualifies(freeKeyOf(node), cut))
            return static_cast<int>(node);
    // Nothing at or left of `last` in its leaf: go on left of the leaf.
    if (last / leafArity == 0)
        return -1;
    std::size_t i = last / leafArity - 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity + 1; k-- > 0;)
            if (mayHold(block.child[k], cut)) {
                const int found = descend(level, (i / arity) * arity + k, cut, false);
                if (found >= 0)
                    return found;
            }
        if (i / arity == 0)
            return -1;
        i = i / arity - 1;
    }
    return -1;
}
