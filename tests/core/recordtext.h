#pragma once

#include "core/fieldtable.h"
#include "core/recorddecoder.h"
#include "core/host.h"
#include "core/text.h"
#include "support/testservices.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

// Readable texts in the failure messages of the tests.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Small record texts for the core tests, written as the record format describes them.
namespace Corvella::Test {

// Replaces the markers [1D], [1E] and [1F] with the record terminator, the field terminator
// and the subfield delimiter.
inline QString T(const char *text)
{
    QString s = QString::fromUtf8(text);
    s.replace(QStringLiteral("[1D]"), QString(QChar(RecordTerminator)));
    s.replace(QStringLiteral("[1E]"), QString(QChar(FieldTerminator)));
    s.replace(QStringLiteral("[1F]"), QString(QChar(SubfieldDelimiter)));
    return s;
}

// One 12-character directory entry: tag (filled to 3 with blanks on the right), length in 4
// and start in 5 digits.
inline QString Entry(const QString &tag, int length, int start)
{
    return tag.leftJustified(3, u' ', true) + PadLeft(QString::number(length), 4, u"0")
        + PadLeft(QString::number(start), 5, u"0");
}

// A leader for a record of the given total length and base address.
inline QString Leader(qsizetype total, qsizetype base)
{
    return PadLeft(QString::number(total), 5, u"0") + QStringLiteral("nam0 22")
        + PadLeft(QString::number(base), 5, u"0") + QStringLiteral(" i 450 ");
}

// A record made of raw directory entries and the field values of its data area in data order.
inline QString RawRecord(const QStringList &entries, const QStringList &values, bool withTerminator = true)
{
    const QString directory = entries.join(QString()) + QChar(FieldTerminator);
    QString data;
    for (const QString &value : values)
        data += value + QChar(FieldTerminator);
    const qsizetype base = 24 + directory.size();
    const qsizetype total = base + data.size() + 1;
    QString record = Leader(total, base) + directory + data;
    if (withTerminator)
        record += QChar(RecordTerminator);
    return record;
}

using TestField = std::pair<QString, QString>; // tag, value

// A well-formed record: the fields in data order, the directory in the order given by
// directoryOrder (indexes into fields; data order when empty), with true lengths and starts.
inline QString WellFormedRecord(const std::vector<TestField> &fields, std::vector<int> directoryOrder = {},
                                bool withTerminator = true)
{
    std::vector<int> starts;
    int offset = 0;
    for (const auto &field : fields) {
        starts.push_back(offset);
        offset += int(field.second.size()) + 1;
    }
    if (directoryOrder.empty()) {
        for (int i = 0; i < int(fields.size()); ++i)
            directoryOrder.push_back(i);
    }
    QStringList entries;
    for (int i : directoryOrder)
        entries << Entry(fields[size_t(i)].first, int(fields[size_t(i)].second.size()) + 1, starts[size_t(i)]);
    QStringList values;
    for (const auto &field : fields)
        values << field.second;
    return RawRecord(entries, values, withTerminator);
}

// Every cell of a field table, row by row, joined by "|".
inline QStringList TableCells(const FieldTable &table)
{
    QStringList rows;
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < FieldTable::ColumnCount; ++c)
            row << table.cell(c, r);
        rows << row.join(u'|');
    }
    return rows;
}

// The title row and the empty row of a field table, as TableCells gives them.
inline const QString TableTitles = QStringLiteral("CodeF|N1|N2|ValF|ValArtDir");
inline const QString EmptyTableRow = QStringLiteral("||||");

// The lines of a span list or a directory list, in order.
template<typename List>
QStringList ListLines(const List &list)
{
    QStringList result;
    for (qsizetype i = 0; i < list.count(); ++i)
        result << list.line(i);
    return result;
}

// A decoder with a recording sink, and what it decoded last.
struct Decoder
{
    RecordingMessageSink messages;
    RecordDecoder decoder{messages};
    const SpanList &spans = decoder.spanList();
    const DirectoryList &directory = decoder.directoryList();
    const FieldTable &table = decoder.fieldTable();
};

} // namespace Corvella::Test
