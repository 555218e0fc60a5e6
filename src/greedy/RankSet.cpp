/*
 * Keeps ranks as layers of 64-bit words, where a bit in an upper layer tells whether the word
 * below it still holds anything. Construction stacks full layers until one has a single word, and
 * removal clears bits upward. Both searches climb from the starting rank until a word offers a
 * candidate, then descend through non-zero words to the bottom layer, which works only because
 * removal keeps the layers in step.
 */
#include "RankSet.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint64_t allBits = ~std::uint64_t{0};

// The words of a full layer of `bits` bits.
std::vector<std::uint64_t> fullLayer(std::size_t bits)
{
    std::vector<std::uint64_t> words(std::max<std::size_t>((bits + 63) / 64, 1), allBits);
    // For 70 bits there are two words and the last keeps its low 6 bits, so no search can return a
    // rank past the end.
    if (bits % 64 != 0)
        words.back() = (std::uint64_t{1} << (bits % 64)) - 1;
    if (bits == 0)
        words.back() = 0;
    return words;
}

int lowestBit(std::uint64_t word)
{
    return __builtin_ctzll(word);
}

int highestBit(std::uint64_t word)
{
    return 63 - __builtin_clzll(word);
}

}  // namespace

RankSet::RankSet(int size) : size(std::max(size, 0))
{
    std::size_t bits = static_cast<std::size_t>(this->size);
    for (;;) {
        layers.push_back(fullLayer(bits));
        if (layers.back().size() == 1)
            return;
        bits = layers.back().size();
    }
}

void RankSet::remove(int rank)
{
    std::size_t i = static_cast<std::size_t>(rank);
    // A word that empties clears its own bit in the layer above.
    for (std::vector<std::uint64_t>& layer : layers) {
        // The rank indexes the words unchecked, so it must lie in 0 to size - 1.
        std::uint64_t& word = layer[i / 64];
        word &= ~(std::uint64_t{1} << (i % 64));
        if (word != 0)
            return;
        i /= 64;
    }
}

int RankSet::firstFrom(int begin) const
{
    if (begin >= size)
        return -1;
    std::size_t i = static_cast<std::size_t>(std::max(begin, 0));
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const std::uint64_t word = layers[level][i / 64] & (allBits << (i % 64));
        if (word != 0) {
            i = i / 64 * 64 + static_cast<std::size_t>(lowestBit(word));
            while (level-- > 0)
                i = i * 64 + static_cast<std::size_t>(lowestBit(layers[level][i]));
            return static_cast<int>(i);
        }
        // Nothing at or after `i` in its word: go on from the next word.
        i = i / 64 + 1;
        // From here `i` counts words of this layer, which are the bits of the layer above.
        if (i >= layers[level].size())
            return -1;
    }
    return -1;
}

int RankSet::lastBefore(int end) const
{
    if (end <= 0 || size == 0)
        return -1;
    std::size_t i = static_cast<std::size_t>(std::min(end, size)) - 1;
    for (std::size_t level = 0; level < layers.size(); ++level) {
        const std::size_t shift = i % 64;
        // Shifting by 64 is undefined, hence the separate case; a shift of 2 gives the mask 0b111.
        const std::uint64_t upTo = shift == 63 ? allBits : (std::uint64_t{1} << (shift + 1)) - 1;
        const std::uint64_t word = layers[level][i / 64] & upTo;
        if (word != 0) {
            i = i / 64 * 64 + static_cast<std::size_t>(highestBit(word));
            while (level-- > 0)
                i = i * 64 + static_cast<std::size_t>(highestBit(layers[level][i]));
            return static_cast<int>(i);
        }
        // Nothing at or before `i` in its word: go on from the word before.
        if (i / 64 == 0)
            return -1;
        i = i / 64 - 1;
    }
    return -1;
}
