#include "catalogue.h"

#include "core/text.h"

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

QStringView RecordCatalogue::textCell(int column, qsizetype row) const
{
    if (row < 1 || row > recordCount())
        return {};
    const Row &r = m_rows[size_t(row - 1)];
    switch (column) {
    case F001:
        return view(r.f001);
    case F005:
        return view(r.f005);
    case F461:
        return view(r.f461);
    case F200:
        return view(r.f200);
    case Marker:
        return CopyCount(CopyRange(m_text, qsizetype(r.p) + 1, qsizetype(r.q) + 1), 1, 24);
    case RecVal:
        return CopyRange(m_text, qsizetype(r.p) + 1, qsizetype(r.q) + 1);
    default:
        return {};
    }
}

QString RecordCatalogue::cell(int column, qsizetype row) const
{
    if (row == 0)
        return title(column);
    if (row < 1 || row > recordCount())
        return {};
    const Row &r = m_rows[size_t(row - 1)];
    switch (column) {
    case N1:
        return QString::number(r.p);
    case N2:
        return QString::number(r.q);
    case TreeIndex:
        return r.treeIndex < 0 ? QString() : QString::number(r.treeIndex);
    default:
        return textCell(column, row).toString();
    }
}

void RecordCatalogue::reset()
{
    m_rows = {};
    m_text = QString();
    m_currentRow = 1;
    m_idIndex.release();
    m_idIndexValid = false;
}

void RecordCatalogue::appendRecord(const Row &row)
{
    m_rows.push_back(row);
    m_currentRow = rowCount() - 1;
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
    const auto keyOf = [this](qint32 row) { return trimmedId(row); };
    if (!m_idIndexValid) {
        // Rows are entered in order, so each identifier keeps its first row. The trailing
        // empty row takes part: an empty key finds it unless a record row has no identifier.
        const qsizetype last = rowCount() - 1;
        m_idIndex.reset(last);
        for (qsizetype r = 1; r <= last; ++r)
            m_idIndex.insert(trimmedId(qint32(r)), qint32(r), keyOf);
        m_idIndexValid = true;
    }
    return m_idIndex.find(key, keyOf);
}

} // namespace Corvella
