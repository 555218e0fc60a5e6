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

    const std::string& nameOf(int id) const { return names[static_cast<std::size_t>(id)]; }
    bool holds(int id) const { return id >= 0 && static_cast<std::size_t>(id) < names.size(); }
    int size() const { return static_cast<int>(names.size()); }
    bool empty() const { return names.empty(); }

    // Makes room for `count` names without rehashing.
    void reserve(std::size_t count);
    // Gives back the room that growing left unused.
    void shrinkToFit() { names.shrink_to_fit(); }

private:
    static constexpr std::size_t batchLimit = 64;

    static constexpr std::size_t inlineBytes = 11;

    // The part of a slot that a name alone determines.
    struct Key {
        std::uint8_t length;  // the name's length, 255 for longer ones
        char head[inlineBytes];  // its first bytes, zero-padded
    };
    struct Slot {
        std::int32_t id;  // -1 for an empty slot
        Key key;
    };
    static_assert(sizeof(Slot) == 16, "four slots to a cache line");

    static std::uint32_t hashOf(std::string_view name);
    static Key keyOf(std::string_view name);
    static bool sameKey(const Key& a, const Key& b);
    std::size_t probeStart(std::uint32_t hash) const { return hash & (slots.size() - 1); }
    // The slot holding `name`, or the empty slot where it would go.
    std::size_t slotOf(std::string_view name, const Key& key, std::uint32_t hash) const;
    int add(std::string_view name, std::uint32_t hash);
    // The hash of the name a taken slot holds.
    std::uint32_t hashOfSlot(const Slot& slot) const;
    // Hashes the batch into `hashes` and starts fetching the slots and the
    // names they hold.
    void prefetch(const std::string_view* batch, std::size_t count, std::uint32_t* hashes) const;
    void rehash(std::size_t slotCount);

    HugeVector<std::string> names;
    HugeVector<Slot> slots;
};
