#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "HugeVector.h"

// The names of a network's nodes: the name of each index, in index order,
// and a hashed index from name to index (open addressing, linear probing).
// A slot holds an index with its name's length and first bytes, so a name
// of up to `inlineBytes` bytes is found or ruled out within its slot: one
// random memory access per look-up rather than one for the slot and one for
// the name. Longer names are told apart by those bytes first and then
// compared in full. Cost: O(length) expected per look-up or addition;
// memory, the names plus 16 bytes per slot at one slot per 0.375 to 0.75
// names.
class NodeNames {
public:
    // The index of `name`, which gets the next index when it is new.
    int add(std::string_view name);
    // The index of `name`, or -1 when there is none.
    int find(std::string_view name) const;
    // add or find for each of `count` names in turn, writing their indices
    // to `ids`. The memory each look-up touches is fetched for the whole
    // batch first, so that the cache misses of a large table overlap.
    void addAll(const std::string_view* batch, std::size_t count, int* ids);
    void findAll(const std::string_view* batch, std::size_t count, int* ids) const;

    const std::string& nameOf(int id) const
    {
        const auto at = static_cast<std::size_t>(id);
        return blocks[at >> blockBits][at & (blockSize - 1)];
    }
    bool holds(int id) const { return id >= 0 && static_cast<std::size_t>(id) < count; }
    int size() const { return static_cast<int>(count); }
    bool empty() const { return count == 0; }

    // Makes room for `expected` names without rehashing.
    void reserve(std::size_t expected);
    // Gives back the room that growing left unused.
    void shrinkToFit();

private:
    static constexpr std::size_t batchLimit = 64;
    // The names sit in blocks of `blockSize` that never move, 2 MB each:
    // growing copies no name and leaves no outgrown buffer behind that was
    // paged in for nothing. Only the first block grows by doubling, so that
    // a small network takes no more than its names.
    static constexpr std::size_t blockBits = 16;
    static constexpr std::size_t blockSize = std::size_t(1) << blockBits;

    static constexpr std::size_t inlineBytes = 11;

    // What a name alone puts in its slot: its first 8 bytes, then bytes 8
    // to 10 in the low three bytes of `rest` and its length (255 for longer
    // ones) in the top one; missing bytes are zero.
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

    static Key keyOf(std::string_view name);
    // A name of up to `inlineBytes` bytes is hashed from its key alone, so
    // that a slot can be rehashed without its name.
    static std::uint32_t hashOf(std::string_view name, const Key& key);
    static std::uint32_t hashOfKey(const Key& key);
    static std::uint32_t hashOfLong(std::string_view name);
    std::size_t probeStart(std::uint32_t hash) const { return hash & (slots.size() - 1); }
    // The slot holding `name`, or the empty slot where it would go.
    std::size_t slotOf(std::string_view name, const Key& key, std::uint32_t hash) const;
    int add(std::string_view name, const Key& key, std::uint32_t hash);
    // The hash of the name a taken slot holds.
    std::uint32_t hashOfSlot(const Slot& slot) const;
    // Finds the keys and hashes of the batch and starts fetching their
    // slots, and for long names the names those hold.
    void prefetch(const std::string_view* batch, std::size_t count, Key* keys, std::uint32_t* hashes) const;
    void rehash(std::size_t slotCount);

    void append(std::string_view name);

    std::vector<HugeVector<std::string>> blocks;
    std::size_t count = 0;
    HugeVector<Slot> slots;
};
