#pragma once

#include <cstdint>
#include <vector>

// One row's raised pairs: a hash table from column to a 32-bit tally, with
// linear probing. 8 bytes a slot, so a cache line holds eight of them.
class ScoreTable {
public:
    struct Slot {
        std::uint32_t column;
        std::uint32_t tally;
    };

    static constexpr std::uint32_t emptyColumn = 0xFFFFFFFFu;

    std::size_t size() const { return count; }
    bool hasRoomFor(std::size_t more) const { return (count + more) * 10 <= slots.size() * 7; }

    // The slot of `column`, created with a tally of 0 when absent.
    Slot& insert(std::uint32_t column)
    {
        if (!hasRoomFor(1))
            rehash(slots.empty() ? 8 : slots.size() * 2);
        std::size_t at = home(column);
        for (; slots[at].column != emptyColumn; at = (at + 1) & mask)
            if (slots[at].column == column)
                return slots[at];
        slots[at] = Slot{column, 0};
        ++count;
        return slots[at];
    }

    // Starts fetching the memory that a look-up of `column` will touch first.
    void prefetch(std::uint32_t column) const
    {
        if (!slots.empty())
            __builtin_prefetch(&slots[home(column)]);
    }

    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const Slot& slot : slots)
            if (slot.column != emptyColumn)
                visit(slot.column, slot.tally);
    }

    void reserve(std::size_t entries)
    {
        std::size_t capacity = 8;
        while (capacity * 7 < entries * 10)
            capacity *= 2;
        if (capacity > slots.size())
            rehash(capacity);
    }

    void release()
    {
        std::vector<Slot>().swap(slots);
        count = 0;
        mask = 0;
        shift = 64;
    }

private:
    std::size_t home(std::uint32_t column) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old(capacity, Slot{emptyColumn, 0});
        old.swap(slots);
        mask = capacity - 1;
        shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --shift;
        count = 0;
        for (const Slot& slot : old)
            if (slot.column != emptyColumn)
                insert(slot.column).tally = slot.tally;
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
    std::size_t mask = 0;
    unsigned shift = 64;
};
