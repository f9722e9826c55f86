#include "reframing.h"

#include "core/host.h"
#include "core/text.h"

#include <cstring>

namespace Corvella {

void AddToRuns(RecordRuns &runs, qsizetype record)
{
    if (!runs.empty() && runs.back().first + runs.back().count == record)
        ++runs.back().count;
    else
        runs.push_back({record, 1});
}

namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";
constexpr qsizetype Utf8MarkSize = 3;
constexpr int IsisLineLength = 80;
constexpr char IsisTerminator = '#';
constexpr char IsisDelimiter = '^';
constexpr qsizetype StopCheckBytes = qsizetype(16) << 20;

bool IsGapByte(char c)
{
    return c == '\r' || c == '\n' || c == 0 || c == 0x1A;
}

// The number the digits of bytes stand for; -1 when one is not a digit.
qsizetype Digits(QByteArrayView bytes)
{
    qsizetype n = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// One record in the ISIS framing, from at: its bytes without the line breaks, and where the
// bytes after it begin.
struct IsisRecord
{
    QByteArray bytes;
    qsizetype next = 0;
    qint64 lineBreaks = 0;
};

std::optional<IsisRecord> ReadIsisRecord(QByteArrayView file, qsizetype at)
{
    if (at + 5 > file.size())
        return std::nullopt;
    const qsizetype length = Digits(file.sliced(at, 5));
    if (length <= LeaderLength || length > file.size())
        return std::nullopt;
    IsisRecord record;
    record.bytes.reserve(length);
    qsizetype from = at;
    while (record.bytes.size() < length) {
        const qsizetype line = std::min<qsizetype>(IsisLineLength, length - record.bytes.size());
        if (from + line > file.size())
            return std::nullopt;
        record.bytes.append(file.sliced(from, line));
        from += line;
        // The last line of the file may lack its line break.
        if (from == file.size() && record.bytes.size() == length)
            break;
        if (from + 2 > file.size() || file[from] != '\r' || file[from + 1] != '\n')
            return std::nullopt;
        from += 2;
        ++record.lineBreaks;
    }
    const qsizetype base = Digits(QByteArrayView(record.bytes).sliced(12, 5));
    if (base <= LeaderLength || base >= length || record.bytes[base - 1] != IsisTerminator
        || record.bytes[length - 1] != IsisTerminator)
        return std::nullopt;
    record.next = from;
    return record;
}

// Puts the standard terminators and delimiters where the record's leader and directory say the
// ISIS ones stand: the directory's end, each field's end, the record's end, and "^" inside the
// data fields (not those of tags 00X, which hold no subfields).
void StandardTerminators(QByteArray &record)
{
    const qsizetype length = record.size();
    const qsizetype base = Digits(QByteArrayView(record).sliced(12, 5));
    const qsizetype lengthDigits = Digits(QByteArrayView(record).sliced(20, 1)) > 0 ? record[20] - '0' : 4;
    const qsizetype startDigits = Digits(QByteArrayView(record).sliced(21, 1)) > 0 ? record[21] - '0' : 5;
    const qsizetype entrySize = 3 + lengthDigits + startDigits;
    record[base - 1] = char(FieldTerminator);
    record[length - 1] = char(RecordTerminator);
    for (qsizetype entry = LeaderLength; entry + entrySize <= base - 1; entry += entrySize) {
        const QByteArrayView view(record);
        const qsizetype fieldLength = Digits(view.sliced(entry + 3, lengthDigits));
        const qsizetype start = Digits(view.sliced(entry + 3 + lengthDigits, startDigits));
        if (fieldLength < 1 || start < 0)
            continue;
        const qsizetype begin = base + start;
        const qsizetype end = begin + fieldLength - 1;
        if (end >= length - 1)
            continue;
        if (record[end] == IsisTerminator)
            record[end] = char(FieldTerminator);
        if (view.sliced(entry, 2) == "00")
            continue;
        for (qsizetype i = begin; i < end; ++i) {
            if (record[i] == IsisDelimiter)
                record[i] = char(SubfieldDelimiter);
        }
    }
}

// The file's records in the ISIS framing, rebuilt, when its first record is in it; the bytes
// after the last record that is are kept as they stand.
std::optional<ReframedBytes> ReadIsisFraming(QByteArrayView file, const StopSignal &stop)
{
    if (std::memchr(file.data(), RecordTerminator, size_t(file.size())) || !ReadIsisRecord(file, 0))
        return std::nullopt;
    ReframedBytes reframed;
    reframed.changed = true;
    IsisFraming framing;
    framing.lineLength = IsisLineLength;
    reframed.bytes.reserve(file.size() + 1);
    qsizetype at = 0;
    qsizetype checked = 0;
    while (std::optional<IsisRecord> record = ReadIsisRecord(file, at)) {
        StandardTerminators(record->bytes);
        reframed.bytes.append(record->bytes);
        reframed.recordStarts.push_back(at);
        framing.lineBreaks += record->lineBreaks;
        ++framing.records;
        at = record->next;
        if (at - checked >= StopCheckBytes) {
            stop.checkpoint();
            checked = at;
        }
    }
    reframed.bytes.append(file.sliced(at));
    reframed.isis = framing;
    return reframed;
}

// Where the bytes of a UTF-8 byte-order mark begin after the record terminator before at
// and the line breaks, NULs and 0x1A after it; -1 when none stands there.
qsizetype MarkAfterGap(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size() && IsGapByte(bytes[at]))
        ++at;
    return bytes.sliced(at).startsWith(Utf8Mark) ? at : -1;
}

// Calls found(at, record) with the offset and 1-based number of each record after a record
// terminator, in order, until it returns false.
template<typename Found>
void ForEachRecordAfterATerminator(QByteArrayView file, const StopSignal &stop, Found found)
{
    const char *const begin = file.data();
    const char *const end = begin + file.size();
    qsizetype record = 1;
    qsizetype checked = 0;
    for (const char *at = begin; at < end;) {
        const char *terminator = static_cast<const char *>(std::memchr(at, RecordTerminator, size_t(end - at)));
        if (!terminator)
            return;
        at = terminator + 1;
        if (!found(at - begin, ++record))
            return;
        if (at - begin - checked >= StopCheckBytes) {
            stop.checkpoint();
            checked = at - begin;
        }
    }
}

// Leaves out the UTF-8 byte-order marks that begin records when at least one stands after a
// record terminator: a file made of exports put one after another, each with its mark. The
// bytes are read twice rather than the marks' places kept: a file of a million marks costs no
// list of them.
void LeaveOutMarksBetweenRecords(QByteArrayView file, ReframedBytes &reframed, const StopSignal &stop)
{
    bool between = false;
    ForEachRecordAfterATerminator(file, stop, [&](qsizetype at, qsizetype) {
        between = MarkAfterGap(file, at) >= 0;
        return !between;
    });
    if (!between)
        return;
    QByteArray bytes;
    bytes.reserve(file.size() + 1);
    RecordRuns runs;
    qsizetype copied = 0;
    if (file.startsWith(Utf8Mark)) {
        copied = Utf8MarkSize;
        AddToRuns(runs, 1);
    }
    ForEachRecordAfterATerminator(file, stop, [&](qsizetype at, qsizetype record) {
        if (const qsizetype mark = MarkAfterGap(file, at); mark >= 0) {
            bytes.append(file.sliced(copied, mark - copied));
            copied = mark + Utf8MarkSize;
            AddToRuns(runs, record);
        }
        return true;
    });
    bytes.append(file.sliced(copied));
    reframed.bytes = std::move(bytes);
    reframed.changed = true;
    reframed.byteOrderMarks = std::move(runs);
}

// Puts a record terminator after the last record when bytes that can hold a leader follow the
// last terminator (before any line breaks that end the file).
void TerminateLastRecord(QByteArrayView file, ReframedBytes &reframed)
{
    const QByteArrayView bytes = reframed.changed ? QByteArrayView(reframed.bytes) : file;
    qsizetype begin = bytes.lastIndexOf(char(RecordTerminator)) + 1;
    qsizetype end = bytes.size();
    while (begin < end && IsGapByte(bytes[begin]))
        ++begin;
    while (end > begin && IsGapByte(bytes[end - 1]))
        --end;
    if (end - begin < LeaderLength)
        return;
    // The tail stands at the end of the file as it stands at the end of the bytes.
    reframed.unterminatedStart = file.size() - (bytes.size() - begin);
    if (reframed.changed) {
        // Its room was reserved: the bytes are not copied again.
        reframed.bytes.insert(end, char(RecordTerminator));
        return;
    }
    reframed.bytes.reserve(file.size() + 1);
    reframed.bytes.append(file.first(end));
    reframed.bytes.append(char(RecordTerminator));
    reframed.bytes.append(file.sliced(end));
    reframed.changed = true;
}

} // namespace

ReframedBytes ReframeForTolerantReading(QByteArrayView bytes, const StopSignal &stop)
{
    if (bytes.isEmpty())
        return {};
    ReframedBytes reframed;
    if (std::optional<ReframedBytes> isis = ReadIsisFraming(bytes, stop))
        reframed = std::move(*isis);
    else
        LeaveOutMarksBetweenRecords(bytes, reframed, stop);
    TerminateLastRecord(bytes, reframed);
    return reframed;
}

} // namespace Corvella
