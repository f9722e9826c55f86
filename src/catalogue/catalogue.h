#pragma once

#include "catalogue/keyindex.h"
#include "core/bigvector.h"
#include "core/filetext.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace Corvella {

// The record catalogue: one row per decoded record of the open file. Row 0 holds the titles,
// and the table ends with one empty row. Rows hold the spans of their records in the file text,
// which the catalogue keeps (a shared copy), and their cells as offsets into a text of cells:
// the file text itself when it is a string, or else the cells' own text, copied out of the
// file text as rows are appended. A cell's text is made when it is read.
class RecordCatalogue
{
public:
    enum Column { N1, N2, F001, F005, F461, Marker, TreeIndex, F200, RecVal, ColumnCount };

    // A piece of the file text: offset (0-based) and length in 16-bit units.
    struct TextRef
    {
        qint32 offset = 0;
        qint32 length = 0;
    };

    // One record row. "Marker" and "RecVal" follow from the span: "RecVal" is the characters
    // p + 1 to q + 1 of the file text, "Marker" its first 24 characters.
    struct Row
    {
        qint32 p = 0;
        qint32 q = 0;
        TextRef f001;
        TextRef f005;
        TextRef f461;
        TextRef f200;
        qint32 treeIndex = -1; // -1: the cell is empty
    };

    // The title of a column ("N1" to "RecVal"); empty outside the table.
    static QString title(int column);

    // The file text the rows point into. Rows made for another text must be reset first.
    void setFileText(const FileText &text)
    {
        m_fileText = text;
        m_text = text.string() ? *text.string() : QString();
    }
    void setText(const QString &text) { setFileText(FileText(text)); }
    const FileText &fileText() const { return m_fileText; }
    // The text the cells point into.
    const QString &text() const { return m_text; }
    // Room for this many units of cells in all (of a file text held as bytes).
    void reserveCells(qsizetype units);

    // Rows including the title row and the trailing empty row.
    qsizetype rowCount() const { return qsizetype(m_rows.size()) + 2; }
    // Record rows (rowCount() - 2).
    qsizetype recordCount() const { return qsizetype(m_rows.size()); }
    // Record row 1 to recordCount(); the caller keeps within them. An empty cell reads with
    // length 0.
    Row row(qsizetype row) const;

    // Of a file text held as bytes, the text of cells holds no more than this many units of a
    // title (F200): the rest stays in the file text, read when the whole cell is asked for. A
    // record titled with 40 MiB does not keep 80 MiB more in the catalogue.
    static constexpr qint32 CopiedTitleLimit = 1 << 16;

    // The text of a cell exactly as the table holds it, whole; empty outside the table.
    QString cell(int column, qsizetype row) const;
    // A field cell (F001, F005, F461, F200) as a view into the text of cells; empty for the
    // other columns, the empty row and outside the table. A cut title gives at most
    // CopiedTitleLimit units from its first character above the blank.
    QStringView textCell(int column, qsizetype row) const;
    // Whether the title of a record row is longer than its textCell (see CopiedTitleLimit).
    bool isTitleCut(qsizetype row) const { return m_cutTitles.contains(row - 1); }
    // Column "RecVal" of a row: its record's text; empty outside the table.
    QString recordText(qsizetype row) const;

    // Where the pass that fills the catalogue decodes a record of a text held as bytes for the
    // shared decoder, whose tables point into it afterwards.
    QString &sharedRecordScratch() { return m_sharedRecord; }
    const QString &sharedRecordScratch() const { return m_sharedRecord; }

    // ResetRecordCatalogue: the title row and one empty row; releases the rows and the text,
    // so nothing of an earlier file can come back.
    void reset();
    // The memory the rows, their index and the cells' own text hold, in bytes.
    std::size_t capacityBytes() const
    {
        return m_rows.capacity() * sizeof(StoredRow) + size_t(m_longCells.capacity()) * (sizeof(qint64) + sizeof(qint32)) +
               m_idIndex.capacityBytes() + size_t(m_text.capacity()) * sizeof(char16_t);
    }

    // Room for this many record rows (no reallocation while filling); the rows appended within
    // it enter the identifier index as they come.
    void reserve(qsizetype records);
    // Writes a record into the last (empty) row and adds an empty row after it. The row's cells point into the file text; of a text held as bytes,
    // they are copied into the text of cells, and the row points there.
    void appendRecord(Row row);

    // Column "TreeIndex" of a record row; -1 when the cell is empty or outside the records.
    qint32 treeIndex(qsizetype row) const;
    // Writes column "TreeIndex" of a record row (-1 empties it); nothing outside the records.
    void setTreeIndex(qsizetype row, qint32 position);

    // The first row from 1 to the last one (the trailing empty row included) whose column
    // "F001", trimmed, equals key; -1 when none. Uses an index filled as rows are appended
    // within the reserved room, or else built at the first call after the rows changed.
    qsizetype firstRowWithId(QStringView key) const;
    // The record rows whose identifier (trimmed, not empty) an earlier row has already, in
    // row order; found as the index above is filled.
    const std::vector<qint32> &rowsWithEarlierId() const;

private:
    // A row as the table holds it: the four field cells' offsets, then their lengths in 16 bits,
    // 36 bytes instead of 44 (a file of a million tiny records has a million rows). A cell of
    // LongCell units or more keeps LongCell here and its length in m_longCells.
    enum Cell { CellF001, CellF005, CellF461, CellF200, CellCount };
    static constexpr quint16 LongCell = 0xFFFF;
    struct StoredRow
    {
        qint32 p = 0;
        qint32 q = 0;
        qint32 offset[CellCount] = {};
        quint16 length[CellCount] = {};
        qint32 treeIndex = -1;
    };

    TextRef cellRef(qsizetype index, int cell) const;
    QStringView view(TextRef ref) const;
    QStringView trimmedId(qint32 row) const;
    void indexRow(qsizetype row) const;
    void resetIdIndex(qsizetype rows) const;

    FileText m_fileText;
    QString m_text;
    QString m_sharedRecord;
    BigVector<StoredRow> m_rows;
    // The lengths of the cells of LongCell units or more, by row index * CellCount + cell.
    QHash<qint64, qint32> m_longCells;
    // The whole titles of the rows whose title was cut, in the file text, by row index.
    QHash<qsizetype, TextRef> m_cutTitles;
    mutable KeyIndex m_idIndex;
    // The index holds every record row; it takes new rows while they fit its room.
    mutable bool m_idIndexValid = false;
    mutable qsizetype m_idIndexRoom = 0;
    mutable std::vector<qint32> m_rowsWithEarlierId;
};

} // namespace Corvella
