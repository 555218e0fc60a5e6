#pragma once

#include <cstdint>
#include <vector>

// One small integer per node, held in 16 bits when every value fits there
// and in an int otherwise. The search keeps three of them: the owner (-1
// when free) and the partner-neighbour count of every g2 node, both in
// [-1, n1], and the conserved-neighbour count of every g1 node, at most its
// degree. At half the bytes the walks over g2 rows, which read an owner per
// neighbour, and the updates after a move find more of them in the
// first-level cache: on the migraal pair 8% fewer first-level and 13% fewer
// 512 KB misses (cachegrind), and 1.3% fewer instructions, the narrow
// counts compiling to a tighter update loop. Memory: 2 or 4 bytes a node.
class NodeValueArray {
public:
    static constexpr int narrowLimit = 32767;

    // `largest` bounds the magnitude of every value the array will hold.
    NodeValueArray(int size, int largest, int fill) : narrow(largest <= narrowLimit)
    {
        if (narrow)
            narrowValues.assign(static_cast<std::size_t>(size), static_cast<std::int16_t>(fill));
        else
            wideValues.assign(static_cast<std::size_t>(size), fill);
    }

    int operator[](int at) const { return narrow ? narrowValues[at] : wideValues[at]; }
    void set(int at, int value)
    {
        if (narrow)
            narrowValues[at] = static_cast<std::int16_t>(value);
        else
            wideValues[at] = value;
    }

    void add(int at, int change) { set(at, (*this)[at] + change); }

    // use(values), a pointer to the first value of the width held: a loop
    // over many values picks the width once instead of once per value.
    template <typename Use>
    auto withValues(Use&& use) const
    {
        return narrow ? use(static_cast<const std::int16_t*>(narrowValues.data()))
                      : use(static_cast<const int*>(wideValues.data()));
    }
    template <typename Use>
    auto withValues(Use&& use)
    {
        return narrow ? use(narrowValues.data()) : use(wideValues.data());
    }

private:
    bool narrow;
    std::vector<std::int16_t> narrowValues;
    std::vector<int> wideValues;
};
