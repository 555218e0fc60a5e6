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

namespace {

bool sameCut(FreeNodeIndex::Cut a, FreeNodeIndex::Cut b)
{
    return a.key == b.key && a.upward == b.upward;
}

// Every node that `tight` lets through, `loose` does too.
bool atLeastAsTight(FreeNodeIndex::Cut tight, FreeNodeIndex::Cut loose)
{
    return tight.upward == loose.upward && (tight.upward ? tight.key >= loose.key : tight.key <= loose.key);
}

}  // namespace

FreeNodeIndex::Known* FreeNodeIndex::knownFor(KnownEdges& edges, Cut cut)
{
    Known* best = nullptr;
    for (Known& known : edges.slot)
        if (known.edge >= 0 && atLeastAsTight(cut, known.cut)) {
            if (sameCut(cut, known.cut))
                return &known;
            best = &known;
        }
    return best;
}

void FreeNodeIndex::learn(KnownEdges& edges, Known* used, Cut cut, int edge)
{
    if (used != nullptr && sameCut(used->cut, cut)) {
        used->edge = edge;
        return;
    }
    // A new cut takes the slot not just used, so that two cuts asked in
    // turn both stay known.
    Known& slot = edges.slot[edges.replaceNext];
    edges.replaceNext ^= 1;
    if (&slot == used) {
        edges.slot[edges.replaceNext] = Known{cut, edge};
        edges.replaceNext ^= 1;
    } else {
        slot = Known{cut, edge};
    }
}

int FreeNodeIndex::firstFrom(int begin, Cut cut) const
{
    if (begin >= size)
        return -1;
    const int from = std::max(begin, 0);
    Known* const known = knownFor(lowestKnown, cut);
    const int edge = known == nullptr ? 0 : known->edge;
    if (from > edge)
        return firstFromUnknown(static_cast<std::size_t>(from), cut);
    // Nothing before the edge qualifies, so the answer from there is the
    // answer from the start, and the new edge.
    if (edge >= size) {
        learn(lowestKnown, known, cut, size);
        return -1;
    }
    const int found = firstFromUnknown(static_cast<std::size_t>(edge), cut);
    learn(lowestKnown, known, cut, found < 0 ? size : found);
    tightenPassed(static_cast<std::size_t>(edge), found);
    return found;
}

int FreeNodeIndex::lastBefore(int end, Cut cut) const
{
    if (end <= 0 || size == 0)
        return -1;
    const int until = std::min(end, size);
    Known* const known = knownFor(highestKnown, cut);
    const int edge = known == nullptr ? size : known->edge;
    if (until < edge)
        return lastBeforeUnknown(static_cast<std::size_t>(until) - 1, cut);
    // Likewise nothing at or after the edge qualifies.
    if (edge <= 0) {
        learn(highestKnown, known, cut, 0);
        return -1;
    }
    const int found = lastBeforeUnknown(static_cast<std::size_t>(edge) - 1, cut);
    learn(highestKnown, known, cut, found + 1);
    tightenPassed(static_cast<std::size_t>(edge) - 1, found);
    return found;
}

// A query from the edge has just read the edge's leaf and climbed from it
// to the subtree of its answer. The answers taken out behind the edge left
// the bounds of that leaf and of the subtrees the edge now leaves loose,
// and queries from the edge never look at them again; a later query under
// a looser cut, from the end of the range, would descend on each in vain.
// So each is made exact now, mostly from lines the climb has just read.
void FreeNodeIndex::tightenPassed(std::size_t edge, int found) const
{
    std::size_t unit = edge / leafArity;
    std::size_t answer = found < 0 ? SIZE_MAX : static_cast<std::size_t>(found) / leafArity;
    if (unit == answer)
        return;
    layers[0][unit / arity].child[unit % arity] = boundsOfLeaf(unit);
    for (std::size_t level = 1; level < layers.size(); ++level) {
        unit /= arity;
        answer = found < 0 ? SIZE_MAX : answer / arity;
        if (unit == answer)
            return;
        layers[level][unit / arity].child[unit % arity] = boundsOf(layers[level - 1][unit]);
    }
}

int FreeNodeIndex::firstFromUnknown(std::size_t from, Cut cut) const
{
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

int FreeNodeIndex::lastBeforeUnknown(std::size_t last, Cut cut) const
{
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
