#pragma once

#include <QtGlobal>

namespace Corvella {

// Watches the reads of a mapped file. A read of a page that the file no longer backs (it was
// cut short by another program, or its disk failed) raises SIGBUS, which would end the
// process. While a watch lives, such a fault maps zero-filled pages over the rest of its
// range instead, so that the read goes on, and marks the watch: the reader then refuses what
// it read. Faults anywhere else go to whatever handled them before.
class MappingWatch
{
public:
    MappingWatch(const void *begin, qsizetype size);
    ~MappingWatch();
    MappingWatch(const MappingWatch &) = delete;
    MappingWatch &operator=(const MappingWatch &) = delete;

    // Whether a read within the range failed since the watch began.
    bool faulted() const;

private:
    int m_slot = -1;
};

} // namespace Corvella
