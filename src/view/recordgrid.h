#pragma once

#include <QString>

#include <vector>

namespace Corvella {

// What the window needs to hear about changes of the record view grid: the item model follows
// the shape and the cells, the window follows widths, row height, current row and the texts
// under the grid. Every callback has an empty default.
class RecordGridObserver
{
public:
    virtual ~RecordGridObserver() = default;
    virtual void rowCountAboutToChange(qsizetype /*oldCount*/, qsizetype /*newCount*/) {}
    virtual void rowCountChanged(qsizetype /*oldCount*/, qsizetype /*newCount*/) {}
    virtual void columnCountAboutToChange(int /*oldCount*/, int /*newCount*/) {}
    virtual void columnCountChanged(int /*oldCount*/, int /*newCount*/) {}
    // Cells of rows first to last (all columns) may have new texts.
    virtual void cellsChanged(qsizetype /*firstRow*/, qsizetype /*lastRow*/) {}
    virtual void columnWidthChanged(int /*column*/, int /*width*/) {}
    virtual void defaultRowHeightChanged(int /*height*/) {}
    virtual void currentRowChanged(qsizetype /*row*/) {}
    virtual void counterTextChanged(const QString &/*text*/) {}
    virtual void detailTextChanged(const QString &/*text*/) {}
    virtual void readingTextChanged(const QString &/*text*/) {}
};

// The content of the record view grid SG_BR: text cells addressed by column and row from 0
// (row 0 is the fixed title row, there is no fixed column), the column widths and default row
// height in pixels, the current row, the counter SG_BR_Count and the detail pane Memo_BR_Field.
// Reads outside the grid give empty texts and 0; writes outside it do nothing.
class RecordGrid
{
public:
    // The columns of a record view; the grid starts with 4 columns, a reset makes them 5.
    enum Column { N, Name, Code, II, Value, ColumnCount };

    static constexpr int InitialColumnCount = 4;
    static constexpr qsizetype InitialRowCount = 2;
    static constexpr int DefaultColumnWidth = 20;
    static constexpr int InitialRowHeight = 20;

    RecordGrid();
    RecordGrid(const RecordGrid &) = delete;
    RecordGrid &operator=(const RecordGrid &) = delete;

    // The titles "N", "Name", "Code", "II", "Value"; empty outside the columns.
    static QString title(int column);

    // Observers hear of every change; a view that only shows the grid may watch it.
    void addObserver(RecordGridObserver *observer) const;
    void removeObserver(RecordGridObserver *observer) const;

    qsizetype rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // Rows removed lose their cells, rows added are empty; a current row beyond the new last
    // row moves onto it.
    void setRowCount(qsizetype count);
    // Columns removed lose their cells and widths, columns added are empty and of the default
    // column width.
    void setColumnCount(int count);

    const QString &cell(int column, qsizetype row) const;
    void setCell(int column, qsizetype row, const QString &text);
    // Empties every cell of every row; the shape stays.
    void clearCells();
    // The row to write next: the last row when its column-0 cell, trimmed, is empty; otherwise
    // a row appended after it. Returns its index.
    qsizetype takeLastRow();

    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    int defaultRowHeight() const { return m_defaultRowHeight; }
    // Gives every row this height, also rows the user had resized.
    void setDefaultRowHeight(int height);

    // The row of the current cell; the window sets it on every click or key move.
    qsizetype currentRow() const { return m_currentRow; }
    void setCurrentRow(qsizetype row);

    const QString &counterText() const { return m_counterText; }
    void setCounterText(const QString &text);
    const QString &detailText() const { return m_detailText; }
    void setDetailText(const QString &text);
    // The coded reading of the current row that the detail pane shows after the value: its
    // subfields one a line and the meanings of its codes; empty when there is none.
    const QString &readingText() const { return m_readingText; }
    void setReadingText(const QString &text);

private:
    qsizetype index(int column, qsizetype row) const { return row * m_columnCount + column; }
    bool contains(int column, qsizetype row) const;
    template<typename Call>
    void notify(Call call);

    std::vector<QString> m_cells; // row by row, columnCount cells each
    std::vector<int> m_widths;
    mutable std::vector<RecordGridObserver *> m_observers;
    qsizetype m_rowCount = InitialRowCount;
    int m_columnCount = InitialColumnCount;
    int m_defaultRowHeight = InitialRowHeight;
    qsizetype m_currentRow = 1;
    QString m_counterText;
    QString m_detailText;
    QString m_readingText;
};

// The counter's texts: "Кол-во строк = " and a number after a reset or show; the window's
// text before the first reset.
inline constexpr char16_t CounterPrefix[] = u"Кол-во строк = ";
inline constexpr char16_t InitialCounterText[] = u"Количество строк=0";

} // namespace Corvella
