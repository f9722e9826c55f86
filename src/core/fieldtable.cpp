#include "fieldtable.h"

#include "stablesort.h"
#include "text.h"

#include <utility>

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

} // namespace Corvella
