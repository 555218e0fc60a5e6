#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// An allocator for large random-access arrays (name slots, adjacency rows,
// the search's tables), which place each of their reads on a page of their
// own: blocks of 2 MB and more are aligned to 2 MB and, on Linux, offered to
// the kernel as huge pages, so that one address translation covers 512 times
// as much and the reads stop waiting on page walks. Elsewhere, or when the
// kernel declines, it is a plain aligned allocation. Smaller blocks are
// aligned to a cache line, so that no bucket of a table straddles two.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t hugePage = std::size_t(2) << 20;
    static constexpr std::size_t cacheLine = 64;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage) {
            void* block = std::aligned_alloc(cacheLine, (bytes + cacheLine) / cacheLine * cacheLine);
            if (!block)
                throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        void* block = std::aligned_alloc(hugePage, rounded);
        if (!block)
            throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { std::free(block); }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const HugePageAllocator<U>&) const { return false; }
};
