#pragma once

#include "catalogue/recordtree.h"

#include <QAbstractItemModel>

namespace Corvella {

// The record tree for a tree view: one column, the node's caption. A model index's internal
// id is the node number. The model shows the tree as of its last layout and is reset whenever
// the tree is cleared or laid out, never told of single rows.
class RecordTreeModel : public QAbstractItemModel, private RecordTreeObserver
{
    Q_OBJECT

public:
    enum Column { Caption, ColumnCount };

    explicit RecordTreeModel(RecordTree &tree, QObject *parent = nullptr);
    ~RecordTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    // A node without children says so (Qt::ItemNeverHasChildren): a tree view expanding
    // everything then neither lays out nor remembers it as expanded.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The index of a node (column 0), invalid for -1 or a node outside the layout.
    QModelIndex indexOfNode(qint32 node) const;
    // The node of an index, -1 for an invalid one.
    static qint32 nodeOf(const QModelIndex &index);

private:
    void treeAboutToChange() override;
    void treeChanged() override;

    RecordTree &m_tree;
};

} // namespace Corvella
