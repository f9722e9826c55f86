#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace Corvella {

// The record catalogue: one row per decoded record of the open file. Row 0 holds the titles,
// and the table ends with one empty row. Cells are offsets into the file text, which the owner
// keeps alive (setText) while the catalogue is read; a cell's text is made when it is read.
class RecordCatalogue
{
public:
    enum Column { N1, N2, F001, F005, F461, Marker, TreeIndex, F200, RecVal, ColumnCount };

    static QString title(int column);

    // Rows including the title row and the trailing empty row.
    qsizetype rowCount() const;
    // The text of a cell exactly as the table holds it; empty outside the table.
    QString cell(int column, qsizetype row) const;
    // Column "RecVal" of a row as a view into the file text; empty outside the table.
    QStringView recordText(qsizetype row) const;

    qsizetype currentRow() const { return m_currentRow; }
    void setCurrentRow(qsizetype row) { m_currentRow = row; }

    // ResetRecordCatalogue: the title row and one empty row.
    void reset();

    // ... rows, filling, the file text: see catalogue.cpp's owner.

private:
    qsizetype m_currentRow = 1;
};

} // namespace Corvella
