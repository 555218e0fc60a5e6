#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BlockLog.h"
#include "HugeVector.h"

// The names of a network's nodes: the name of each index, in index order,
// and a hashed index from name to index (open addressing, linear probing).
// A slot holds an index with its name's length and first bytes, so a name
// of up to `inlineBytes` bytes is found or ruled out within its slot: one
// random memory access per look-up rather than one for the slot and one for
// the name. Such a name is stored nowhere else: the name of an index is read
// from its slot, which a table of slot places, 4 bytes per index, finds.
// A longer name is kept in full in a list of its own, which its slot points
// into, and is told apart by its hash bits first and then compared in full.
// Cost: O(length) expected per look-up or addition; memory, 16 bytes per
// slot at one slot per 0.375 to 0.75 names, 4 bytes per name for its slot's
// place, and the longer names in full.
class NodeNames {
public:
    // The index of `name`, which gets the next index when it is new.
    int add(std::string_view name);
    // The index of `name`, or -1 when there is none.
    int find(std::string_view name) const;
    // add or find for each of `count` names in turn, writing their indices
    // to `ids`. The memory each look-up touches is fetched a few look-ups
    // ahead, so that the cache misses of a large table overlap.
    void addAll(const std::string_view* batch, std::size_t count, int* ids);
    void findAll(const std::string_view* batch, std::size_t count, int* ids) const;

    // The view is valid until the next addition, which may move the slots.
    std::string_view nameOf(int id) const { return nameIn(slots[slotOfId[static_cast<std::size_t>(id)]]); }
    // Start fetching what nameOf(id) reads: the slot place, and once that
    // is at hand, the slot.
    void prefetchPlace(int id) const { __builtin_prefetch(&slotOfId[static_cast<std::size_t>(id)]); }
    void prefetchName(int id) const { __builtin_prefetch(&slots[slotOfId[static_cast<std::size_t>(id)]]); }
    bool holds(int id) const { return id >= 0 && static_cast<std::size_t>(id) < count; }
    int size() const { return static_cast<int>(count); }
    bool empty() const { return count == 0; }

    // Makes room for `expected` names without rehashing.
    void reserve(std::size_t expected);
    // Gives back the room that growing left unused, and cuts a table that
    // reserve made larger than growth would have down to that size.
    void shrinkToFit();

private:
    static constexpr std::size_t batchLimit = 512;
    // Fetching each slot a fixed distance ahead keeps misses in flight
    // through the look-ups, where fetching a batch of 64 at once and then
    // looking them up left the memory idle during the look-ups: reading
    // two 500k-node edge lists took 0.89 of the time.
    static constexpr std::size_t slotsAhead = 32;
    static constexpr std::size_t namesAhead = slotsAhead / 2;
    static constexpr std::size_t inlineBytes = 11;
    static constexpr std::uint32_t longMark = 255;

    // What a name of up to `inlineBytes` bytes puts in its slot: its first 8
    // bytes, then bytes 8 to 10 in the low three bytes of `rest` and its
    // length in the top one; missing bytes are zero. On a little-endian
    // machine the first 11 bytes of the slot are then the name itself.
    // A longer name puts the place of its full text in `head` and the low
    // 24 bits of its hash with the length `longMark` in `rest`.
    struct Key {
        std::uint64_t head;
        std::uint32_t rest;
    };
    struct Slot {
        std::uint64_t head;
        std::uint32_t rest;
        std::int32_t id;  // -1 for an empty slot
    };
    static_assert(sizeof(Slot) == 16, "four slots to a cache line");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a short name is read from its slot's bytes");

    static bool isLong(const Slot& slot) { return (slot.rest >> 24) == longMark; }
    std::string_view nameIn(const Slot& slot) const
    {
        if (isLong(slot))
            return longName(slot.head);
        return std::string_view(reinterpret_cast<const char*>(&slot), slot.rest >> 24);
    }
    const std::string& longName(std::uint64_t place) const { return longNames[place]; }

    // The key of `name` and its hash. A name of up to `inlineBytes` bytes is
    // hashed from its key alone, so that a slot can be rehashed without its
    // name; a longer one's key is made from its hash.
    static Key keyOf(std::string_view name, std::uint32_t& hash);
    static Key shortKeyOf(std::string_view name);
    static std::uint32_t hashOfKey(const Key& key);
    static std::uint32_t hashOfLong(std::string_view name);
    std::size_t probeStart(std::uint32_t hash) const { return hash & (slots.size() - 1); }
    // The slot holding `name`, or the empty slot where it would go.
    std::size_t slotOf(std::string_view name, const Key& key, std::uint32_t hash) const;
    int add(std::string_view name, const Key& key, std::uint32_t hash);
    // The hash of the name a taken slot holds.
    std::uint32_t hashOfSlot(const Slot& slot) const;
    static void keysOf(const std::string_view* batch, std::size_t count, Key* keys, std::uint32_t* hashes);
    void prefetchSlot(std::uint32_t hash) const;
    void prefetchLongName(std::string_view name, std::uint32_t hash) const;
    // Calls lookUp(k, key, hash) for each name of the batch in turn, having
    // started to fetch the slot of the name `slotsAhead` places on, and for
    // a long name `namesAhead` places on the name its slot holds: the
    // fetches stay in flight while the look-ups before them run.
    template <typename LookUp>
    void forEachFetched(const std::string_view* batch, std::size_t count, LookUp lookUp) const;
    void rehash(std::size_t slotCount);
    // The table size that growing reaches for `names` names: the least
    // power of two from 16 up that holds them at three slots in four.
    static std::size_t slotCountFor(std::size_t names);

    // Keeps a long name in full; returns its place.
    std::uint64_t keepLongName(std::string_view name);

    // The longer names, in blocks of 2^16 (2 MB) that never move: growing
    // copies no name and pages in no outgrown buffer.
    BlockLog<std::string, std::size_t(1) << 16> longNames;
    std::size_t count = 0;
    HugeVector<Slot> slots;
    // The slot of each index.
    HugeVector<std::uint32_t> slotOfId;
};
