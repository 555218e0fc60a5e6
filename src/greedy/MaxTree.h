#pragma once

#include <limits>
#include <vector>

#include "HugeVector.h"

// A value per slot and the largest value of every subtree, in a tree of
// eight children per node whose eight values share one cache line, so a
// query or an update on a large tree touches about a third of the lines a
// binary tree would. Finds the lowest or highest slot whose value passes a
// test that is monotone (a value that passes means every larger one passes
// too). O(n) memory, O(log n) per update and per query; a rising value
// compares one value per level, a falling one reads each block it climbs.
class MaxTree {
public:
    static constexpr double none = -std::numeric_limits<double>::infinity();

    MaxTree() = default;
    explicit MaxTree(int size);

    void set(int slot, double value);
    // Starts fetching the slot's block, for a set() soon after.
    void prefetch(int slot) const { __builtin_prefetch(&layers[0][static_cast<std::size_t>(slot) / arity]); }
    double maximum() const { return top; }
    double at(int slot) const
    {
        const std::size_t place = static_cast<std::size_t>(slot);
        return layers[0][place / arity].value[place % arity];
    }

    template <typename Test>
    int lowest(const Test& passes) const
    {
        if (!passes(top))
            return -1;
        std::size_t at = 0;
        for (std::size_t level = layers.size(); level-- > 0;) {
            const Block& block = layers[level][at];
            int k = 0;
            while (!passes(block.value[k]))
                ++k;
            at = at * arity + static_cast<std::size_t>(k);
        }
        return static_cast<int>(at);
    }

    template <typename Test>
    int highest(const Test& passes) const
    {
        if (!passes(top))
            return -1;
        std::size_t at = 0;
        for (std::size_t level = layers.size(); level-- > 0;) {
            const Block& block = layers[level][at];
            int k = arity - 1;
            while (!passes(block.value[k]))
                --k;
            at = at * arity + static_cast<std::size_t>(k);
        }
        return static_cast<int>(at);
    }

private:
    static constexpr int arity = 8;
    struct alignas(64) Block {
        double value[arity];
    };
    static double largestOf(const Block& block);
    void raiseAbove(std::size_t at, double value);
    void lowerAbove(std::size_t at, double old);

    // layers[0] holds the slots, eight to a block; each value of a higher
    // layer is the largest of one block below. The top layer is one block.
    std::vector<HugeVector<Block>> layers;
    double top = none;
};
