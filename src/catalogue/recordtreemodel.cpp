#include "recordtreemodel.h"

namespace Corvella {

RecordTreeModel::RecordTreeModel(RecordTree &tree, QObject *parent) : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.setObserver(this);
}

RecordTreeModel::~RecordTreeModel()
{
    m_tree.setObserver(nullptr);
}

void RecordTreeModel::treeAboutToChange()
{
    beginResetModel();
}

void RecordTreeModel::treeChanged()
{
    endResetModel();
}

qint32 RecordTreeModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? qint32(index.internalId()) : -1;
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const qint32 node = m_tree.child(nodeOf(parent), row);
    return node < 0 ? QModelIndex() : createIndex(row, column, quintptr(node));
}

QModelIndex RecordTreeModel::parent(const QModelIndex &child) const
{
    const qint32 node = nodeOf(child);
    if (node < 0 || !m_tree.hasLayout())
        return {};
    return indexOfNode(m_tree.parent(node));
}

QModelIndex RecordTreeModel::indexOfNode(qint32 node) const
{
    if (node < 0 || node >= m_tree.laidOutCount())
        return {};
    return createIndex(m_tree.rowInParent(node), 0, quintptr(node));
}

int RecordTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return m_tree.childCount(nodeOf(parent));
}

bool RecordTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex &index) const
{
    const qint32 node = nodeOf(index);
    if (node < 0 || node >= m_tree.laidOutCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_tree.childCount(node) == 0)
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

int RecordTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant RecordTreeModel::data(const QModelIndex &index, int role) const
{
    const qint32 node = nodeOf(index);
    if (node < 0 || node >= m_tree.laidOutCount() || role != Qt::DisplayRole)
        return {};
    return m_tree.caption(node);
}

} // namespace Corvella
