#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

// Open-addressing hash map from an unsigned integer key to a value, with
// linear probing over one array of key-value slots, so that a probe touches
// one place in memory. The all-ones key is reserved as the empty-slot marker.
// Entries are never erased one by one; rebuild the map to drop some.
// Memory: one slot per 0.42 to 0.85 entries.
template <typename Key, typename Value>
class OpenHashMap {
public:
    static constexpr Key emptyKey = static_cast<Key>(~static_cast<Key>(0));

    std::size_t size() const { return count; }
    // True when `more` new keys fit without the table growing.
    bool hasRoomFor(std::size_t more) const { return (count + more) * 20 <= slots.size() * 17; }

    Value* find(Key key)
    {
        if (count == 0)
            return nullptr;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = home(key);; at = (at + 1) & mask) {
            if (slots[at].key == key)
                return &slots[at].value;
            if (slots[at].key == emptyKey)
                return nullptr;
        }
    }
    const Value* find(Key key) const { return const_cast<OpenHashMap*>(this)->find(key); }

    // Returns the value slot for `key`, and whether it was just created (its
    // value is then `fresh`).
    std::pair<Value*, bool> insert(Key key, const Value& fresh)
    {
        if (!hasRoomFor(1))
            rehash(slots.empty() ? 8 : slots.size() * 2);
        const std::size_t mask = slots.size() - 1;
        std::size_t at = home(key);
        for (; slots[at].key != emptyKey; at = (at + 1) & mask)
            if (slots[at].key == key)
                return {&slots[at].value, false};
        if (count == std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("hash map full");
        slots[at] = Slot{key, fresh};
        ++count;
        return {&slots[at].value, true};
    }

    // Starts fetching the memory that a look-up of `key` will touch first.
    void prefetch(Key key) const
    {
        if (!slots.empty())
            __builtin_prefetch(&slots[home(key)]);
    }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const Slot& slot : slots)
            if (slot.key != emptyKey)
                visit(slot.key, slot.value);
    }

    void reserve(std::size_t entries)
    {
        const std::size_t capacity = capacityFor(entries);
        if (capacity > slots.size())
            rehash(capacity);
    }

    // Empties the map and sizes it for `entries` as reserve would size a
    // new one, so that the same insertions lay out the same slots; the slot
    // array is reused when its size is already that.
    void clearFor(std::size_t entries)
    {
        const std::size_t capacity = capacityFor(entries);
        if (capacity == slots.size())
            std::fill(slots.begin(), slots.end(), Slot{emptyKey, Value()});
        else
            std::vector<Slot>(capacity, Slot{emptyKey, Value()}).swap(slots);
        setShift(capacity);
        count = 0;
    }

    void release()
    {
        std::vector<Slot>().swap(slots);
        count = 0;
        shift = 64;
    }

private:
    struct Slot {
        Key key;
        Value value;
    };

    std::size_t home(Key key) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    static std::size_t capacityFor(std::size_t entries)
    {
        std::size_t capacity = 8;
        while (capacity * 17 < entries * 20)
            capacity *= 2;
        return capacity;
    }

    void setShift(std::size_t capacity)
    {
        shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --shift;
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old(capacity, Slot{emptyKey, Value()});
        old.swap(slots);
        setShift(capacity);
        count = 0;
        for (const Slot& slot : old)
            if (slot.key != emptyKey)
                *insert(slot.key, slot.value).first = slot.value;
    }

    // Small fields: a map per row of a large network is common.
    std::vector<Slot> slots;
    std::uint32_t count = 0;
    std::uint8_t shift = 64;
};
