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
    Bounds b{INT_MAX, noKey};
    const Leaf& leaf = leaves[i];
    for (unsigned mask = freeMaskOf(i); mask != 0; mask &= mask - 1) {
        const int key = leaf.key[__builtin_ctz(mask)];
        b.smallest = std::min(b.smallest, key);
        b.largest = std::max(b.largest, key);
    }
    return b;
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

unsigned FreeNodeIndex::freeMaskOf(std::size_t i) const
{
    static_assert(nodesPerWord == 2 * leafArity, "a leaf's flags are half a word");
    std::uint64_t pairs = flags[i / 2] >> (i % 2 * 32) & inBit * 0x55555555u;
    // Gathers the free bit of each two-bit pair into one bit per node.
    pairs = (pairs | pairs >> 1) & 0x33333333u;
    pairs = (pairs | pairs >> 2) & 0x0f0f0f0fu;
    pairs = (pairs | pairs >> 4) & 0x00ff00ffu;
    pairs = (pairs | pairs >> 8) & 0x0000ffffu;
    return static_cast<unsigned>(pairs);
}

int FreeNodeIndex::inLeaf(std::size_t i, Cut cut, bool lowest, unsigned first, unsigned last) const
{
    // Only the free places are tried, from the end the query asks for.
    const unsigned places = (2u << last) - (1u << first);
    const Leaf& leaf = leaves[i];
    for (unsigned mask = freeMaskOf(i) & places; mask != 0;) {
        const unsigned k = lowest ? static_cast<unsigned>(__builtin_ctz(mask)) : 31u - __builtin_clz(mask);
        if (qualifies(leaf.key[k], cut))
            return static_cast<int>(i * leafArity + k);
        mask &= ~(1u << k);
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
    const int inFirstLeaf = inLeaf(from / leafArity, cut, true, from % leafArity);
    if (inFirstLeaf >= 0)
        return inFirstLeaf;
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
    const int inLastLeaf = inLeaf(last / leafArity, cut, false, 0, last % leafArity);
    if (inLastLeaf >= 0)
        return inLastLeaf;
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
