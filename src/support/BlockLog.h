#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "HugeVector.h"

// An append-only list kept in blocks of `blockSize` items that never move:
// growing copies nothing and leaves no outgrown buffer behind that was paged
// in for nothing, where a doubling vector pages in about twice its final
// size. Only the first block grows by doubling, so that a short list stays
// small. Items are read back in the order they were appended. Cost: O(1)
// amortised per append; memory, the items rounded up to a whole block.
template <typename T, std::size_t blockSize>
class BlockLog {
public:
    void push_back(const T& item) { emplace_back(item); }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        if (blocks.empty() || blocks.back().size() == blockSize) {
            blocks.emplace_back();
            if (blocks.size() > 1)
                blocks.back().reserve(blockSize);
        }
        blocks.back().emplace_back(std::forward<Args>(args)...);
        ++count;
    }
    std::size_t size() const { return count; }
    const T& operator[](std::size_t k) const { return blocks[k / blockSize][k % blockSize]; }

    // Calls visit(item) for every item in the order appended.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (const HugeVector<T>& block : blocks)
            for (const T& item : block)
                visit(item);
    }

    // Gives back the room the first block's doubling left unused; later
    // blocks are reserved whole from the start.
    void shrinkToFit()
    {
        if (blocks.size() == 1)
            blocks.front().shrink_to_fit();
    }

    void release()
    {
        std::vector<HugeVector<T>>().swap(blocks);
        count = 0;
    }

private:
    std::vector<HugeVector<T>> blocks;
    std::size_t count = 0;
};
