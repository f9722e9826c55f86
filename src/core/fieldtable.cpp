#include "fieldtable.h"

#include "stablesort.h"
#include "text.h"

#include <algorithm>

namespace Corvella {

QString FieldTable::title(int column)
{
    static const char16_t *const titles[] = {u"CodeF", u"N1", u"N2", u"ValF", u"ValArtDir"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(titles[column]) : QString();
}

QString FieldTable::cell(int column, qsizetype row) const
{
    if (row == 0)
        return title(column);
    if (row < 1 || row > fieldCount())
        return {};
    const Row &r = m_rows[size_t(row - 1)];
    switch (column) {
    case CodeF:
        return r.tag.toString();
    case N1:
        return QString::number(r.p);
    case N2:
        return QString::number(r.q);
    case ValF:
        return r.value.toString();
    default:
        return {};
    }
}

void FieldTable::sortRows(int column, bool ignoreCase)
{
    if (column == CodeF || column == ValF) {
        const auto key = [column](const Row &r) { return Trim(column == CodeF ? r.tag : r.value); };
        StableSort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
            return CompareText(key(a), key(b), ignoreCase) < 0;
        });
        return;
    }
    // Numeric and empty columns compare as their texts do.
    std::vector<std::pair<QString, Row>> keyed;
    keyed.reserve(m_rows.size());
    for (qsizetype i = 1; i <= fieldCount(); ++i)
        keyed.emplace_back(Trim(cell(column, i)).toString(), m_rows[size_t(i - 1)]);
    StableSort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        return CompareText(a.first, b.first, ignoreCase) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].second;
}

void SortGridRows(FieldTable &table, bool, int column, bool ignoreCase)
{
    if (table.rowCount() < 2 || column < 0 || column >= FieldTable::ColumnCount)
        return;
    table.sortRows(column, ignoreCase);
}

RecordDecoder::RecordDecoder(SpanList &spanList, DirectoryList &directoryList, FieldTable &fieldTable,
                             MessageSink &messages, EventPump &events)
    : m_spans(spanList), m_directory(directoryList), m_fieldTable(fieldTable), m_messages(messages), m_events(events)
{
}

void RecordDecoder::ResetFieldTable()
{
    m_fieldTable.clear();
    m_events.letPendingEventsRun();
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
