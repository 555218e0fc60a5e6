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
    for (std::size_t i = 0; i < nodes; ++i)
        if (keys[i] >= 0)
            leaves[i / leafArity].key[i % leafArity] = keys[i];
    Block empty;
    std::fill(empty.child, empty.child + arity, Bounds{INT_MAX, noKey});
    for (std::size_t blocks : treeLayerBlocks(leaves.size(), arity))
        layers.emplace_back(blocks, empty);
    for (std::size_t b = 0; b < leaves.size(); ++b)
        layers[0][b / arity].child[b % arity] = boundsOf(leaves[b]);
    for (std::size_t level = 1; level < layers.size(); ++level)
        for (std::size_t b = 0; b < layers[level - 1].size(); ++b)
            layers[level][b / arity].child[b % arity] = boundsOf(layers[level - 1][b]);
}

FreeNodeIndex::Bounds FreeNodeIndex::boundsOf(const Leaf& leaf)
{
    // An empty place holds -1, which is the largest unsigned value, so the
    // smallest is found without a branch on it.
    unsigned smallest = UINT_MAX;
    int largest = noKey;
    for (int key : leaf.key) {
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

int FreeNodeIndex::remove(int node)
{
    if (!contains(node))
        return noKey;
    std::size_t i = static_cast<std::size_t>(node) / leafArity;
    int& leafKey = leaves[i].key[static_cast<std::size_t>(node) % leafArity];
    const int key = leafKey;
    leafKey = noKey;
    // A key that bounded nothing leaves every bound as it was; above the
    // first subtree whose bounds stay as they were, none change.
    const Bounds& leafBounds = layers[0][i / arity].child[i % arity];
    if (key != leafBounds.smallest && key != leafBounds.largest)
        return key;
    Bounds updated = boundsOf(leaves[i]);
    for (std::size_t level = 0; level < layers.size(); ++level) {
        Bounds& stored = layers[level][i / arity].child[i % arity];
        if (updated.smallest == stored.smallest && updated.largest == stored.largest)
            break;
        stored = updated;
        updated = boundsOf(layers[level][i / arity]);
        i /= arity;
    }
    return key;
}

int FreeNodeIndex::inLeaf(std::size_t i, Cut cut, bool lowest) const
{
    const Leaf& leaf = leaves[i];
    int k = lowest ? 0 : leafArity - 1;
    while (!qualifies(leaf.key[k], cut))
        k += lowest ? 1 : -1;
    return static_cast<int>(i * leafArity + static_cast<std::size_t>(k));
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
    return inLeaf(i, cut, lowest);
}

int FreeNodeIndex::firstFrom(int begin, Cut cut) const
{
    if (begin >= size)
        return -1;
    const std::size_t from = static_cast<std::size_t>(std::max(begin, 0));
    const Leaf& leaf = leaves[from / leafArity];
    for (std::size_t k = from % leafArity; k < leafArity; ++k)
        if (qualifies(leaf.key[k], cut))
            return static_cast<int>(from - from % leafArity + k);
    // Nothing at or right of `from` in its leaf: go on right of the leaf.
    std::size_t i = from / leafArity + 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        if (i >= (level == 0 ? leaves.size() : layers[level - 1].size()))
            return -1;
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity; k < arity; ++k)
            if (mayHold(block.child[k], cut))
                return descend(level, (i / arity) * arity + k, cut, true);
        i = i / arity + 1;
    }
    return -1;
}

int FreeNodeIndex::lastBefore(int end, Cut cut) const
{
    if (end <= 0)
        return -1;
    const std::size_t last = static_cast<std::size_t>(std::min(end, size)) - 1;
    const Leaf& leaf = leaves[last / leafArity];
    for (std::size_t k = last % leafArity + 1; k-- > 0;)
        if (qualifies(leaf.key[k], cut))
            return static_cast<int>(last - last % leafArity + k);
    // Nothing at or left of `last` in its leaf: go on left of the leaf.
    if (last / leafArity == 0)
        return -1;
    std::size_t i = last / leafArity - 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const Block& block = layers[level][i / arity];
        for (std::size_t k = i % arity + 1; k-- > 0;)
            if (mayHold(block.child[k], cut))
                return descend(level, (i / arity) * arity + k, cut, false);
        if (i / arity == 0)
            return -1;
        i = i / arity - 1;
    }
    return -1;
}
