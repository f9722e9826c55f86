#include "recorddecoder.h"

#include "text.h"

#include <algorithm>

namespace Corvella {

RecordDecoder::RecordDecoder(SpanList &spanList, DirectoryList &directoryList, FieldTable &fieldTable,
                             MessageSink &messages)
    : m_spans(spanList), m_directory(directoryList), m_fieldTable(fieldTable), m_messages(messages)
{
}

void RecordDecoder::ResetFieldTable()
{
    m_fieldTable.clear();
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
    m_messages.showMessage(QString::fromUtf16(MessageListsDiffer));
    return 0;
}

qsizetype RecordDecoder::DecodeRecord(QStringView record, bool noSort)
{
    const qsizetype fields = MatchDirectoryToSpans(record);
    if (fields <= 0)
        return 0;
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
