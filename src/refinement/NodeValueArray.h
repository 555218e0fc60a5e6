#pragma once

#include <cstdint>
#include <vector>

// One small integer per node, held in 16 bits when every value fits there
// and in an int otherwise. The search keeps the owner (-1 when free) and the
// partner-neighbour count of every g2 node in these: both lie in [-1, n1],
// so below narrowLimit g1 nodes they take half the bytes, and the walks
// over g2 rows, which read the owner of every neighbour, find more of them
// in the first-level cache: on the migraal pair 5% fewer first-level and
// 12% fewer 512 KB misses (cachegrind) for 0.3% more instructions.
// Memory: 2 or 4 bytes a node.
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
