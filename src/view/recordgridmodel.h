#pragma once

#include "recordgrid.h"

#include <QAbstractTableModel>

namespace Corvella {

// The record view grid as a table model for the window's table view. The grid's title row is
// the horizontal header; grid row r (from 1) is model row r - 1. The model follows the grid's
// changes and holds no cells of its own; it is read-only.
class RecordGridModel : public QAbstractTableModel, private RecordGridObserver
{
    Q_OBJECT

public:
    explicit RecordGridModel(const RecordGrid *grid, QObject *parent = nullptr);
    ~RecordGridModel() override;

    static qsizetype gridRow(int modelRow) { return qsizetype(modelRow) + 1; }
    static int modelRow(qsizetype gridRow) { return int(gridRow - 1); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static int rowsFor(qsizetype gridRows) { return gridRows > 1 ? int(gridRows - 1) : 0; }

    void rowCountAboutToChange(qsizetype oldCount, qsizetype newCount) override;
    void rowCountChanged(qsizetype oldCount, qsizetype newCount) override;
    void columnCountAboutToChange(int oldCount, int newCount) override;
    void columnCountChanged(int oldCount, int newCount) override;
    void cellsChanged(qsizetype firstRow, qsizetype lastRow) override;

    const RecordGrid *m_grid;
};

} // namespace Corvella
