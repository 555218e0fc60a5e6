#include "ImportanceOrder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

struct Keyed {
    std::uint32_t key;
    int node;
};

// An unsigned key in the order of the float: the sign bit flipped for a
// positive value, every bit for a negative one, and -0 taken as 0, which
// compares equal to it.
std::uint32_t orderKeyOf(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

constexpr int digitBits = 11;
constexpr std::uint32_t digitCount = 1u << digitBits;

}  // namespace

HugeVector<int> nodesByImportance(const HugeVector<float>& importance)
{
    HugeVector<Keyed> keyed, moved;
    keyed.reserve(importance.size());
    for (std::size_t i = 0; i < importance.size(); ++i)
        if (!std::isnan(importance[i]))
            keyed.push_back({orderKeyOf(importance[i]), static_cast<int>(i)});
    moved.resize(keyed.size());
    // Each pass is a stable counting sort by one digit, so the order of the
    // digits below, and the node order of equal keys, carries through.
    for (int shift = 0; shift < 32; shift += digitBits) {
        std::array<std::size_t, digitCount> start{};
        for (const Keyed& k : keyed)
            ++start[(k.key >> shift) & (digitCount - 1)];
        // A digit that every key shares leaves the order as it is.
        if (start[(keyed.empty() ? 0 : keyed[0].key >> shift) & (digitCount - 1)] == keyed.size())
            continue;
        std::size_t total = 0;
        for (std::size_t& s : start)
            total += std::exchange(s, total);
        for (const Keyed& k : keyed)
            moved[start[(k.key >> shift) & (digitCount - 1)]++] = k;
        keyed.swap(moved);
    }
    HugeVector<int> order(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k)
        order[k] = keyed[k].node;
    return order;
}
