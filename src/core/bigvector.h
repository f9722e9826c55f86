#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Corvella {

inline constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// Asks the system to back the whole 2 MiB pages inside [begin, begin + bytes) with huge pages
// where it offers them (transparent huge pages in "madvise" mode). Only memory not touched yet
// is given them; nothing happens elsewhere.
inline void AdviseHugePages(void *begin, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    const quintptr first = (quintptr(begin) + HugePageBytes - 1) & ~quintptr(HugePageBytes - 1);
    const quintptr end = (quintptr(begin) + bytes) & ~quintptr(HugePageBytes - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), std::size_t(end - first), MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

// An allocator for the tables of a whole file (a row or a node per record, hash slots): an
// allocation of 2 MiB or more starts on a 2 MiB boundary and asks the system for huge pages,
// so that the random reads of an index or a tree walk over a million entries do not pay a page
// table walk each. Smaller allocations are ordinary ones.
template <typename T>
class BigAllocator
{
public:
    using value_type = T;

    BigAllocator() = default;
    template <typename U>
    BigAllocator(const BigAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (!isBig(n))
            return std::allocator<T>().allocate(n);
        void *p = std::aligned_alloc(HugePageBytes, roundedBytes(n));
        if (!p)
            throw std::bad_alloc();
        AdviseHugePages(p, roundedBytes(n));
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (isBig(n))
            std::free(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    friend bool operator==(const BigAllocator &, const BigAllocator &) { return true; }

private:
    static bool isBig(std::size_t n) { return n >= HugePageBytes / sizeof(T); }
    static std::size_t roundedBytes(std::size_t n)
    {
        return (n * sizeof(T) + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    }
};

template <typename T>
using BigVector = std::vector<T, BigAllocator<T>>;

// Empties a vector and gives its memory back. Neither clear() nor "v = {}" does: the braces
// choose the assignment of an initializer list, which keeps the capacity.
template <typename Vector>
void ReleaseVector(Vector &v)
{
    Vector().swap(v);
}

// Gives the memory of tables just released back to the system. The allocator keeps freed
// blocks below its mapping threshold (which grows to 32 MiB as big blocks are freed) in its
// heaps for later, resident, and the tables of a file of a million records leave hundreds of
// megabytes there.
inline void GiveFreedMemoryBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Corvella
