#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Open-addressing hash map from an unsigned integer key to a value, with
// linear probing. The all-ones key is reserved as the empty-slot marker.
// Entries are never erased one by one; rebuild the map to drop some.
// Memory: (sizeof(Key) + sizeof(Value)) per slot, at most twice the
// entries plus growth headroom.
template <typename Key, typename Value>
class OpenHashMap {
public:
    static constexpr Key emptyKey = static_cast<Key>(~static_cast<Key>(0));

    std::size_t size() const { return count; }
    // True when `more` new keys fit without the table growing.
    bool hasRoomFor(std::size_t more) const { return (count + more) * 10 <= keys.size() * 7; }
    std::size_t capacity() const { return keys.size(); }

    Value* find(Key key)
    {
        if (count == 0)
            return nullptr;
        for (std::size_t slot = home(key);; slot = (slot + 1) & mask) {
            if (keys[slot] == key)
                return &values[slot];
            if (keys[slot] == emptyKey)
                return nullptr;
        }
    }
    const Value* find(Key key) const { return const_cast<OpenHashMap*>(this)->find(key); }

    // Returns the value slot for `key`, and whether it was just created (its
    // value is then `fresh`).
    std::pair<Value*, bool> insert(Key key, const Value& fresh)
    {
        if ((count + 1) * 10 > keys.size() * 7)
            grow();
        std::size_t slot = home(key);
        for (; keys[slot] != emptyKey; slot = (slot + 1) & mask)
            if (keys[slot] == key)
                return {&values[slot], false};
        keys[slot] = key;
        values[slot] = fresh;
        ++count;
        return {&values[slot], true};
    }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (std::size_t slot = 0; slot < keys.size(); ++slot)
            if (keys[slot] != emptyKey)
                visit(keys[slot], values[slot]);
    }

    void reserve(std::size_t entries)
    {
        std::size_t capacity = 8;
        while (capacity * 7 < entries * 10)
            capacity *= 2;
        if (capacity > keys.size())
            rehash(capacity);
    }

    void release()
    {
        std::vector<Key>().swap(keys);
        std::vector<Value>().swap(values);
        count = 0;
        mask = 0;
        shift = 64;
    }

private:
    std::size_t home(Key key) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    void grow() { rehash(keys.empty() ? 8 : keys.size() * 2); }

    void rehash(std::size_t capacity)
    {
        std::vector<Key> oldKeys(capacity, emptyKey);
        std::vector<Value> oldValues(capacity);
        oldKeys.swap(keys);
        oldValues.swap(values);
        mask = capacity - 1;
        shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --shift;
        count = 0;
        for (std::size_t slot = 0; slot < oldKeys.size(); ++slot)
            if (oldKeys[slot] != emptyKey)
                *insert(oldKeys[slot], oldValues[slot]).first = oldValues[slot];
    }

    std::vector<Key> keys;
    std::vector<Value> values;
    std::size_t count = 0;
    std::size_t mask = 0;
    unsigned shift = 64;
};
