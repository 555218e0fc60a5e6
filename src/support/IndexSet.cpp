/*
 * Keeps a set of indices as a tree of bitmaps: a bit in the bottom layer marks a member, and a bit
 * in a higher layer marks a word below that is not zero. Insertion and erasure keep those summary
 * bits exact, so both searches can skip empty stretches by climbing, then descend without
 * backtracking. The layers are allocated on the first insertion, so an unused set stays small.
 */
#include "IndexSet.h"

#include <algorithm>

#include "TreeLayers.h"

void IndexSet::allocate()
{
    for (std::size_t words : treeLayerBlocks(static_cast<std::size_t>(size), 64))
        layers.emplace_back(words, 0);
}

IndexSet IndexSet::filled(int size)
{
    IndexSet set(size);
    if (size <= 0)
        return set;
    set.allocate();
    set.count = size;
    // Each layer holds one bit per member of the layer below, a word of
    // them per word, the last word only partly filled.
    std::size_t members = static_cast<std::size_t>(size);
    for (auto& layer : set.layers) {
        for (std::size_t w = 0; w < layer.size(); ++w) {
            // For size 130 the bottom words get 64, 64 and 2 bits, and the layer above gets 3. A
            // full word is set apart because shifting by 64 is undefined.
            const std::size_t bits = std::min<std::size_t>(members - w * 64, 64);
            layer[w] = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
        }
        members = layer.size();
    }
    return set;
}

void IndexSet::insert(int i)
{
    if (layers.empty())
        allocate();
    std::size_t at = static_cast<std::size_t>(i);
    for (auto& layer : layers) {
        std::uint64_t& word = layer[at >> 6];
        const bool wasEmpty = word == 0;
        const std::uint64_t bit = std::uint64_t(1) << (at & 63);
        if (&layer == &layers[0]) {
            if (word & bit)
                return;
            ++count;
        }
        word |= bit;
        // A word that already held a bit is marked in every layer above, so the climb can end
        // here.
        if (!wasEmpty)
            return;
        at >>= 6;
    }
}

void IndexSet::erase(int i)
{
    // Without this check, erasing an absent index would lower the count.
    if (!contains(i))
        return;
    --count;
    std::size_t at = static_cast<std::size_t>(i);
    for (auto& layer : layers) {
        std::uint64_t& word = layer[at >> 6];
        word &= ~(std::uint64_t(1) << (at & 63));
        // The summary bit above may be cleared only once this word is empty.
        if (word != 0)
            return;
        at >>= 6;
    }
}

int IndexSet::nextFrom(int from) const
{
    if (count == 0 || from >= size)
        return -1;
    if (from < 0)
        from = 0;
    // Climb while the word holding `at` has no member at or above it, then
    // descend along the lowest set bits.
    std::size_t at = static_cast<std::size_t>(from);
    std::size_t layer = 0;
    for (;;) {
        if (layer == layers.size())
            return -1;
        const std::size_t wordIndex = at >> 6;
        const std::vector<std::uint64_t>& words = layers[layer];
        // Stepping past a layer's last word can land beyond the end of the next layer.
        if (wordIndex >= words.size())
            return -1;
        const std::uint64_t above = words[wordIndex] & (~std::uint64_t(0) << (at & 63));
        if (above != 0) {
            at = (wordIndex << 6) | static_cast<std::size_t>(__builtin_ctzll(above));
            break;
        }
        // The current word is exhausted, so the search above starts at the next one. With members
        // 5 and 200, from 70 climbs with 2, finds word 3, and descends to 3 * 64 + 8 = 200.
        at = wordIndex + 1;
        ++layer;
    }
    while (layer > 0) {
        --layer;
        at = (at << 6) | static_cast<std::size_t>(__builtin_ctzll(layers[layer][at]));
    }
    return static_cast<int>(at);
}

int IndexSet::lastBefore(int end) const
{
    if (count == 0 || end <= 0)
        return -1;
    if (end > size)
        end = size;
    // Climb while the word holding `at` has no member at or below it, then
    // descend along the highest set bits.
    std::size_t at = static_cast<std::size_t>(end) - 1;
    std::size_t layer = 0;
    for (;;) {
        if (layer == layers.size())
            return -1;
        const std::size_t wordIndex = at >> 6;
        const std::size_t shift = at & 63;
        const std::uint64_t upTo = shift == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (shift + 1)) - 1;
        const std::uint64_t below = layers[layer][wordIndex] & upTo;
        if (below != 0) {
            at = (wordIndex << 6) | static_cast<std::size_t>(63 - __builtin_clzll(below));
            break;
        }
        // No lower word remains, and the subtraction below would wrap.
        if (wordIndex == 0)
            return -1;
        at = wordIndex - 1;
        ++layer;
    }
    while (layer > 0) {
        --layer;
        at = (at << 6) | static_cast<std::size_t>(63 - __builtin_clzll(layers[layer][at]));
    }
    return static_cast<int>(at);
}
