#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// glibc raises its threshold for mapping a block on its own each time a
// mapped block is freed, up to 32 MB. The large temporary arrays of the
// reading, the skeleton and the importances then push the arrays made
// after them onto the heap, which keeps what they free resident: some 9%
// more peak memory at a million nodes. A fixed threshold of 2 MB keeps
// every large array mapped on its own and given back when freed.
inline void keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 2 << 20);
#endif
}
