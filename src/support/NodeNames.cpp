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

// The `count` bytes at `at` (at most 8) as the low bytes of a word, the
// others zero, read without touching a byte outside them: two overlapping
// loads rather than a copy of variable length.
std::uint64_t lowBytes(const char* at, std::size_t count)
{
    if (count >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + count - 4, 4);
        return first | static_cast<std::uint64_t>(last) << (8 * (count - 4));
    }
    if (count == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return bytes[0] | static_cast<std::uint64_t>(bytes[count / 2]) << (8 * (count / 2)) |
           static_cast<std::uint64_t>(bytes[count - 1]) << (8 * (count - 1));
}

}  // namespace

NodeNames::Key NodeNames::shortKeyOf(std::string_view name)
{
    const std::size_t size = name.size();
    const std::uint64_t head = lowBytes(name.data(), std::min<std::size_t>(size, 8));
    const std::uint64_t middle = size > 8 ? lowBytes(name.data() + 8, size - 8) : 0;
    return Key{head, static_cast<std::uint32_t>(middle) | static_cast<std::uint32_t>(size) << 24};
}

NodeNames::Key NodeNames::keyOf(std::string_view name, std::uint32_t& hash)
{
    if (name.size() <= inlineBytes) {
        const Key key = shortKeyOf(name);
        hash = hashOfKey(key);
        return key;
    }
    hash = hashOfLong(name);
    return Key{0, (hash & 0xFFFFFFu) | longMark << 24};
}

std::uint32_t NodeNames::hashOfKey(const Key& key)
{
    return static_cast<std::uint32_t>(avalanche(key.head * 0x9E3779B97F4A7C15ULL ^ key.rest));
}

// Eight bytes at a time, each word folded in by a multiply, and the length
// last so that names padded with zero bytes differ. The table takes the low
// bits of the result, so the whole state is avalanched into them.
std::uint32_t NodeNames::hashOfLong(std::string_view name)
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
    const std::uint64_t tail = lowBytes(at, left);
    return static_cast<std::uint32_t>(avalanche(h ^ tail ^ (static_cast<std::uint64_t>(name.size()) << 56)));
}

// Equal keys mean equal names up to `inlineBytes` bytes: the length and
// every byte are in the key, and the missing bytes are zero in both. A long
// name's key never equals a short one's, as their lengths differ.
std::size_t NodeNames::slotOf(std::string_view name, const Key& key, std::uint32_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    const bool inKey = name.size() <= inlineBytes;
    for (std::size_t at = probeStart(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots[at];
        if (slot.id < 0)
            return at;
        if (slot.rest == key.rest && (inKey ? slot.head == key.head : longName(slot.head) == name))
            return at;
    }
}

std::uint32_t NodeNames::hashOfSlot(const Slot& slot) const
{
    if (isLong(slot))
        return hashOfLong(longName(slot.head));
    return hashOfKey(Key{slot.head, slot.rest});
}

int NodeNames::find(std::string_view name) const
{
    if (empty())
        return -1;
    std::uint32_t hash;
    const Key key = keyOf(name, hash);
    return slots[slotOf(name, key, hash)].id;
}

int NodeNames::add(std::string_view name)
{
    std::uint32_t hash;
    const Key key = keyOf(name, hash);
    return add(name, key, hash);
}

int NodeNames::add(std::string_view name, const Key& key, std::uint32_t hash)
{
    // At most three slots in four are taken: a probe still ends soon, as
    // four slots share a cache line, and a table of a few million names
    // grows once less often.
    if ((count + 1) * 4 > slots.size() * 3)
        rehash(slots.empty() ? 16 : slots.size() * 2);
    const std::size_t at = slotOf(name, key, hash);
    Slot& slot = slots[at];
    if (slot.id >= 0)
        return slot.id;
    const std::uint64_t head = name.size() <= inlineBytes ? key.head : keepLongName(name);
    slot = Slot{head, key.rest, static_cast<std::int32_t>(count)};
    slotOfId.push_back(static_cast<std::uint32_t>(at));
    ++count;
    return slot.id;
}

std::uint64_t NodeNames::keepLongName(std::string_view name)
{
    longNames.emplace_back(name);
    return longNames.size() - 1;
}

void NodeNames::shrinkToFit()
{
    longNames.shrinkToFit();
    const std::size_t grown = slotCountFor(count);
    if (grown < slots.size())
        rehash(grown);
}

void NodeNames::keysOf(const std::string_view* batch, std::size_t count, Key* keys, std::uint32_t* hashes)
{
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = keyOf(batch[k], hashes[k]);
}

void NodeNames::prefetchSlot(std::uint32_t hash) const
{
    __builtin_prefetch(&slots[probeStart(hash)]);
}

// Only a long name needs its stored name as well, and its slot is read
// for that: by then that slot should be at hand.
void NodeNames::prefetchLongName(std::string_view name, std::uint32_t hash) const
{
    if (name.size() <= inlineBytes)
        return;
    const Slot& slot = slots[probeStart(hash)];
    if (slot.id >= 0 && isLong(slot))
        __builtin_prefetch(&longName(slot.head));
}

template <typename LookUp>
void NodeNames::forEachFetched(const std::string_view* batch, std::size_t count, LookUp lookUp) const
{
    Key keys[batchLimit];
    std::uint32_t hashes[batchLimit];
    for (std::size_t done = 0; done < count; done += batchLimit) {
        const std::size_t part = std::min(batchLimit, count - done);
        const std::string_view* const names = batch + done;
        keysOf(names, part, keys, hashes);
        if (slots.empty()) {
            for (std::size_t k = 0; k < part; ++k)
                lookUp(done + k, keys[k], hashes[k]);
            continue;
        }
        for (std::size_t k = 0; k < std::min(part, slotsAhead); ++k)
            prefetchSlot(hashes[k]);
        for (std::size_t k = 0; k < std::min(part, namesAhead); ++k)
            prefetchLongName(names[k], hashes[k]);
        for (std::size_t k = 0; k < part; ++k) {
            if (k + slotsAhead < part)
                prefetchSlot(hashes[k + slotsAhead]);
            if (k + namesAhead < part)
                prefetchLongName(names[k + namesAhead], hashes[k + namesAhead]);
            lookUp(done + k, keys[k], hashes[k]);
        }
    }
}

void NodeNames::addAll(const std::string_view* batch, std::size_t count, int* ids)
{
    forEachFetched(batch, count, [&](std::size_t k, const Key& key, std::uint32_t hash) {
        ids[k] = add(batch[k], key, hash);
    });
}

void NodeNames::findAll(const std::string_view* batch, std::size_t count, int* ids) const
{
    forEachFetched(batch, count, [&](std::size_t k, const Key& key, std::uint32_t hash) {
        ids[k] = empty() ? -1 : slots[slotOf(batch[k], key, hash)].id;
    });
}

std::size_t NodeNames::slotCountFor(std::size_t names)
{
    std::size_t slotCount = 16;
    while (slotCount * 3 < names * 4)
        slotCount *= 2;
    return slotCount;
}

void NodeNames::reserve(std::size_t expected)
{
    const std::size_t slotCount = slotCountFor(expected);
    if (slotCount > slots.size())
        rehash(slotCount);
    slotOfId.reserve(expected);
}

void NodeNames::rehash(std::size_t slotCount)
{
    HugeVector<Slot> old(slotCount, Slot{0, 0, -1});
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id < 0)
            continue;
        std::size_t at = probeStart(hashOfSlot(slot));
        while (slots[at].id >= 0)
            at = (at + 1) & mask;
        slots[at] = slot;
        slotOfId[static_cast<std::size_t>(slot.id)] = static_cast<std::uint32_t>(at);
    }
}
