#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

namespace Corvella {

// Stable ascending sort by less. The fields of one record are few and as a rule nearly in
// order, so short ranges are sorted in place by insertion, which allocates nothing and is
// linear on such input; longer ranges go to std::stable_sort.
template<typename It, typename Less>
void StableSort(It first, It last, Less less)
{
    constexpr std::ptrdiff_t insertionLimit = 48;
    if (last - first > insertionLimit) {
        std::stable_sort(first, last, less);
        return;
    }
    if (first == last)
        return;
    for (It i = std::next(first); i != last; ++i) {
        if (!less(*i, *std::prev(i)))
            continue;
        auto moving = std::move(*i);
        It j = i;
        do {
            *j = std::move(*std::prev(j));
            --j;
        } while (j != first && less(moving, *std::prev(j)));
        *j = std::move(moving);
    }
}

} // namespace Corvella
