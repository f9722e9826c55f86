/*
 * Keeps the cells of a table in one row-by-row vector, beside its column widths, current row and
 * texts, and tells registered observers about changes. Setters compare first, so storing an equal
 * value notifies nobody. Changes of shape notify twice, before and after, so that an item model
 * can bracket them. The vector's size must stay rows times columns, since a cell's position is
 * computed from its row and the column count.
 */
#include "recordgrid.h"

#include "core/text.h"

#include <algorithm>

namespace Corvella {

namespace {

const QString &emptyText()
{
    // Static because cell() returns a reference, which must stay valid after the call.
    static const QString empty;
    return empty;
}

} // namespace

// Two rows of four cells make 8 empty strings, matching the initial m_rowCount and m_columnCount.
RecordGrid::RecordGrid()
    : m_cells(size_t(InitialRowCount * InitialColumnCount)),
      m_widths(size_t(InitialColumnCount), DefaultColumnWidth),
      m_counterText(QString::fromUtf16(InitialCounterText))
{
}

QString RecordGrid::title(int column)
{
    static const char16_t *const titles[] = {u"N", u"Name", u"Code", u"II", u"Value"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(titles[column]) : QString();
}

void RecordGrid::addObserver(RecordGridObserver *observer) const
{
    // Null and repeated observers are ignored, so each hears of a change once and one removal is
    // enough.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void RecordGrid::removeObserver(RecordGridObserver *observer) const
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template<typename Call>
void RecordGrid::notify(Call call)
{
    // Walks m_observers itself, so a callback must not add or remove observers: that would
    // invalidate the iterators.
    for (RecordGridObserver *observer : m_observers)
        call(*observer);
}

bool RecordGrid::contains(int column, qsizetype row) const
{
    return column >= 0 && column < m_columnCount && row >= 0 && row < m_rowCount;
}

void RecordGrid::setRowCount(qsizetype count)
{
    count = std::max<qsizetype>(count, 0);
    if (count == m_rowCount)
        return;
    const qsizetype old = m_rowCount;
    notify([&](RecordGridObserver &o) { o.rowCountAboutToChange(old, count); });
    // Cells are stored row by row, so the rows at the end go or come as a block.
    m_cells.resize(size_t(count * m_columnCount));
    // Set before the second notice, so observers already read the new shape there.
    m_rowCount = count;
    notify([&](RecordGridObserver &o) { o.rowCountChanged(old, count); });
    // Removing every row leaves the current row at -1; adding rows later does not move it back.
    if (m_currentRow > count - 1)
        setCurrentRow(count - 1);
}

void RecordGrid::setColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == m_columnCount)
        return;
    const int old = m_columnCount;
    notify([&](RecordGridObserver &o) { o.columnCountAboutToChange(old, count); });
    // The column count is the stride, so cells change position: when 4 columns grow to 5, column 1
    // of row 2 moves from 9 to 11.
    std::vector<QString> cells(size_t(m_rowCount * count));
    const int kept = std::min(old, count);
    for (qsizetype row = 0; row < m_rowCount; ++row) {
        for (int column = 0; column < kept; ++column)
            cells[size_t(row * count + column)] = std::move(m_cells[size_t(index(column, row))]);
    }
    m_cells = std::move(cells);
    // Assigned only after the copy, because index() above still needs the old stride.
    m_columnCount = count;
    m_widths.resize(size_t(count), DefaultColumnWidth);
    notify([&](RecordGridObserver &o) { o.columnCountChanged(old, count); });
}

const QString &RecordGrid::cell(int column, qsizetype row) const
{
    return contains(column, row) ? m_cells[size_t(index(column, row))] : emptyText();
}

void RecordGrid::setCell(int column, qsizetype row, const QString &text)
{
    if (!contains(column, row))
        return;
    QString &cell = m_cells[size_t(index(column, row))];
    if (cell == text)
        return;
    cell = text;
    notify([&](RecordGridObserver &o) { o.cellsChanged(row, row); });
}

void RecordGrid::clearCells()
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype row = 0; row < m_rowCount; ++row) {
        for (int column = 0; column < m_columnCount; ++column) {
            QString &cell = m_cells[size_t(index(column, row))];
            if (cell.isEmpty())
                continue;
            cell.clear();
            if (first < 0)
                first = row;
            last = row;
        }
    }
    // The reported range may include rows between first and last that were already empty.
    if (first >= 0)
        notify([&](RecordGridObserver &o) { o.cellsChanged(first, last); });
}

qsizetype RecordGrid::takeLastRow()
{
    const qsizetype last = m_rowCount - 1;
    // Only column N decides: a row with text in other columns still counts as free. In an empty
    // grid last is -1, so a row is appended and 0 returned.
    if (last >= 0 && Trim(cell(N, last)).isEmpty())
        return last;
    setRowCount(m_rowCount + 1);
    return m_rowCount - 1;
}

int RecordGrid::columnWidth(int column) const
{
    return column >= 0 && column < m_columnCount ? m_widths[size_t(column)] : 0;
}

void RecordGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_columnCount || m_widths[size_t(column)] == width)
        return;
    m_widths[size_t(column)] = width;
    notify([&](RecordGridObserver &o) { o.columnWidthChanged(column, width); });
}

void RecordGrid::setDefaultRowHeight(int height)
{
    if (height == m_defaultRowHeight)
        return;
    m_defaultRowHeight = height;
    notify([&](RecordGridObserver &o) { o.defaultRowHeightChanged(height); });
}

void RecordGrid::setCurrentRow(qsizetype row)
{
    if (row == m_currentRow)
        return;
    // Stored without a range check; setRowCount passes -1 when no rows are left.
    m_currentRow = row;
    notify([&](RecordGridObserver &o) { o.currentRowChanged(row); });
}

void RecordGrid::setCounterText(const QString &text)
{
    if (text == m_counterText)
        return;
    m_counterText = text;
    notify([&](RecordGridObserver &o) { o.counterTextChanged(text); });
}

void RecordGrid::setDetailText(const QString &text)
{
    if (text == m_detailText)
        return;
    m_detailText = text;
    notify([&](RecordGridObserver &o) { o.detailTextChanged(text); });
}

void RecordGrid::setReadingText(const QString &text)
{
    if (text == m_readingText)
        return;
    m_readingText = text;
    notify([&](RecordGridObserver &o) { o.readingTextChanged(text); });
}

} // namespace Corvella
