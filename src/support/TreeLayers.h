#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The number of blocks in each layer of a tree that groups `entries`
// entries `arity` to a block, then the blocks' summaries `arity` to a block,
// up to a top layer of one block. The bottom layer comes first.
inline std::vector<std::size_t> treeLayerBlocks(std::size_t entries, std::size_t arity)
{
    std::vector<std::size_t> blocks;
    std::size_t count = (std::max<std::size_t>(entries, 1) + arity - 1) / arity;
    for (;;) {
        blocks.push_back(count);
        if (count == 1)
            return blocks;
        count = (count + arity - 1) / arity;
    }
}
