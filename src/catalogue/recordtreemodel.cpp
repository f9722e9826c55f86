#include "recordtreemodel.h"

#include <algorithm>

namespace Corvella {

namespace {

// The internal id of a blank row: node -1, no node.
constexpr quintptr BlankRowId = quintptr(-1);

// What the model shows while it does not follow its tree.
const RecordTree &noTree()
{
    static const RecordTree none;
    return none;
}

} // namespace

// The nodes a filter shows, numbered in tree order by slot, with the children of each (slot
// -1 standing for the top level) stored one list after another.
struct RecordTreeModel::Filter
{
    enum State : quint8 { Hidden, Context, Match };
    BigVector<quint8> state;   // by node
    BigVector<qint32> slot;    // by node, -1 for a hidden one
    BigVector<qint32> parent;  // by slot: the node it is shown under, -1 at the top
    BigVector<qint32> row;     // by slot: its row under that node
    // Slot s + 1's children are children[childStart[s + 1] .. childStart[s + 2]), the top
    // level's children[0 .. childStart[1]).
    BigVector<qint32> childStart;
    BigVector<qint32> children;
};

RecordTreeModel::RecordTreeModel(const RecordTree &tree, QObject *parent, qint32 flattenDepth)
    : QAbstractItemModel(parent), m_tree(&tree), m_shown(&tree), m_flattenDepth(std::max<qint32>(flattenDepth, 0))
{
    m_tree->setObserver(this);
    findFlattenedNodes();
}

RecordTreeModel::~RecordTreeModel()
{
    if (m_following)
        m_tree->setObserver(nullptr);
}

void RecordTreeModel::setTree(const RecordTree &tree)
{
    if (!m_following) {
        m_tree = &tree;
        return;
    }
    beginResetModel();
    dropFilter();
    m_tree->setObserver(nullptr);
    m_tree = &tree;
    m_tree->setObserver(this);
    m_shown = m_tree;
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::setFilter(const std::vector<qint32> &matches)
{
    beginResetModel();
    auto filter = std::make_unique<Filter>();
    const qint32 count = qint32(shown().laidOutCount());
    filter->state.assign(size_t(count), Filter::Hidden);
    for (const qint32 node : matches) {
        if (node >= 0 && node < count)
            filter->state[size_t(node)] = Filter::Match;
    }
    // A node is shown under the same node as in the whole tree; every one above a match is
    // context unless it matches itself. Each walk up ends at the first node already shown, so
    // no node is passed twice.
    for (qint32 node = 0; node < count; ++node) {
        if (filter->state[size_t(node)] != Filter::Match)
            continue;
        for (qint32 above = shownParent(node); above >= 0 && filter->state[size_t(above)] == Filter::Hidden;
             above = shownParent(above))
            filter->state[size_t(above)] = Filter::Context;
    }
    // Slots in tree order, so that every list of children keeps the whole tree's order.
    filter->slot.assign(size_t(count), -1);
    qint32 shownCount = 0;
    for (qint32 position = 0; position < count; ++position) {
        const qint32 node = shown().nodeAt(position);
        if (filter->state[size_t(node)] != Filter::Hidden)
            filter->slot[size_t(node)] = shownCount++;
    }
    filter->parent.assign(size_t(shownCount), -1);
    filter->row.assign(size_t(shownCount), 0);
    filter->childStart.assign(size_t(shownCount) + 2, 0);
    filter->children.assign(size_t(shownCount), -1);
    for (qint32 node = 0; node < count; ++node) {
        if (filter->slot[size_t(node)] < 0)
            continue;
        const qint32 above = shownParent(node);
        filter->parent[size_t(filter->slot[size_t(node)])] = above;
        ++filter->childStart[size_t(above < 0 ? 0 : filter->slot[size_t(above)] + 1) + 1];
    }
    for (size_t i = 1; i < filter->childStart.size(); ++i)
        filter->childStart[i] += filter->childStart[i - 1];
    BigVector<qint32> filled(filter->childStart.begin(), filter->childStart.end() - 1);
    for (qint32 position = 0; position < count; ++position) {
        const qint32 node = shown().nodeAt(position);
        const qint32 slot = filter->slot[size_t(node)];
        if (slot < 0)
            continue;
        const qint32 above = filter->parent[size_t(slot)];
        const size_t list = size_t(above < 0 ? 0 : filter->slot[size_t(above)] + 1);
        filter->row[size_t(slot)] = filled[list] - filter->childStart[list];
        filter->children[size_t(filled[list]++)] = node;
    }
    m_filter = std::move(filter);
    endResetModel();
}

void RecordTreeModel::clearFilter()
{
    if (!m_filter)
        return;
    beginResetModel();
    m_filter.reset();
    endResetModel();
}

void RecordTreeModel::dropFilter()
{
    m_filter.reset();
}

bool RecordTreeModel::isContext(qint32 node) const
{
    return m_filter && node >= 0 && node < qint32(m_filter->state.size()) && m_filter->state[size_t(node)] == Filter::Context;
}

const qint32 *RecordTreeModel::filteredChildren(qint32 node, qint32 &count) const
{
    count = 0;
    if (node >= qint32(m_filter->slot.size()) || (node >= 0 && m_filter->slot[size_t(node)] < 0))
        return nullptr;
    const size_t list = size_t(node < 0 ? 0 : m_filter->slot[size_t(node)] + 1);
    count = m_filter->childStart[list + 1] - m_filter->childStart[list];
    return m_filter->children.data() + m_filter->childStart[list];
}

void RecordTreeModel::stopFollowing()
{
    if (!m_following)
        return;
    beginResetModel();
    dropFilter();
    m_tree->setObserver(nullptr);
    m_following = false;
    m_shown = &noTree();
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::showBlankRows(qint32 count)
{
    count = std::max<qint32>(count, 0);
    if (m_following || count == m_blankRows)
        return;
    beginResetModel();
    m_blankRows = count;
    endResetModel();
}

void RecordTreeModel::follow()
{
    if (m_following)
        return;
    beginResetModel();
    m_blankRows = 0;
    dropFilter();
    m_tree->setObserver(this);
    m_following = true;
    m_shown = m_tree;
    findFlattenedNodes();
    endResetModel();
}

void RecordTreeModel::treeAboutToChange()
{
    beginResetModel();
    dropFilter();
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
    if (m_filter) {
        qint32 count = 0;
        filteredChildren(node, count);
        return count;
    }
    if (node < 0 || node >= shown().laidOutCount() || shown().depth(node) < m_flattenDepth)
        return shown().childCount(node);
    // A node at the flattening depth shows all its descendants; the flattened ones none.
    return m_flattenedCount.empty() || isFlattened(node) ? 0 : m_flattenedCount[size_t(node)];
}

QModelIndex RecordTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    if (m_blankRows > 0)
        return !parent.isValid() && row < m_blankRows ? createIndex(row, column, BlankRowId) : QModelIndex();
    const qint32 above = nodeOf(parent);
    qint32 node = -1;
    if (m_filter) {
        qint32 count = 0;
        const qint32 *children = filteredChildren(above, count);
        if (row < count)
            node = children[row];
    } else if (above >= 0 && above < shown().laidOutCount() && shown().depth(above) >= m_flattenDepth) {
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
    if (m_filter) {
        const qint32 slot = m_filter->slot[size_t(node)];
        return slot < 0 ? QModelIndex() : createIndex(m_filter->row[size_t(slot)], 0, quintptr(node));
    }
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
    if (m_blankRows > 0)
        return parent.isValid() ? 0 : m_blankRows;
    return shownChildCount(nodeOf(parent));
}

bool RecordTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags RecordTreeModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && index.internalId() == BlankRowId)
        return Qt::ItemNeverHasChildren;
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
    if (role == ContextRole)
        return isContext(node);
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
