#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// What tolerant reading changes in a file's bytes before they are decoded, so that every
// record the file holds is a record of the text that the tree, the grid, the find and the
// export all read.
namespace Corvella {

class StopSignal;

// Consecutive records (1-based numbers) with the same finding: a million of them cost one run.
struct RecordRun
{
    qsizetype first = 0;
    qsizetype count = 0;

    friend bool operator==(const RecordRun &, const RecordRun &) = default;
};
using RecordRuns = std::vector<RecordRun>;

// Adds record to runs, whose records come in ascending order: the last run grows when record
// follows it.
void AddToRuns(RecordRuns &runs, qsizetype record);

// The framing that the ISIS family of library systems writes: the record's bytes in lines of
// a fixed length, each followed by CR LF that the leader's lengths leave out, "#" for the field
// and record terminators and "^" for the subfield delimiter.
struct IsisFraming
{
    qsizetype records = 0;
    // The CR LF pairs left out.
    qint64 lineBreaks = 0;
    int lineLength = 0;

    friend bool operator==(const IsisFraming &, const IsisFraming &) = default;
};

// The bytes of a record longer than this can hold a leader; fewer after the last record
// terminator are stray bytes, not a record.
inline constexpr qsizetype LeaderLength = 24;

// What tolerant reading made of a file's bytes.
struct ReframedBytes
{
    // The bytes to decode when changed; the file's own otherwise.
    QByteArray bytes;
    bool changed = false;
    // Records before which a UTF-8 byte-order mark stood (at the start of the file or after a
    // record terminator and any line breaks), left out: files of exports put one after another.
    RecordRuns byteOrderMarks;
    // The last record had no record terminator: one was put after its last byte. Its offset in
    // the file.
    std::optional<qint64> unterminatedStart;
    std::optional<IsisFraming> isis;
    // With isis: where each record read begins in the file.
    std::vector<qint64> recordStarts;
};

// The bytes of a file whose record terminators, line breaks, NULs and 0x1A are bytes of their
// own (a single-byte set or UTF-8), made ready for tolerant reading: the ISIS framing, found
// when the file holds no 0x1D and its first record has "#" where its leader and directory put
// the terminators and CR LF after every line of 80 bytes, rebuilt with the standard
// terminators; byte-order marks between records left out; a terminator put after a last
// record that lacks one. Unchanged otherwise.
ReframedBytes ReframeForTolerantReading(QByteArrayView bytes, const StopSignal &stop);

} // namespace Corvella
