#include "catalogue.h"

#include "core/text.h"

#include <algorithm>

namespace Corvella {

QString RecordCatalogue::title(int column)
{
    static const char16_t *const titles[] = {u"N1",     u"N2",        u"F001", u"F005",  u"F461",
                                             u"Marker", u"TreeIndex", u"F200", u"RecVal"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(titles[column]) : QString();
}

QStringView RecordCatalogue::view(TextRef ref) const
{
    if (ref.length <= 0 || ref.offset < 0 || qsizetype(ref.offset) + ref.length > m_text.size())
        return {};
    return QStringView(m_text).sliced(ref.offset, ref.length);
}

RecordCatalogue::TextRef RecordCatalogue::cellRef(qsizetype index, int cell) const
{
    const StoredRow &r = m_rows[size_t(index)];
    const quint16 length = r.length[cell];
    if (length == LongCell)
        return {r.offset[cell], m_longCells.value(qint64(index) * CellCount + cell)};
    return {r.offset[cell], length};
}

RecordCatalogue::Row RecordCatalogue::row(qsizetype row) const
{
    const qsizetype index = row - 1;
    const StoredRow &r = m_rows[size_t(index)];
    Row out;
    out.p = r.p;
    out.q = r.q;
    out.f001 = cellRef(index, CellF001);
    out.f005 = cellRef(index, CellF005);
    out.f461 = cellRef(index, CellF461);
    out.f200 = cellRef(index, CellF200);
    out.treeIndex = r.treeIndex;
    return out;
}

QStringView RecordCatalogue::textCell(int column, qsizetype row) const
{
    if (row < 1 || row > recordCount())
        return {};
    switch (column) {
    case F001:
        return view(cellRef(row - 1, CellF001));
    case F005:
        return view(cellRef(row - 1, CellF005));
    case F461:
        return view(cellRef(row - 1, CellF461));
    case F200:
        return view(cellRef(row - 1, CellF200));
    default:
        return {};
    }
}

QString RecordCatalogue::recordText(qsizetype row) const
{
    if (row < 1 || row > recordCount())
        return {};
    const StoredRow &r = m_rows[size_t(row - 1)];
    QString text;
    const QStringView record = m_fileText.range(qsizetype(r.p) + 1, qsizetype(r.q) + 1, text);
    // A text held as bytes decodes the record into text, which is then the result: a record of
    // 40 MiB is not held twice.
    if (record.data() == text.constData() && record.size() == text.size())
        return text;
    return record.toString();
}

QString RecordCatalogue::cell(int column, qsizetype row) const
{
    if (row == 0)
        return title(column);
    if (row < 1 || row > recordCount())
        return {};
    const StoredRow &r = m_rows[size_t(row - 1)];
    switch (column) {
    case N1:
        return QString::number(r.p);
    case N2:
        return QString::number(r.q);
    case TreeIndex:
        return r.treeIndex < 0 ? QString() : QString::number(r.treeIndex);
    case Marker:
        return CopyCount(recordText(row), 1, 24).toString();
    case RecVal:
        return recordText(row);
    case F200:
        if (const auto whole = m_cutTitles.constFind(row - 1); whole != m_cutTitles.cend())
            return m_fileText.mid(whole->offset, whole->length);
        return textCell(column, row).toString();
    default:
        return textCell(column, row).toString();
    }
}

void RecordCatalogue::reset()
{
    ReleaseVector(m_rows);
    m_longCells = {};
    m_cutTitles = {};
    m_fileText = FileText();
    m_text = QString();
    m_idIndex.release();
    m_idIndexValid = false;
    m_idIndexRoom = 0;
    ReleaseVector(m_rowsWithEarlierId);
}

void RecordCatalogue::reserveCells(qsizetype units)
{
    m_text.reserve(std::min(units, m_fileText.size()));
    AdviseHugePages(m_text.data(), size_t(m_text.capacity()) * sizeof(char16_t));
}

void RecordCatalogue::reserve(qsizetype records)
{
    m_rows.reserve(size_t(records));
    if (records > recordCount()) {
        // Indexing each row as it is appended reads its identifier while it is still in the
        // cache; a later build would fetch every one of them again.
        resetIdIndex(records);
        for (qsizetype r = 1; r <= recordCount(); ++r)
            indexRow(r);
        m_idIndexValid = true;
    }
}

void RecordCatalogue::resetIdIndex(qsizetype rows) const
{
    m_idIndex.reset(rows);
    m_idIndexRoom = rows;
    m_rowsWithEarlierId.clear();
}

void RecordCatalogue::indexRow(qsizetype row) const
{
    // Rows are entered in order, so each identifier keeps its first row.
    const QStringView id = trimmedId(qint32(row));
    if (m_idIndex.insert(id, qint32(row), [this](qint32 r) { return trimmedId(r); }) != row && !id.isEmpty())
        m_rowsWithEarlierId.push_back(qint32(row));
}

const std::vector<qint32> &RecordCatalogue::rowsWithEarlierId() const
{
    if (!m_idIndexValid)
        firstRowWithId(QStringView());
    return m_rowsWithEarlierId;
}

void RecordCatalogue::appendRecord(Row row)
{
    const qsizetype index = recordCount();
    if (m_fileText.heldAsBytes()) {
        if (row.f200.length > CopiedTitleLimit) {
            // The part kept starts after the blanks that a trimmed title drops, so that it
            // trims to the start of the whole title trimmed.
            m_cutTitles.insert(index, row.f200);
            qint32 blanks = 0;
            while (blanks < row.f200.length && m_fileText.at(row.f200.offset + blanks) <= 32)
                ++blanks;
            row.f200.offset += blanks;
            row.f200.length = std::min(row.f200.length - blanks, CopiedTitleLimit);
        }
        TextRef *const refs[] = {&row.f001, &row.f005, &row.f461, &row.f200};
        qsizetype at = m_text.size();
        qsizetype added = 0;
        for (const TextRef *ref : refs)
            added += std::max(ref->length, 0);
        // Grown by half at a time, or exactly to a cell longer than that: a resize would round
        // a cell of 40 MB up to a block of 64 MB.
        if (at + added > m_text.capacity())
            m_text.reserve(std::max(at + added, m_text.capacity() + m_text.capacity() / 2));
        m_text.resize(at + added);
        char16_t *cells = reinterpret_cast<char16_t *>(m_text.data());
        for (TextRef *ref : refs) {
            if (ref->length <= 0)
                continue;
            m_fileText.copy(ref->offset, ref->length, cells + at);
            ref->offset = qint32(at);
            at += ref->length;
        }
    }
    StoredRow stored;
    stored.p = row.p;
    stored.q = row.q;
    stored.treeIndex = row.treeIndex;
    const TextRef refs[CellCount] = {row.f001, row.f005, row.f461, row.f200};
    for (int cell = 0; cell < CellCount; ++cell) {
        const qint32 length = std::max(refs[cell].length, 0);
        stored.offset[cell] = refs[cell].offset;
        if (length >= LongCell) {
            stored.length[cell] = LongCell;
            m_longCells.insert(qint64(index) * CellCount + cell, length);
        } else {
            stored.length[cell] = quint16(length);
        }
    }
    m_rows.push_back(stored);
    if (m_idIndexValid && recordCount() <= m_idIndexRoom)
        indexRow(recordCount());
    else
        m_idIndexValid = false;
}

qint32 RecordCatalogue::treeIndex(qsizetype row) const
{
    return row >= 1 && row <= recordCount() ? m_rows[size_t(row - 1)].treeIndex : -1;
}

void RecordCatalogue::setTreeIndex(qsizetype row, qint32 position)
{
    if (row >= 1 && row <= recordCount())
        m_rows[size_t(row - 1)].treeIndex = position < 0 ? -1 : position;
}

QStringView RecordCatalogue::trimmedId(qint32 row) const
{
    return Trim(textCell(F001, row));
}

qsizetype RecordCatalogue::firstRowWithId(QStringView key) const
{
    if (!m_idIndexValid) {
        resetIdIndex(recordCount());
        for (qsizetype r = 1; r <= recordCount(); ++r)
            indexRow(r);
        m_idIndexValid = true;
    }
    const qsizetype row = m_idIndex.find(key, [this](qint32 r) { return trimmedId(r); });
    // The trailing empty row takes part: an empty key finds it unless a record row has no
    // identifier.
    if (row < 0 && key.isEmpty())
        return rowCount() - 1;
    return row;
}

} // namespace Corvella
