#include "openedfile.h"

#include <algorithm>

namespace Corvella {

qsizetype OpenedFile::recordNumberAt(qsizetype position) const
{
    const qsizetype count = recordSpans.count();
    if (position < 0 || count == 0 || position > recordSpans.span(count - 1).q)
        return 0;
    // The first record whose terminator stands at or after the position.
    qsizetype low = 0;
    qsizetype high = count - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (recordSpans.span(middle).q < position)
            low = middle + 1;
        else
            high = middle;
    }
    return low + 1;
}

qint32 OpenedFile::nodeOfRecord(qsizetype recordNumber) const
{
    const auto it = std::lower_bound(recordOfRow.begin(), recordOfRow.end(), recordNumber - 1);
    if (recordNumber < 1 || it == recordOfRow.end() || *it != recordNumber - 1)
        return -1;
    return nodeOfRow[size_t(it - recordOfRow.begin())];
}

qint64 OpenedFile::recordByteOffset(qsizetype recordNumber) const
{
    if (recordNumber < 1 || recordNumber > recordSpans.count())
        return -1;
    return RecordByteOffset(loadFindings, recordNumber - 1, recordSpans.span(recordNumber - 1).p);
}

} // namespace Corvella
