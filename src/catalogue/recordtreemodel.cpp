#include "recordtreemodel.h"

#include <algorithm>

namespace Corvella {

RecordTreeModel::RecordTreeModel(RecordTree &tree, QObject *parent, qint32 flattenDepth)
    : QAbstractItemModel(parent), m_tree(tree), m_flattenDepth(std::max<qint32>(flattenDepth, 0))
{
    m_tree.setObserver(this);
    findFlattenedNodes();
}

RecordTreeModel::~RecordTreeModel()
{
    m_tree.setObserver(nullptr);
}

const RecordTree &RecordTreeModel::shown() const
{
    static const RecordTree none;
    return m_following ? m_tree : none;
}

void RecordTreeModel::stopFollowing()
{
    if (!m_following)
        return;
    beginResetModel();
    m_tree.setObserver(nullptr);
    m_following = false;
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::follow()
{
    if (m_following)
        return;
    beginResetModel();
    m_tree.setObserver(this);
    m_following = true;
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::treeAboutToChange()
{
    beginResetModel();
}

void RecordTreeModel::treeChanged()
{
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::findFlattenedNodes()
{
    m_anchor = {};
    m_flattenedCount = {};
    const qsizetype count = shown().laidOutCount();
    if (count > 0 && shown().maxDepth() > m_flattenDepth) {
        // A parent is always added before its children, so one pass in the order of addition
        // finds every flattened node's anchor from its parent's.
        m_anchor.assign(size_t(count), -1);
        m_flattenedCount.assign(size_t(count), 0);
        for (qint32 node = 0; node < qint32(count); ++node) {
            if (!isFlattened(node))
                continue;
            const qint32 parent = shown().parent(node);
            const qint32 anchor = isFlattened(parent) ? m_anchor[size_t(parent)] : parent;
            m_anchor[size_t(node)] = anchor;
            ++m_flattenedCount[size_t(anchor)];
        }
    }
}

qint32 RecordTreeModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? qint32(index.internalId()) : -1;
}

qint32 RecordTreeModel::shownParent(qint32 node) const
{
    if (node < 0 || node >= shown().laidOutCount())
        return -1;
    return isFlattened(node) ? m_anchor[size_t(node)] : shown().parent(node);
}

int RecordTreeModel::shownChildCount(qint32 node) const
{
    if (node < 0 || node >= shown().laidOutCount() || shown().depth(node) < m_flattenDepth)
        return shown().childCount(node);
    // A node at the flattening depth shows all its descendants; the flattened ones none.
    return m_flattenedCount.empty() || isFlattened(node) ? 0 : m_flattenedCount[size_t(node)];
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const qint32 above = nodeOf(parent);
    qint32 node = -1;
    if (above >= 0 && above < shown().laidOutCount() && shown().depth(above) >= m_flattenDepth) {
        // The descendants of a node follow it in tree order.
        if (row < shownChildCount(above))
            node = shown().nodeAt(shown().position(above) + 1 + row);
    } else {
        node = shown().child(above, row);
    }
    return node < 0 ? QModelIndex() : createIndex(row, column, quintptr(node));
}

QModelIndex RecordTreeModel::parent(const QModelIndex &child) const
{
    return indexOfNode(shownParent(nodeOf(child)));
}

QModelIndex RecordTreeModel::indexOfNode(qint32 node) const
{
    if (node < 0 || node >= shown().laidOutCount())
        return {};
    if (isFlattened(node)) {
        const qint32 anchor = m_anchor[size_t(node)];
        return createIndex(shown().position(node) - shown().position(anchor) - 1, 0, quintptr(node));
    }
    return createIndex(shown().rowInParent(node), 0, quintptr(node));
}

int RecordTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return shownChildCount(nodeOf(parent));
}

bool RecordTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex &index) const
{
    const qint32 node = nodeOf(index);
    if (node < 0 || node >= shown().laidOutCount())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (shownChildCount(node) == 0)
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
    if (node < 0 || node >= shown().laidOutCount())
        return {};
    if (role == MarkRole || role == Qt::ToolTipRole) {
        // A clean file's tree holds no marks: one look-up in an empty table.
        if (!shown().isMarked(node))
            return role == MarkRole ? QVariant(0) : QVariant();
        if (role == MarkRole) {
            const NodeMark mark = shown().mark(node);
            return (mark.placement != Placement::Placed ? int(MarkNotPlaced) : 0) | (mark.damaged ? int(MarkDamaged) : 0);
        }
        QStringList reasons;
        for (const UserText &reason : shown().markReasons(node))
            reasons.append(m_reasonText ? m_reasonText(reason) : reason.text());
        return reasons.join(u'\n');
    }
    if (role != Qt::DisplayRole)
        return {};
    // A view lays out no more than this part; the tree keeps the caption whole.
    QString caption = shown().shownCaption(node);
    if (isFlattened(node)) {
        // After the identifier and its "=", so the record key still ends the caption's first
        // token, and before the title, so a long title cut off at the view's edge keeps it.
        const qsizetype at = std::min(shown().identifier(node).size() + 1, caption.size());
        caption.insert(at, QStringLiteral("[уровень %1] ").arg(shown().depth(node) + 1));
    }
    return caption;
}

void RecordTreeModel::setReasonText(std::function<QString(const UserText &)> text)
{
    m_reasonText = std::move(text);
}

} // namespace Corvella
