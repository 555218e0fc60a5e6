#pragma once

#include <vector>

#include "HugePageAllocator.h"

// A vector whose large buffers sit on huge pages where the system allows:
// for the arrays of a large network that are read in random order (name
// slots, adjacency rows, edge weights), where huge pages spare most TLB
// misses, and fill a block with one page fault per 2 MB instead of per 4 kB.
template <typename T>
using HugeVector = std::vector<T, HugePageAllocator<T>>;
