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

NodeNames::Key NodeNames::keyOf(std::string_view name)
{
    const std::size_t size = name.size();
    const std::uint64_t head = lowBytes(name.data(), std::min<std::size_t>(size, 8));
    const std::uint64_t middle = size > 8 ? lowBytes(name.data() + 8, std::min(size, inlineBytes) - 8) : 0;
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(size, 255));
    return Key{head, static_cast<std::uint32_t>(middle) | length << 24};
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

std::uint32_t NodeNames::hashOf(std::string_view name, const Key& key)
{
    return name.size() <= inlineBytes ? hashOfKey(key) : hashOfLong(name);
}

// Equal keys mean equal names up to `inlineBytes` bytes: the length and
// every byte are in the key, and the missing bytes are zero in both.
std::size_t NodeNames::slotOf(std::string_view name, const Key& key, std::uint32_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    const bool inKey = name.size() <= inlineBytes;
    for (std::size_t at = probeStart(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots[at];
        if (slot.id < 0)
            return at;
        if (slot.head == key.head && slot.rest == key.rest &&
            (inKey || nameOf(slot.id) == name))
            return at;
    }
}

std::uint32_t NodeNames::hashOfSlot(const Slot& slot) const
{
    if ((slot.rest >> 24) <= inlineBytes)
        return hashOfKey(Key{slot.head, slot.rest});
    return hashOfLong(nameOf(slot.id));
}

int NodeNames::find(std::string_view name) const
{
    if (empty())
        return -1;
    const Key key = keyOf(name);
    return slots[slotOf(name, key, hashOf(name, key))].id;
}

int NodeNames::add(std::string_view name)
{
    const Key key = keyOf(name);
    return add(name, key, hashOf(name, key));
}

int NodeNames::add(std::string_view name, const Key& key, std::uint32_t hash)
{
    // At most three slots in four are taken: a probe still ends soon, as
    // four slots share a cache line, and a table of a few million names
    // grows once less often.
    if ((count + 1) * 4 > slots.size() * 3)
        rehash(slots.empty() ? 16 : slots.size() * 2);
    Slot& slot = slots[slotOf(name, key, hash)];
    if (slot.id >= 0)
        return slot.id;
    slot = Slot{key.head, key.rest, static_cast<std::int32_t>(count)};
    append(name);
    return slot.id;
}

void NodeNames::append(std::string_view name)
{
    if (count >> blockBits == blocks.size()) {
        blocks.emplace_back();
        if (count > 0)
            blocks.back().reserve(blockSize);
    }
    blocks.back().emplace_back(name);
    ++count;
}

void NodeNames::shrinkToFit()
{
    if (blocks.size() == 1)
        blocks.front().shrink_to_fit();
}

void NodeNames::prefetch(const std::string_view* batch, std::size_t count, Key* keys, std::uint32_t* hashes) const
{
    for (std::size_t k = 0; k < count; ++k) {
        keys[k] = keyOf(batch[k]);
        hashes[k] = hashOf(batch[k], keys[k]);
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
            __builtin_prefetch(&nameOf(slot.id));
    }
}

void NodeNames::addAll(const std::string_view* batch, std::size_t count, int* ids)
{
    Key keys[batchLimit];
    std::uint32_t hashes[batchLimit];
    for (std::size_t done = 0; done < count; done += batchLimit) {
        const std::size_t part = std::min(batchLimit, count - done);
        prefetch(batch + done, part, keys, hashes);
        for (std::size_t k = 0; k < part; ++k)
            ids[done + k] = add(batch[done + k], keys[k], hashes[k]);
    }
}

void NodeNames::findAll(const std::string_view* batch, std::size_t count, int* ids) const
{
    Key keys[batchLimit];
    std::uint32_t hashes[batchLimit];
    for (std::size_t done = 0; done < count; done += batchLimit) {
        const std::size_t part = std::min(batchLimit, count - done);
        prefetch(batch + done, part, keys, hashes);
        for (std::size_t k = 0; k < part; ++k)
            ids[done + k] = empty() ? -1 : slots[slotOf(batch[done + k], keys[k], hashes[k])].id;
    }
}

void NodeNames::reserve(std::size_t expected)
{
    std::size_t slotCount = 16;
    while (slotCount * 3 < expected * 4)
        slotCount *= 2;
    if (slotCount > slots.size())
        rehash(slotCount);
    if (blocks.empty()) {
        blocks.emplace_back();
        blocks.front().reserve(std::min(expected, blockSize));
    }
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
    }
}
