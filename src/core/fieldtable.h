#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Corvella {

// The field table: one row per field of the record decoded last. Row 0 holds the titles; an
// emptied table has one empty row after them. Cells are views into the decoded record text,
// which the caller keeps alive while it reads the table.
class FieldTable
{
public:
    enum Column { CodeF, N1, N2, ValF, ValArtDir, ColumnCount };

    struct Row
    {
        QStringView tag;
        qint32 p = 0;
        qint32 q = 0;
        QStringView value;
        // Of the field in its record's fields.
        qsizetype field = -1;
    };

    static QString title(int column);

    // Rows including the title row: 2 when empty, fields + 1 otherwise.
    qsizetype rowCount() const { return 1 + (m_rows.empty() ? 1 : qsizetype(m_rows.size())); }
    qsizetype fieldCount() const { return qsizetype(m_rows.size()); }
    // Field row i, 1-based as in the table (row 0 is the title row).
    const Row &row(qsizetype i) const { return m_rows[size_t(i - 1)]; }
    // The text of one cell; empty outside the table.
    QString cell(int column, qsizetype row) const;

    void clear() { m_rows.clear(); }
    void append(const Row &row) { m_rows.push_back(row); }
    // SortGridRows of the field table: rows 1 and on ascending by the trimmed cell of column
    // (upper-cased when ignoreCase), compared by 16-bit codes; stable.
    void sortRows(int column, bool ignoreCase);

private:
    std::vector<Row> m_rows;
};

// Sorts the rows of table by column; nothing happens when the table has fewer than 2 rows or
// the column is outside it. The table is not shown, so hiding it while sorting does nothing.
void SortGridRows(FieldTable &table, bool hideWhileSorting, int column, bool ignoreCase);

} // namespace Corvella
