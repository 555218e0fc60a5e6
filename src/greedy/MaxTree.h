#pragma once

#include <limits>
#include <vector>

// A value per slot and the largest value of every subtree. Finds the lowest
// or highest slot whose value passes a test that is monotone (a value that
// passes means every larger one passes too). O(n) memory, O(log n) per
// update and per query.
class MaxTree {
public:
    static constexpr double none = -std::numeric_limits<double>::infinity();

    MaxTree() = default;
    explicit MaxTree(int size);

    void set(int slot, double value);
    double maximum() const { return best[1]; }

    template <typename Test>
    int lowest(const Test& passes) const
    {
        if (!passes(best[1]))
            return -1;
        int t = 1;
        while (t < leaves)
            t = passes(best[2 * t]) ? 2 * t : 2 * t + 1;
        return t - leaves;
    }

    template <typename Test>
    int highest(const Test& passes) const
    {
        if (!passes(best[1]))
            return -1;
        int t = 1;
        while (t < leaves)
            t = passes(best[2 * t + 1]) ? 2 * t + 1 : 2 * t;
        return t - leaves;
    }

private:
    int leaves = 1;
    std::vector<double> best;
};
