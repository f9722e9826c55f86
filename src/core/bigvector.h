#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace Corvella {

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
        void *p = std::aligned_alloc(HugePage, roundedBytes(n));
        if (!p)
            throw std::bad_alloc();
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
        madvise(p, roundedBytes(n), MADV_HUGEPAGE);
#endif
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
    static constexpr std::size_t HugePage = std::size_t(2) << 20;
    static bool isBig(std::size_t n) { return n >= HugePage / sizeof(T); }
    static std::size_t roundedBytes(std::size_t n) { return (n * sizeof(T) + HugePage - 1) / HugePage * HugePage; }
};

template <typename T>
using BigVector = std::vector<T, BigAllocator<T>>;

} // namespace Corvella
