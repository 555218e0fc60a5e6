#include "NodeNames.h"

#include <algorithm>
#include <cstring>

namespace {

// Every input bit reaches every output bit (the finaliser of MurmurHash3).
std::uint64_t avalanche(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDULL;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ULL;
    value ^= value >> 33;
    return value;
}

}  // namespace

// Eight bytes at a time, each word folded in by a multiply, and the length
// last so that names padded with zero bytes differ. The table takes the low
// bits of the result, so the whole state is avalanched into them.
std::uint32_t NodeNames::hashOf(std::string_view name)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    const char* at = name.data();
    std::size_t left = name.size();
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (left > 0)
        std::memcpy(&tail, at, left);
    return static_cast<std::uint32_t>(avalanche(h ^ tail ^ (static_cast<std::uint64_t>(name.size()) << 56)));
}

NodeNames::Key NodeNames::keyOf(std::string_view name)
{
    Key key{};
    key.length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    std::memcpy(key.head, name.data(), std::min(name.size(), inlineBytes));
    return key;
}

bool NodeNames::sameKey(const Key& a, const Key& b)
{
    return std::memcmp(&a, &b, sizeof(Key)) == 0;
}

// Equal keys mean equal names up to `inlineBytes` bytes: the length and
// every byte are in the key, and the padding is zero in both.
std::size_t NodeNames::slotOf(std::string_view name, const Key& key, std::uint32_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    const bool inKey = name.size() <= inlineBytes;
    for (std::size_t at = probeStart(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots[at];
        if (slot.id < 0)
            return at;
        if (sameKey(slot.key, key) && (inKey || names[static_cast<std::size_t>(slot.id)] == name))
            return at;
    }
}

std::uint32_t NodeNames::hashOfSlot(const Slot& slot) const
{
    if (slot.key.length <= inlineBytes)
        return hashOf(std::string_view(slot.key.head, slot.key.length));
    return hashOf(names[static_cast<std::size_t>(slot.id)]);
}

int NodeNames::find(std::string_view name) const
{
    if (names.empty())
        return -1;
    return slots[slotOf(name, keyOf(name), hashOf(name))].id;
}

int NodeNames::add(std::string_view name)
{
    return add(name, hashOf(name));
}

int NodeNames::add(std::string_view name, std::uint32_t hash)
{
    // At most three slots in four are taken: a probe still ends soon, as
    // four slots share a cache line, and a table of a few million names
    // grows once less often.
    if ((names.size() + 1) * 4 > slots.size() * 3)
        rehash(slots.empty() ? 16 : slots.size() * 2);
    const Key key = keyOf(name);
    Slot& slot = slots[slotOf(name, key, hash)];
    if (slot.id >= 0)
        return slot.id;
    slot = Slot{static_cast<std::int32_t>(names.size()), key};
    names.emplace_back(name);
    return slot.id;
}

void NodeNames::prefetch(const std::string_view* batch, std::size_t count, std::uint32_t* hashes) const
{
    for (std::size_t k = 0; k < count; ++k) {
        hashes[k] = hashOf(batch[k]);
        if (!slots.empty())
            __builtin_prefetch(&slots[probeStart(hashes[k])]);
    }
    if (slots.empty())
        return;
    // Only a long name needs its stored name as well.
    for (std::size_t k = 0; k < count; ++k) {
        if (batch[k].size() <= inlineBytes)
            continue;
        const Slot& slot = slots[probeStart(hashes[k])];
        if (slot.id >= 0)
            __builtin_prefetch(&names[static_cast<std::size_t>(slot.id)]);
    }
}

void NodeNames::addAll(const std::string_view* batch, std::size_t count, int* ids)
{
    std::uint32_t hashes[batchLimit];
    for (std::size_t done = 0; done < count; done += batchLimit) {
        const std::size_t part = std::min(batchLimit, count - done);
        prefetch(batch + done, part, hashes);
        for (std::size_t k = 0; k < part; ++k)
            ids[done + k] = add(batch[done + k], hashes[k]);
    }
}

void NodeNames::findAll(const std::string_view* batch, std::size_t count, int* ids) const
{
    std::uint32_t hashes[batchLimit];
    for (std::size_t done = 0; done < count; done += batchLimit) {
        const std::size_t part = std::min(batchLimit, count - done);
        prefetch(batch + done, part, hashes);
        for (std::size_t k = 0; k < part; ++k)
            ids[done + k] = names.empty() ? -1 : slots[slotOf(batch[done + k], keyOf(batch[done + k]), hashes[k])].id;
    }
}

void NodeNames::reserve(std::size_t count)
{
    std::size_t slotCount = 16;
    while (slotCount * 3 < count * 4)
        slotCount *= 2;
    if (slotCount > slots.size())
        rehash(slotCount);
    names.reserve(count);
}

void NodeNames::rehash(std::size_t slotCount)
{
    HugeVector<Slot> old(slotCount, Slot{-1, Key{}});
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id < 0)
            continue;
        std::size_t at = probeStart(hashOfSlot(slot));
        while (slots[at].id >= 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
}
