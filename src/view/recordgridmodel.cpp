/*
 * Presents a RecordGrid to Qt views by reading through to it on each call and translating its
 * notices into model signals. Registration lasts from constructor to destructor, so the grid must
 * outlive the model. The grid's notices before and after a change of shape become the begin and
 * end calls Qt requires around it; a change of cells becomes a data or header signal.
 */
#include "recordgridmodel.h"

namespace Corvella {

RecordGridModel::RecordGridModel(const RecordGrid *grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid)
{
    Q_ASSERT(m_grid);
    m_grid->addObserver(this);
}

RecordGridModel::~RecordGridModel()
{
    m_grid->removeObserver(this);
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so a valid parent reports 0.
    return parent.isValid() ? 0 : rowsFor(m_grid->rowCount());
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->columnCount();
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_grid->cell(index.column(), gridRow(index.row()));
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_grid->columnCount())
        return m_grid->cell(section, 0);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void RecordGridModel::rowCountAboutToChange(qsizetype oldCount, qsizetype newCount)
{
    // Grids of 0 and 1 rows both give 0 model rows, so going from 0 to 1 inserts nothing. From 2
    // to 5 grid rows, model rows 1 to 3 are inserted.
    const int before = rowsFor(oldCount);
    const int after = rowsFor(newCount);
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    else if (after < before)
        beginRemoveRows(QModelIndex(), after, before - 1);
}

void RecordGridModel::rowCountChanged(qsizetype oldCount, qsizetype newCount)
{
    // Repeats the comparison of rowCountAboutToChange, so that each begin call gets its matching
    // end and no end comes alone.
    const int before = rowsFor(oldCount);
    const int after = rowsFor(newCount);
    if (after > before)
        endInsertRows();
    else if (after < before)
        endRemoveRows();
    // The title row comes or goes with the first grid row.
    if ((oldCount == 0) != (newCount == 0) && m_grid->columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_grid->columnCount() - 1);
}

void RecordGridModel::columnCountAboutToChange(int oldCount, int newCount)
{
    // The counts differ here, as setColumnCount returns early on an equal one, so the else branch
    // means removal.
    if (newCount > oldCount)
        beginInsertColumns(QModelIndex(), oldCount, newCount - 1);
    else
        beginRemoveColumns(QModelIndex(), newCount, oldCount - 1);
}

void RecordGridModel::columnCountChanged(int oldCount, int newCount)
{
    if (newCount > oldCount)
        endInsertColumns();
    else
        endRemoveColumns();
}

void RecordGridModel::cellsChanged(qsizetype firstRow, qsizetype lastRow)
{
    const int columns = m_grid->columnCount();
    if (columns < 1)
        return;
    if (firstRow == 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
    // If only row 0 changed, first is 0 and last is -1, so no data signal follows.
    const int first = modelRow(std::max<qsizetype>(firstRow, 1));
    const int last = std::min(modelRow(lastRow), rowCount() - 1);
    if (first <= last)
        emit dataChanged(index(first, 0), index(last, columns - 1), {Qt::DisplayRole});
}

} // namespace Corvella
