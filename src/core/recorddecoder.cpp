#include "recorddecoder.h"

#include "text.h"

#include <algorithm>
#include <vector>

namespace Corvella {

RecordDecoder::RecordDecoder(MessageSink &messages) : m_messages(messages) {}

void RecordDecoder::ResetFieldTable()
{
    m_fieldTable.clear();
}

void RecordDecoder::forgetRecord()
{
    m_fieldTable.clear();
    m_spans.clear();
    m_directory.clear();
}

EntryData DirectoryEntryData(QStringView record, int base, int start, int length)
{
    // The record's last character is its terminator: data stands before it.
    const qsizetype limit = record.size() > 0 && record.back() == RecordTerminator ? record.size() - 1 : record.size();
    const qsizetype begin = qsizetype(base) + start;
    if (start < 0 || length < 0 || base <= 0 || begin >= limit)
        return {};
    // Its own terminator stands where its length says; a field whose length is wrong ends at
    // the first terminator after its start, or else after its length, within the record.
    const qsizetype own = begin + length - 1;
    qsizetype end = -1;
    if (length > 0 && own < limit && record[own] == FieldTerminator) {
        end = own;
    } else {
        const qsizetype at = record.first(limit).indexOf(QChar(FieldTerminator), begin);
        end = at >= 0 ? at : std::min(begin + qsizetype(length), limit);
    }
    return {begin, end, true};
}

qsizetype RecordDecoder::DecodeThroughDirectory(QStringView record)
{
    m_throughDirectory = true;
    m_skipped.clear();
    const int base = BaseAddress(CopyCount(record, 1, 24));
    if (base <= 24 || base > record.size())
        return 0;
    // Of a UTF-8 record, the byte offset of each unit from the base address on (the leader and
    // the directory before it are ASCII): a position in bytes is the first unit at or after it.
    std::vector<qint64> bytes;
    if (m_utf8Offsets) {
        bytes.reserve(size_t(record.size() - base + 1));
        qint64 at = base;
        for (qsizetype i = base; i < record.size(); ++i) {
            bytes.push_back(at);
            const char16_t u = record[i].unicode();
            at += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
        }
        bytes.push_back(at);
    }
    const auto unitOf = [&](qint64 byte) {
        return qint64(std::lower_bound(bytes.begin(), bytes.end(), byte) - bytes.begin()) + base;
    };
    qsizetype rows = 0;
    for (qsizetype i = 0; i < m_directory.count(); ++i) {
        const DirectoryList::Entry &entry = m_directory.entry(i);
        const QStringView tag = std::find(entry.tag.begin(), entry.tag.end(), u';') != entry.tag.end() ? Trim(NthToken(entry.tag, 1, u";", true)) : Trim(entry.tag);
        int start = entry.start;
        int length = entry.length;
        if (m_utf8Offsets && start >= 0 && length >= 0) {
            const qint64 first = unitOf(qint64(base) + start);
            start = int(first - base);
            length = int(unitOf(qint64(base) + entry.start + length) - first);
        }
        const EntryData data = DirectoryEntryData(record, base, start, length);
        if (!data.inside) {
            m_skipped.push_back(i);
            continue;
        }
        if (tag.isEmpty())
            continue;
        m_fieldTable.append({tag, qint32(data.begin), qint32(data.end), record.sliced(data.begin, data.end - data.begin)});
        ++rows;
    }
    return rows;
}

qsizetype RecordDecoder::MatchDirectoryToSpans(QStringView record)
{
    ResetFieldTable();
    m_directory.clear();
    if (record.isEmpty())
        return 0;
    SplitFields(record, m_spans);
    ParseDirectory(record, m_directory);
    if (m_spans.count() == m_directory.count()) {
        m_directory.sortByText();
        return m_spans.count();
    }
    if (!m_tolerant)
        m_messages.showMessage(QString::fromUtf16(MessageListsDiffer));
    return 0;
}

qsizetype RecordDecoder::DecodeRecord(QStringView record, bool noSort)
{
    m_throughDirectory = false;
    m_skipped.clear();
    const qsizetype fields = MatchDirectoryToSpans(record);
    if (fields <= 0) {
        if (!m_tolerant || record.isEmpty())
            return 0;
        const qsizetype rows = DecodeThroughDirectory(record);
        if (rows > 0 && !noSort && m_sortByTag)
            SortGridRows(m_fieldTable, true, FieldTable::CodeF, true);
        return rows;
    }
    qsizetype rows = 0;
    for (qsizetype i = 0; i < fields; ++i) {
        // The directory line's third token: the tag up to a ";" it may itself hold. A tag
        // without one is its own token.
        const QStringView entryTag = m_directory.entry(i).tag;
        const QStringView tag = std::find(entryTag.begin(), entryTag.end(), u';') != entryTag.end() ? Trim(NthToken(entryTag, 1, u";", true)) : Trim(entryTag);
        if (tag.isEmpty())
            continue;
        const Span &span = m_spans.span(i);
        const QStringView withTerminator = CopyRange(record, span.p, span.q);
        if (withTerminator.isEmpty())
            continue;
        m_fieldTable.append({tag, span.p, span.q, withTerminator.sliced(1)});
        ++rows;
    }
    if (!noSort && m_sortByTag)
        SortGridRows(m_fieldTable, true, FieldTable::CodeF, true);
    return rows;
}

} // namespace Corvella
